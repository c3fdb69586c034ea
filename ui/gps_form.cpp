#include "ui/gps_form.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "state/program.h"
#include "commands/settings_ini.h"
#include "platform/numtext.h"
#include "platform/process.h"

namespace skytally::ui {

namespace {

constexpr std::string_view kAnotherInstance = "There is an instance of Ferrow running.  Please start it.";
constexpr std::string_view kPortNotAvailable = "The selected port is not available.";
constexpr std::string_view kCommNotAvailable =
    "The selected communications port is not available.  Please select another.";
constexpr std::string_view kCouldNotOpen = "Could not open port.";
constexpr std::string_view kCredits =
    "Skytally\r\rTessaron Systems\rGPS receiver bench tool";

constexpr int kFirstPort = 1;
constexpr int kLastPort = 4;
bool isMenuPort(int n) { return n >= kFirstPort && n <= kLastPort; }

bool containsTrue(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text.find("TRUE") != std::string::npos;
}

}  // namespace

GPS::GPS(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), Comm1(p.comm1Port), p_(p) {
  setCaption("GPS");
  LED.setBackColor(forms::color::kRed);
  LED.setLocked(true);
  lblLat.setCaption("Latitude:");
  lblLon.setCaption("Longitude:");
  lblAlt.setCaption("Altitude:");

  onLoad = [this] { Form_Load(); };
  onUnload = [this](bool&) { Form_Unload(); };
  ExitGP.onClick = [this] { p_.forms.unload(kName); };
  About.onClick = [this] { p_.prompts.messageBox(kCredits); };
  Port.onClick = [this](int index) { Port_Click(index); };
  RunFlag.onClick = [this] { ToggleRunFlag(); };
  LED.onClick = [this] { ToggleRunFlag(); };
}

forms::ControlArray<forms::MenuItem>& GPS::makePortMenu() {
  auto& ports = menuArray("Port");
  for (int i = kFirstPort; i <= kLastPort; ++i) menuItem(ports, mnuSettings, i, "Com&" + std::to_string(i));
  ports[1].setChecked(true);
  return ports;
}

void GPS::Form_Load() {
  if (p_.ui.instanceLock.acquire(p_.paths.configDir() / "skytally.lock") == platform::InstanceLock::Outcome::Busy) {
    p_.prompts.messageBox(kAnotherInstance);
    p_.loop.endProgram(0);
  }
  if (auto folder = platform::programFolder(); !folder.empty() && p_.config.enterProgramFolder) {
    std::error_code ec;
    std::filesystem::current_path(folder, ec);
  }
  const std::string number = p_.userSettings.getSetting("Commport", "Port", "Number", "1");
  const auto port = numtext::roundHalfEven(numtext::leadingNumber(number));
  Port_Click(isMenuPort(static_cast<int>(port)) ? static_cast<int>(port) : 0);
  RunFlag.setChecked(containsTrue(p_.userSettings.getSetting("AutoRun", "RunFlag", "AutoRun", "False")));
  ApplyPortState();
}

void GPS::checkPortItem(int port) {
  for (int i = kFirstPort; i <= kLastPort; ++i) Port[i].setChecked(i == port);
}

void GPS::Port_Click(int index) {
  if (Comm1.commPort() == index && Comm1.portOpen()) return;
  if (RunFlag.checked()) (void)Comm1.setPortOpen(false);
  checkPortItem(0);
  // The item of the port in use is checked, whichever port was asked for.
  checkPortItem(SelectPort(index) ? index : Comm1.commPort());
}

bool GPS::SelectPort(int port) {
  const int oldPort = Comm1.commPort();
  // Only the four ports of the menus can be chosen; another number fails
  // like a port that does not open.
  bool failed = !isMenuPort(port);
  if (!failed) {
    failed = !Comm1.setCommPort(port).isOk();
    failed = !Comm1.setPortOpen(true).isOk() || failed;
  }
  if (!failed) return true;
  (void)Comm1.setCommPort(oldPort);
  (void)Comm1.setPortOpen(true);
  p_.prompts.beep();
  p_.prompts.messageBox(kPortNotAvailable);
  return false;
}

void GPS::ApplyPortState() {
  (void)Comm1.setSettings("9600,N,8,1");
  if (RunFlag.checked() && !Comm1.portOpen()) {
    const platform::Status st = Comm1.setPortOpen(true);
    if (st.code == platform::err::kDeviceUnavailable) {
      p_.prompts.messageBox(kCommNotAvailable);
      RunFlag.setChecked(false);
    }
  }
  if (!RunFlag.checked() && Comm1.portOpen()) (void)Comm1.setPortOpen(false);
}

void GPS::ToggleRunFlag() {
  RunFlag.setChecked(!RunFlag.checked());
  if (!Comm1.setPortOpen(RunFlag.checked()).isOk()) {
    p_.prompts.messageBox(kCouldNotOpen);
    RunFlag.setChecked(false);
    LED.setBackColor(forms::color::kRed);
  }
  LED.setBackColor(RunFlag.checked() ? forms::color::kGreen : forms::color::kRed);
}

void GPS::Form_Unload() {
  const platform::Status port =
      p_.userSettings.saveSetting("Commport", "Port", "Number", std::to_string(Comm1.commPort()));
  const platform::Status autoRun =
      p_.userSettings.saveSetting("AutoRun", "RunFlag", "AutoRun", RunFlag.checked() ? "True" : "False");
  // Both go to one file: one outcome, the first failure.
  commands::TellSettingsSave(p_, p_.userSettingsFile, port ? autoRun : port);
}

}  // namespace skytally::ui
