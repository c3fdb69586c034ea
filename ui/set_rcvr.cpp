#include "ui/set_rcvr.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/builders.h"
#include "commands/nmea_commands.h"
#include "commands/settings_ini.h"
#include "link/delay.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/hourglass.h"
#include "ui/main_menus.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"
#include "ui/run_stop.h"
#include "ui/views.h"

namespace skytally::ui {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

constexpr std::string_view kNotRunning = "Unable to execute - must be in RUN Mode!";
constexpr std::string_view kNmeaSpeed = "Unable to change Baud Rate when in NMEA Mode!";
constexpr std::string_view kTitle = "ERROR";
constexpr std::string_view kCouldNotOpen = "Could not open port.";
// The receiver restarts its output in the new protocol meanwhile.
constexpr std::int32_t kProtocolPauseMs = 1000;
// Items 2, 3, 4: the receiver's speeds.
constexpr int kFirstSpeedItem = 2;

void checkProtocolItem(Program& p, bool binary) {
  NavigationFm& nav = p.nav();
  nav.MnuSetRcvr[0].setChecked(!binary);
  nav.MnuSetRcvr[1].setChecked(binary);
}

// The serial port closed and opened again to read text; false, after the
// box, when it does not open.
bool reopenForText(Program& p) {
  (void)p.gps().Comm1.setPortOpen(false);
  (void)p.gps().Comm1.setInputMode(platform::InputMode::Text);
  platform::Status st = p.gps().Comm1.setPortOpen(true);
  if (st.code == platform::err::kPortAlreadyOpen) {
    (void)p.gps().Comm1.setPortOpen(false);
    st = p.gps().Comm1.setPortOpen(true);
  }
  if (st) return true;
  p.prompts.messageBox(kCouldNotOpen);
  return false;
}

// The receiver's pause after a protocol switch, then reception started
// again (when `restart`) in the new mode at the new polling interval. What
// the user started or ended with File > Run during the pause stands: a
// replay played and stopped then is not followed by a live run.
void pauseThenRestart(Program& p, bool restart) {
  const std::uint32_t runChanges = p.rec.runChanges();
  link::Delay(p, kProtocolPauseMs);
  commands::ShowSpeedInForce(p);
  if (restart && p.rec.runChanges() == runChanges) StartLiveRun(p);
}

// "...to &NMEA". False when the handler ends early (the port did not open).
bool toNmea(Program& p) {
  commands::SendMsg1331(p, "NMEA");
  p.options().GPSDataType[0].setValue(true);
  ShowNativeEntries(p);
  commands::WriteIniValue(p, commands::ini::DataType, "NMEA");
  // Reception restarts reading text; the stop ends a recording. A replay
  // chosen stays chosen.
  if (p.rs232()) {
    if (p.rec.liveRunning()) StopLiveRun(p);
    pauseThenRestart(p, true);
  }
  checkProtocolItem(p, false);
  p.options().GPSDataType[0].setValue(true);
  commands::ShowSpeedInForce(p);
  // The port opens again, reading text, for a run that goes on; one stopped
  // in the pause leaves it closed (nothing would read it, and what a receive
  // pass still in progress took from it would be decoded after the Stop).
  if (p.rec.liveRunning() && !reopenForText(p)) return false;
  // The control opens again for a run that goes on; a run stopped meanwhile
  // (in the pause above) leaves it closed.
  if (!p.rs232() && p.rec.liveRunning()) {
    // The control cuts its input into sentences from now on.
    (void)p.USB_IO1.setDataType("NMEA");
    (void)CloseUsbPort(p);
    (void)OpenUsbPort(p);
  }
  p.nav().mnuMessage.setEnabled(false);
  p.errors().hide();
  return true;
}

// "...to &Binary".
void toBinary(Program& p) {
  commands::SendBinarySwitch(p);
  p.options().GPSDataType[1].setValue(true);
  ShowNativeEntries(p);
  commands::WriteIniValue(p, commands::ini::DataType, "BINARY");

  // Reception restarts on RS232, a recording going on in the same file
  // (its settings now name binary data). On USB nothing stops.
  const bool rs232 = p.rs232();
  if (rs232 && p.rec.liveRunning()) StopLiveRun(p, commands::AtStop::KeepRecording);
  pauseThenRestart(p, rs232);

  checkProtocolItem(p, true);
  p.nav().mnuMessage.setEnabled(true);
  p.options().GPSDataType[1].setValue(true);
}

// The receiver's speed (0 4800, 1 9600, 2 19200). False when refused.
bool toSpeed(Program& p, int speed) {
  if (!p.binaryData()) {
    p.prompts.messageBox(kNmeaSpeed, MsgButtons::Ok, MsgIcon::None, kTitle);
    return false;
  }
  const char* settings = commands::SpeedSettings(speed);
  commands::SendMsg1330(p, settings);
  NavigationFm& nav = p.nav();
  for (int i = 2; i >= 0; --i) nav.MnuSetRcvr[kFirstSpeedItem + i].setChecked(i == speed);
  p.options().BaudRate[speed].setValue(true);
  commands::WriteIniValue(p, commands::ini::BaudRate, settings);
  // The program's own port keeps its speed until the user changes it, and
  // the Com menu and the polling go on showing it.
  commands::ShowSpeedInForce(p);
  return true;
}

}  // namespace

void MnuSetRcvr_Click(Program& p, int index) {
  if (!p.running()) {
    p.prompts.messageBox(kNotRunning, MsgButtons::Ok, MsgIcon::None, kTitle);
    return;
  }
  Hourglass hourglass(p);
  bool finished = true;
  switch (index) {
    case 0:
      finished = toNmea(p);
      break;
    case 1:
      toBinary(p);
      break;
    case 2:
    case 3:
    case 4:
      finished = toSpeed(p, index - kFirstSpeedItem);
      break;
    default:
      break;
  }
  hourglass.release();
  // Polling goes on in the control (a control already polling carries on),
  // for a run that goes on: one stopped meanwhile polls nothing.
  if (finished && p.USB_IO1.portOpen() && p.rec.liveRunning()) (void)p.USB_IO1.setEnabled(true);
}

}  // namespace skytally::ui
