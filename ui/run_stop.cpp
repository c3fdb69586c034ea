#include "ui/run_stop.h"

#include <string>
#include <string_view>

#include "commands/builders.h"
#include "commands/record.h"
#include "commands/run_choice.h"
#include "link/delay.h"
#include "platform/scoped_flag.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/receive_timer.h"
#include "ui/reset_displays.h"
#include "ui/views.h"

namespace skytally::ui {

namespace {

using commands::Running;

constexpr std::string_view kCouldNotOpen = "Could not open port.";
constexpr std::string_view kKeldorChannelHeader = "MODE    FLAGS    USING FOR    C/No";
// A port left open (by a port or speed change) is closed and opened again after this pause.
constexpr std::int32_t kReopenPauseMs = 200;
using commands::kReplayFile;

// What File > Run does now.
enum class RunItem { EndReplay, StopLive, PlayReplay, StartLive };

RunItem runItemAction(Program& p) {
  switch (p.rec.running()) {
    case Running::Replay: return RunItem::EndReplay;
    case Running::Live: return RunItem::StopLive;
    case Running::Nothing: break;
  }
  // The timer a USB production test runs is stopped as a run's would be.
  if (p.nav().Timer1.enabled()) return RunItem::StopLive;
  return p.rec.ReplayMode() == 1 ? RunItem::PlayReplay : RunItem::StartLive;
}

void playReplay(Program& p) {
  commands::ReplayStarted(p);
  p.stats.GoodDataPkts = 0;
  p.stats.DataPktStats.BadCount = 0;
  p.stats.DataPktStats.TotalCount = 0;
  ResetViewDisplays(p);
  // Waits for Play and plays the file; window events run meanwhile. The
  // engine ends the replay in the state whatever ended it.
  if (p.hooks.StartReplay) p.hooks.StartReplay();
  if (p.rec.replaying()) commands::ReplayEnded(p, false);
  if (p.hooks.CloseFile) p.hooks.CloseFile(kReplayFile);
}

// File > Stop while a replay runs: it ends at its next step, nothing else
// starts.
void endReplay(Program& p) {
  p.nav().Timer1.setEnabled(false);
  if (p.hooks.StopReplay) p.hooks.StopReplay();
}

// The port did not open: after its box, nothing runs without it, and the
// lamps, the Run item and the timer all say so.
void leaveStopped(Program& p, std::string_view couldNotOpen) {
  p.prompts.messageBox(couldNotOpen);
  p.gps().RunFlag.setChecked(false);
  commands::ShowRunning(p);
  p.nav().Timer1.setEnabled(false);
}

// Opens the serial port with the Running flag on, whatever the bus. False,
// after the box, when the port cannot be opened; then everything is left
// stopped.
bool openPortForRun(Program& p) {
  GPS& gps = p.gps();
  gps.RunFlag.setChecked(true);
  platform::Status st = gps.Comm1.setPortOpen(true);
  if (st.code == platform::err::kPortAlreadyOpen) {
    (void)p.gps().Comm1.setPortOpen(false);
    {
      platform::ScopedFlag reopening(p.ui.reopeningPort);
      link::Delay(p, kReopenPauseMs);
    }
    st = p.gps().Comm1.setPortOpen(true);
  }
  if (st) return true;
  leaveStopped(p, kCouldNotOpen);
  return false;
}

void startUsb(Program& p) {
  // Each Run starts the control cutting sentences, as at its first: a
  // receiver that talks NMEA at power-up is followed, and with BINARY
  // selected the silence rule switches it to packets (an earlier Run's
  // switch would leave it reading sentences as packets).
  (void)p.USB_IO1.setDataType("NMEA");
  (void)OpenUsbPort(p);
  NavigationFm& nav = p.nav();
  nav.Timer1.setEnabled(true);
  if (p.binaryData()) nav.mnuMessage.setEnabled(true);
  nav.MnuWindow.setEnabled(true);
  nav.MnuSet.setEnabled(true);
  // The control's polling loop: the whole run (data events, timer ticks, the
  // Stop click) happens in here.
  const platform::Status st = p.USB_IO1.setEnabled(true);
  // The receiver went away (unplugged): the run ends as Stop ends it, and
  // the reason shows where the data did.
  if (!st && p.rec.liveRunning()) {
    StopLiveRun(p);
    p.nav().NavRxData.setText(st.message);
  }
}

void startSerial(Program& p) {
  NavigationFm& nav = p.nav();
  nav.Timer1.setEnabled(true);
  if (p.config.keldorOption) {
    nav.MnuWindow.setEnabled(true);
    nav.mnuKeldor.setEnabled(true);
    p.channels().Channel_List_Lbl.setCaption(std::string(kKeldorChannelHeader));
    return;
  }
  // The windows and the protocol switch serve an NMEA receiver too; the
  // Messages menu only speaks binary.
  if (p.binaryData()) nav.mnuMessage.setEnabled(true);
  nav.MnuWindow.setEnabled(true);
  nav.MnuSet.setEnabled(true);
  // The receiver's output messages, whatever the data type.
  commands::SendMsg1102(p);
  commands::SendMsg1003(p);
  commands::SendMsg1012(p);
}

}  // namespace

void StartLiveRun(Program& p) {
  if (p.ui.reopeningPort || p.rec.running() != Running::Nothing) return;
  ResetViewDisplays(p);
  commands::ClearFileIndications(p);
  p.stats.reset();
  p.ui.toldInputOverflow = false;
  if (!openPortForRun(p)) return;
  (void)p.gps().Comm1.setInputMode(p.binaryData() ? platform::InputMode::Binary : platform::InputMode::Text);
  // The pause before a reopen lets other handlers run: one of them may have
  // started something meanwhile.
  if (p.rec.running() != Running::Nothing) return;
  commands::LiveStarted(p);
  // The recording keeps the settings its run starts with.
  commands::SaveRecordSettings(p);
  if (p.rs232()) {
    startSerial(p);
  } else {
    startUsb(p);
  }
  p.ui.UsbSilenceTicks = 0;
}

void StopLiveRun(Program& p, commands::AtStop recording) {
  p.gps().RunFlag.setChecked(false);
  (void)p.gps().Comm1.setPortOpen(false);
  p.nav().Timer1.setEnabled(false);
  (void)p.USB_IO1.setEnabled(false);
  // Also a USB run whose bus was changed to RS232 meanwhile: its port left
  // open would start polling again at the next Set Rcvr with nothing running.
  if (!p.rs232() || p.USB_IO1.portOpen()) (void)CloseUsbPort(p);
  commands::LiveStopped(p, recording);
  p.ui.UsbSilenceTicks = 0;
}

void EndRunOnLostPort(Program& p) {
  const int port = p.gps().Comm1.commPort();
  StopLiveRun(p);
  p.prompts.messageBox("COM" + std::to_string(port) +
                           " went away (device removed?): the run has stopped.\r\r"
                           "Choose File > Run once the device is back.",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Skytally - Error");
}

void MnuFileTypeRun_Click(Program& p, int index) {
  (void)index;
  if (p.ui.reopeningPort) return;
  p.nav().NavRxData.setText("");
  switch (runItemAction(p)) {
    case RunItem::EndReplay: endReplay(p); break;
    case RunItem::StopLive: StopLiveRun(p); break;
    case RunItem::PlayReplay: playReplay(p); break;
    case RunItem::StartLive: StartLiveRun(p); break;
  }
}

void dataRx_Click(Program& p) {
  if (p.ui.reopeningPort) return;
  switch (runItemAction(p)) {
    case RunItem::EndReplay:
      // The lamp shows the replay; File > Stop ends it.
      return;
    case RunItem::StopLive:
      StopLiveRun(p);
      return;
    case RunItem::PlayReplay:
    case RunItem::StartLive:
      break;
  }
  // The lamp alone: the flag, the port and the polling, nothing more.
  GPS& gps = p.gps();
  gps.RunFlag.setChecked(true);
  if (!gps.Comm1.setPortOpen(true).isOk()) {
    leaveStopped(p, "Could not open port");
    return;
  }
  commands::LiveStarted(p);
  p.nav().Timer1.setEnabled(true);
}

}  // namespace skytally::ui
