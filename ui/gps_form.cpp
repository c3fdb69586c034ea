/*
 * Keeps the serial port, the Running flag, the lamp and the port menu's check marks in step.
 * Loading restores the saved port number and flag, with the port chosen first and then opened or
 * closed to match the flag; unloading saves both. Menu clicks and the public functions end in the
 * same local helpers, which take the window as an argument, so both routes behave alike.
 */
#include "ui/gps_form.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "commands/settings_ini.h"
#include "platform/numtext.h"
#include "platform/process.h"
#include "state/program.h"

namespace skytally::ui {

namespace {

constexpr std::string_view kAnotherInstance = "There is an instance of Ferrow running.  Please start it.";
constexpr std::string_view kPortNotAvailable = "The selected port is not available.";
constexpr std::string_view kCommNotAvailable =
    "The selected communications port is not available.  Please select another.";
constexpr std::string_view kCouldNotOpen = "Could not open port.";
constexpr std::string_view kCredits =
    "Skytally\r\rTessaron Systems\rGPS receiver bench tool";

bool isMenuPort(int n) { return n >= GPS::kFirstPort && n <= GPS::kLastPort; }

// Finds the word in any ASCII case and anywhere in the text, so "True" and "true" both count; an
// empty text is false.
bool containsTrue(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text.find("TRUE") != std::string::npos;
}

// Tries the new port by really opening it, since setting the number alone does not show that it
// can be used. The old number is read first because the way back needs it.
bool selectPort(Program& p, GPS& f, int port) {
  const int oldPort = f.Comm1.commPort();
  // Only the four ports of the menus can be chosen; another number fails
  // like a port that does not open.
  bool failed = !isMenuPort(port);
  if (!failed) {
    failed = !f.Comm1.setCommPort(port).isOk();
    // The open is tried even after a failed setCommPort, and "|| failed" keeps that first failure
    // from being hidden by an open that succeeds.
    failed = !f.Comm1.setPortOpen(true).isOk() || failed;
  }
  if (!failed) return true;
  (void)f.Comm1.setCommPort(oldPort);
  (void)f.Comm1.setPortOpen(true);
  p.prompts.beep();
  p.prompts.messageBox(kPortNotAvailable);
  return false;
}

void checkPortItem(GPS& f, int port) {
  for (int i = GPS::kFirstPort; i <= GPS::kLastPort; ++i) f.Port[i].setChecked(i == port);
}

// Does nothing when the port asked for is already in use and open.
void portClick(Program& p, GPS& f, int index) {
  if (f.Comm1.commPort() == index && f.Comm1.portOpen()) return;
  if (f.RunFlag.checked()) (void)f.Comm1.setPortOpen(false);
  // No item has index 0, so this clears every check mark before the choice is tried.
  checkPortItem(f, 0);
  // The item of the port in use is checked, whichever port was asked for.
  checkPortItem(f, selectPort(p, f, index) ? index : f.Comm1.commPort());
}

// Runs after the port and the flag have been restored. Choosing a port leaves it open, so with the
// flag off the last line here closes it again.
void applyPortState(Program& p, GPS& f) {
  (void)f.Comm1.setSettings("9600,N,8,1");
  if (f.RunFlag.checked() && !f.Comm1.portOpen()) {
    const platform::Status st = f.Comm1.setPortOpen(true);
    // The flag goes off with the box, so the window does not claim to run on a port that is
    // unavailable.
    if (st.code == platform::err::kDeviceUnavailable) {
      p.prompts.messageBox(kCommNotAvailable);
      f.RunFlag.setChecked(false);
    }
  }
  if (!f.RunFlag.checked() && f.Comm1.portOpen()) (void)f.Comm1.setPortOpen(false);
}

// The flag is flipped first and the port follows it. If the port refuses, the flag is set to off
// and the lamp ends up red.
void toggleRunFlag(Program& p, GPS& f) {
  f.RunFlag.setChecked(!f.RunFlag.checked());
  if (!f.Comm1.setPortOpen(f.RunFlag.checked()).isOk()) {
    p.prompts.messageBox(kCouldNotOpen);
    f.RunFlag.setChecked(false);
    f.LED.setBackColor(forms::color::kRed);
  }
  f.LED.setBackColor(f.RunFlag.checked() ? forms::color::kGreen : forms::color::kRed);
}

void formLoad(Program& p, GPS& f) {
  if (p.ui.instanceLock.acquire(p.paths.configDir() / "skytally.lock") == platform::InstanceLock::Outcome::Busy) {
    p.prompts.messageBox(kAnotherInstance);
    p.loop.endProgram(0);
  }
  if (auto folder = platform::programFolder(); !folder.empty() && p.config.enterProgramFolder) {
    std::error_code ec;
    // The file dialogs still open where the program was started.
    if (p.fileFolders.started.empty()) p.fileFolders.started = std::filesystem::current_path(ec);
    std::filesystem::current_path(folder, ec);
  }
  const std::string number = p.userSettings.getSetting("Commport", "Port", "Number", "1");
  // A text such as "3" gives 3; a number outside 1 to 4 becomes 0 below, which selectPort refuses
  // with its box while going back to the port set before.
  const auto port = numtext::roundHalfEven(numtext::leadingNumber(number));
  portClick(p, f, isMenuPort(static_cast<int>(port)) ? static_cast<int>(port) : 0);
  f.RunFlag.setChecked(containsTrue(p.userSettings.getSetting("AutoRun", "RunFlag", "AutoRun", "False")));
  applyPortState(p, f);
}

void formUnload(Program& p, GPS& f) {
  const platform::Status port =
      p.userSettings.saveSetting("Commport", "Port", "Number", std::to_string(f.Comm1.commPort()));
  const platform::Status autoRun =
      p.userSettings.saveSetting("AutoRun", "RunFlag", "AutoRun", f.RunFlag.checked() ? "True" : "False");
  // Both go to one file: one outcome, the first failure.
  commands::TellSettingsSave(p, p.userSettingsFile, port ? autoRun : port);
}

}  // namespace

// The handlers hold references to the program and the window, so both must outlive any event that
// can still fire.
void AttachGPS(Program& p, GPS& f) {
  f.onLoad = [&p, &f] { formLoad(p, f); };
  f.onUnload = [&p, &f](bool&) { formUnload(p, f); };
  f.ExitGP.onClick = [&p] { p.forms.unload(GPS::kName); };
  f.About.onClick = [&p] { p.prompts.messageBox(kCredits); };
  f.Port.onClick = [&p, &f](int index) { portClick(p, f, index); };
  f.RunFlag.onClick = [&p, &f] { toggleRunFlag(p, f); };
  f.LED.onClick = [&p, &f] { toggleRunFlag(p, f); };
}

// These look the window up through the program at each call, for callers that have no reference to
// it.
void Port_Click(Program& p, int index) { portClick(p, p.gps(), index); }
bool SelectPort(Program& p, int port) { return selectPort(p, p.gps(), port); }
void ApplyPortState(Program& p) { applyPortState(p, p.gps()); }
void ToggleRunFlag(Program& p) { toggleRunFlag(p, p.gps()); }

}  // namespace skytally::ui
