#include "ui/about_splash.h"

#include <filesystem>
#include <system_error>

#include "state/program.h"
#include "ui/design.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::group;
using forms::layout::item;
using forms::layout::row;
using forms::layout::stretch;

namespace {

// Where the tool's program file, or the folder holding it, is recorded.
constexpr std::string_view kToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr std::string_view kToolValue = "PATH";
constexpr std::string_view kToolFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr std::string_view kToolFolderValue = "MSINFO";
constexpr std::string_view kToolFile = "MSINFO32.EXE";

constexpr std::string_view kNoSysInfo = "System Information Is Unavailable At This Time";

forms::LayoutNode stretched(forms::LayoutNode n, int factor) {
  n.stretch = factor;
  return n;
}

// The program's picture: a lettered badge.
void designBadge(forms::Label& badge, int pointSize) {
  badge.setCaption("GPS");
  badge.setFontBold(true);
  badge.setFontSize(pointSize);
  badge.setAlignment(forms::Label::Align::Center);
  badge.setBackColor(0x800000);
  badge.setForeColor(forms::color::kYellow);
}

bool fileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

frmAbout::frmAbout(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("About Skytally");
  // 400 x 300 pixels.
  setGeometry({0, 0, 6000, 4500});
  designBadge(picIcon, 14);
  lblTitle.setCaption("Tessaron Systems Skytally Software");
  lblTitle.setFontBold(true);
  lblTitle.setFontSize(11);
  lblVersion.setCaption("Version 1.18  Dated: 03-30-2001");
  lblDescription.setCaption(
      "Skytally was made for the customers of\n"
      "Tessaron Systems as a tool to gather data from\n"
      "and interact with Tessaron GPS chipsets.");
  lblDisclaimer.setCaption(
      "A bench tool for Tessaron GPS receivers,\n"
      "provided as it is, without any warranty.");
  cmdOK.setCaption("OK");
  cmdSysInfo.setCaption("&System Info...");

  setLayout(column({
      row({column({picIcon, stretch()}), stretched(column({lblTitle, lblVersion, item(lblDescription, 1)}), 1)}),
      stretch(),
      row({item(lblDisclaimer, 1), column({cmdOK, cmdSysInfo})}),
  }));

  useWindowBackground(*this);

  onLoad = [this] { Form_Load(); };
  cmdOK.onClick = [this] { p_.forms.unload(kName); };
  cmdSysInfo.onClick = [this] { StartSysInfo(p_); };
}

void frmAbout::Form_Load() {
  const forms::Registry& reg = p_.forms;
  const forms::Rect g = geometry();
  setGeometry({(reg.screenWidth() - g.width) / 2, (reg.screenHeight() - g.height) / 2, g.width, g.height});
}

frmSplash::frmSplash(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("");
  setFixedDialog(true);
  Frame1.setCaption("");
  designBadge(imgLogo, 20);
  lblProductName.setCaption("\"Skytally\"");
  lblProductName.setFontBold(true);
  lblProductName.setFontSize(24);
  lblPlatform.setCaption("for Windows 2000");
  lblPlatform.setFontBold(true);
  lblPlatform.setFontSize(14);
  lblLicenseTo.setCaption("Dedicated to the customers of Tessaron Systems");
  lblWarning.setCaption(" Warning: GPS Systems may cause you to find your whereabouts");
  lblCopyright.setCaption("Copyright Tessaron Systems. All rights reserved.");
  Spalsh_ok.setCaption("OK");

  setLayout(column({
      group(Frame1,
            {row({column({imgLogo, stretch()}), stretched(column({lblProductName, lblPlatform, lblLicenseTo}), 1)}),
             lblWarning, lblCopyright}),
      row({stretch(), Spalsh_ok}),
  }));

  useWindowBackground(*this);

  Spalsh_ok.onClick = [this] {
    hide();
    p_.nav().show();
  };
  Frame1.onDblClick = [this] {
    p_.prompts.messageBox("Harnessing the Power of ActiveX !!", platform::MsgButtons::Ok, platform::MsgIcon::None,
                          "Skytally");
  };
}

bool GetKeyValue(Program& p, platform::KeyRoot root, std::string_view key, std::string_view name,
                 std::string& value) {
  const auto stored = p.ui.systemKeys.query(root, key, name);
  if (!stored) {
    value.clear();
    return false;
  }
  std::vector<std::uint8_t> bytes = stored->data;
  if (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
  if (stored->type == platform::key_type::kString) {
    value.assign(bytes.begin(), bytes.end());
  } else if (stored->type == platform::key_type::kDWord) {
    std::uint32_t n = 0;
    for (std::size_t i = 0; i < bytes.size() && i < 4; ++i) n |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
    value = std::to_string(n);
  }
  return true;
}

void StartSysInfo(Program& p) {
  std::string path;
  bool found = GetKeyValue(p, platform::KeyRoot::LocalMachine, kToolKey, kToolValue, path);
  if (!found && GetKeyValue(p, platform::KeyRoot::LocalMachine, kToolFolderKey, kToolFolderValue, path)) {
    const std::filesystem::path tool = std::filesystem::path(path) / kToolFile;
    found = fileExists(tool);
    if (found) path = tool.string();
  }
  if (found && p.ui.startProcess && p.ui.startProcess(path).isOk()) return;
  p.prompts.messageBox(kNoSysInfo);
}

void SetSystemInfoTool(Program& p, std::string_view programPath) {
  p.ui.systemKeys.set(platform::KeyRoot::LocalMachine, kToolKey, kToolValue, platform::KeyValue::text(programPath));
}

}  // namespace skytally::ui
