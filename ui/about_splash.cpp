/*
 * Wires the buttons of the about and splash forms and starts the system information tool. The tool
 * is looked up through GetKeyValue, first as a recorded program path, then as a folder; if neither
 * leads to a started process, a message box says so.
 */
#include "ui/about_splash.h"

#include <filesystem>
#include <system_error>

#include "state/program.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

namespace {

// Where the tool's program file, or the folder holding it, is recorded.
constexpr std::string_view kToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr std::string_view kToolValue = "PATH";
constexpr std::string_view kToolFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";
constexpr std::string_view kToolFolderValue = "MSINFO";
constexpr std::string_view kToolFile = "MSINFO32.EXE";

constexpr std::string_view kNoSysInfo = "System Information Is Unavailable At This Time";

bool fileExists(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

// The handlers keep references to p and f, so both must outlive them. Centring is worked out at
// load time: a form 400 wide on a screen of 1920 gets a left edge of 760.
void AttachAbout(Program& p, frmAbout& f) {
  f.onLoad = [&p, &f] {
    const forms::Registry& reg = p.forms;
    const forms::Rect g = f.geometry();
    f.setGeometry({(reg.screenWidth() - g.width) / 2, (reg.screenHeight() - g.height) / 2, g.width, g.height});
  };
  f.cmdOK.onClick = [&p] { p.forms.unload(frmAbout::kName); };
  f.cmdSysInfo.onClick = [&p] { StartSysInfo(p); };
}

void AttachSplash(Program& p, frmSplash& f) {
  f.Spalsh_ok.onClick = [&p, &f] {
    f.hide();
    p.nav().show();
  };
  f.Frame1.onDblClick = [&p] {
    p.prompts.messageBox("Harnessing the Power of ActiveX !!", platform::MsgButtons::Ok, platform::MsgIcon::None,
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
  // Drops a string's terminating zero. In a number the last byte is the highest, so losing a zero
  // there changes nothing: 2C 01 00 00 still gives 300.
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
  // The folder is asked for only when no program path is recorded, and it counts only if the
  // tool's file is really in it.
  if (!found && GetKeyValue(p, platform::KeyRoot::LocalMachine, kToolFolderKey, kToolFolderValue, path)) {
    const std::filesystem::path tool = std::filesystem::path(path) / kToolFile;
    found = fileExists(tool);
    if (found) path = tool.string();
  }
  if (found && p.ui.startProcess && p.ui.startProcess(path).isOk()) return;
  p.prompts.messageBox(kNoSysInfo);
}

// Writes the value StartSysInfo reads first, so a path set here takes precedence over the recorded
// folder.
void SetSystemInfoTool(Program& p, std::string_view programPath) {
  p.ui.systemKeys.set(platform::KeyRoot::LocalMachine, kToolKey, kToolValue, platform::KeyValue::text(programPath));
}

}  // namespace skytally::ui
