#include "ui/main_menus.h"

#include <string>
#include <string_view>

#include "commands/run_choice.h"
#include "commands/settings_ini.h"
#include "state/program.h"
#include "ui/about_splash.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"
#include "windows/prodtest_window.h"

namespace skytally::ui {

namespace {

constexpr std::string_view kPortAlreadyOpen = "The selected port is already Open.";
constexpr std::string_view kHowToRunTitle = "Skytally - How To Run";
constexpr std::string_view kHowToRun =
    "Configure Skytally for your Receiver from the OPTIONS Menu\r\r"
    "Select a COM Port for your PC to use from the COM Menu\r\r"
    "Select FILE->RUN from the FILE Menu";

constexpr int kPortItems = 4;  // COM1 to COM4
constexpr int kFirstSpeedItem = 4;
// Speed items 4, 5, 6 in order; also the BaudRate buttons 0, 1, 2.
constexpr int kSpeedItems = 3;

// The item of the port checked, the others not (none for a port the menu
// does not have).
void checkPortItemOf(Program& p, int port) {
  NavigationFm& nav = p.nav();
  for (int i = 0; i < kPortItems; ++i) nav.MnuComPort[i].setChecked(i + 1 == port);
}

}  // namespace

void ShowPortInUse(Program& p) {
  const int port = p.gps().Comm1.commPort();
  checkPortItemOf(p, port);
  forms::ControlArray<forms::OptionButton>& shown = p.options().RS232Port;
  for (const auto& [index, button] : shown) {
    if (index + 1 != port) button->setValue(false);
  }
  if (forms::OptionButton* inUse = shown.at(port - 1)) inUse->setValue(true);
}

void MnuComPort_Click(Program& p, int index) {
  p.loop.doEvents();
  const int port = index + 1;
  platform::SerialPort& comm = p.gps().Comm1;
  if (comm.commPort() == port && comm.portOpen()) {
    p.prompts.beep();
    p.prompts.messageBox(kPortAlreadyOpen);
    return;
  }
  // Closed whether running or not: a port left open by a speed change or a
  // failed choice would refuse the new number.
  if (comm.portOpen()) (void)comm.setPortOpen(false);
  checkPortItemOf(p, 0);
  if (SelectPort(p, port)) {
    ShowPortInUse(p);
    // Opened only to test it unless running.
    if (!p.running()) (void)p.gps().Comm1.setPortOpen(false);
    std::string stored(1, ' ');  // stored as " 1" to " 4"
    commands::WriteIniValue(p, commands::ini::ComPort, stored.append(std::to_string(port)));
  } else {
    // The port in use stays shown, whichever port was asked for.
    ShowPortInUse(p);
  }
  (void)p.gps().Comm1.clearInput();
}

void MnuComSpeed_Click(Program& p, int index) {
  const int speed = index - kFirstSpeedItem;
  if (speed < 0 || speed >= kSpeedItems) return;
  platform::SerialPort& comm = p.gps().Comm1;
  // Open again at the new speed only for the run it was open for: a speed
  // chosen with nothing running (a Stop in a handler's pause included)
  // opens nothing for a receive pass to read.
  const bool reopen = comm.portOpen() && p.running();
  (void)comm.setPortOpen(false);
  (void)comm.setSettings(commands::SpeedSettings(speed));
  // Its click checks the matching Set Rcvr speed.
  p.options().BaudRate[speed].setValue(true);
  // The speed the port took, checked, with the polling of it and the bus.
  commands::ShowSpeedInForce(p);
  platform::SerialPort& reopened = p.gps().Comm1;
  if (reopen) (void)reopened.setPortOpen(true);
  commands::WriteIniValue(p, commands::ini::BaudRate, reopened.settings());
}

void mnuFileType_Click(Program& p, int index) {
  switch (index) {
    case 0:
      // A recording is kept whole: its settings first, then its file.
      commands::EndRecording(p);
      if (p.options().IO_Mode[1].value()) (void)CloseUsbPort(p);
      // At once: no window's unload runs, so nothing else is saved.
      p.loop.endProgram(0);
    case 1:
      p.testForm().show();
      break;
    default:
      break;
  }
}

void MnuHelpType_Click(Program& p, int index) {
  switch (index) {
    case 0:
      p.prompts.messageBox(kHowToRun, platform::MsgButtons::Ok, platform::MsgIcon::Information, kHowToRunTitle);
      break;
    case 1:
      p.forms.get<frmAbout>().show();
      break;
    default:
      break;
  }
}

}  // namespace skytally::ui
