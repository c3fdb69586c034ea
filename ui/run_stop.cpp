#include "ui/run_stop.h"

#include <string>
#include <string_view>

#include "commands/builders.h"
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

constexpr std::string_view kCouldNotOpen = "Could not open port.";
constexpr std::string_view kKeldorChannelHeader = "MODE    FLAGS    USING FOR    C/No";
// A port left open (by a port or speed change) is closed and opened again after this pause.
constexpr std::int32_t kReopenPauseMs = 200;
using commands::kRecordFile;
using commands::kReplayFile;

void closeFile(Program& p, int fileNumber) {
  if (p.hooks.CloseFile) p.hooks.CloseFile(fileNumber);
}

// A recording ends properly: its settings written, its file closed, and the
// status no longer says it logs.
void endRecording(Program& p) {
  if (p.rec.RecordActive != 1) return;
  if (p.hooks.SaveRecordSettings) p.hooks.SaveRecordSettings();
  p.rec.RecordActive = 0;
  closeFile(p, kRecordFile);
  p.nav().LogFileNameStatus.setCaption("IDLE");
}

void stopLive(Program& p);

// Ends a live run from outside the Run item: flag off, port closed, stopped.
void endLiveRun(Program& p) {
  p.gps().RunFlag.setChecked(false);
  (void)p.gps().Comm1.setPortOpen(false);
  stopLive(p);
  p.ui.UsbSilenceTicks = 0;
}

void playReplay(Program& p) {
  // One link at a time: a live run ends before the file plays (its
  // recording with it); a replay never leaves a recording's file open.
  if (p.nav().Timer1.enabled()) endLiveRun(p);
  endRecording(p);
  p.rec.ReplayMode = 2;
  p.stats.GoodDataPkts = 0;
  p.stats.DataPktStats.BadCount = 0;
  p.stats.DataPktStats.TotalCount = 0;
  ShowRunning(p, true);
  p.nav().LogFileNameStatus.setCaption("Click PLAY ");
  ResetViewDisplays(p);
  // Waits for Play and plays the file; window events run meanwhile.
  if (p.hooks.StartReplay) p.hooks.StartReplay();
  // The engine leaves the mode as its end says; nothing plays any more.
  if (p.rec.ReplayMode == 2) p.rec.ReplayMode = 0;
  ShowRunning(p, false);
  closeFile(p, kReplayFile);
}

// Chosen while a replay plays: the replay ends (its engine then leaves
// nothing chosen), nothing else starts.
void endReplay(Program& p) {
  ShowRunning(p, false);
  p.nav().Timer1.setEnabled(false);
  if (p.hooks.StopReplay) p.hooks.StopReplay();
}

// Toggles the Running flag and opens or closes the serial port with it,
// whatever the bus. False, after the box, when the port cannot be opened;
// then everything is left stopped.
bool serialPortFollowsRunFlag(Program& p) {
  GPS& gps = p.gps();
  gps.RunFlag.setChecked(!gps.RunFlag.checked());
  platform::Status st = gps.Comm1.setPortOpen(gps.RunFlag.checked());
  if (st.code == platform::err::kPortAlreadyOpen) {
    (void)p.gps().Comm1.setPortOpen(false);
    {
      platform::ScopedFlag reopening(p.ui.reopeningPort);
      link::Delay(p, kReopenPauseMs);
    }
    st = p.gps().Comm1.setPortOpen(true);
  }
  if (st) return true;
  p.prompts.messageBox(kCouldNotOpen);
  p.gps().RunFlag.setChecked(false);
  ShowRunning(p, false);
  p.nav().Timer1.setEnabled(false);
  return false;
}

void startUsb(Program& p) {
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
  if (!st && p.nav().Timer1.enabled()) {
    MnuFileTypeRun_Click(p, 0);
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

void stopLive(Program& p) {
  ShowRunning(p, false);
  p.nav().Timer1.setEnabled(false);
  (void)p.USB_IO1.setEnabled(false);
  if (!p.rs232()) (void)CloseUsbPort(p);
  p.rec.ReplayMode = 0;
  endRecording(p);
}

// Live reception started or stopped as Timer1 says.
void toggleLive(Program& p) {
  if (!p.nav().Timer1.enabled()) {
    ResetViewDisplays(p);
    ResetFileIndications(p);
    p.stats.reset();
  }
  if (!serialPortFollowsRunFlag(p)) return;
  (void)p.gps().Comm1.setInputMode(p.binaryData() ? platform::InputMode::Binary : platform::InputMode::Text);

  // Read again: the pause before a reopen lets other handlers run.
  if (!p.nav().Timer1.enabled()) {
    ShowRunning(p, true);
    // The recording keeps the settings its run starts with.
    if (p.rec.RecordActive == 1 && p.hooks.SaveRecordSettings) p.hooks.SaveRecordSettings();
    if (p.rs232()) {
      startSerial(p);
    } else {
      startUsb(p);
    }
  } else {
    stopLive(p);
  }
  p.ui.UsbSilenceTicks = 0;
}

}  // namespace

void ShowRunning(Program& p, bool running) {
  const forms::Color lamp = running ? forms::color::kGreen : forms::color::kRed;
  p.gps().LED.setBackColor(lamp);
  NavigationFm& nav = p.nav();
  nav.dataRx.setBackColor(lamp);
  nav.MnuFileTypeRun[0].setCaption(running ? "&Stop" : "&Run");
}

void EndRunOnLostPort(Program& p) {
  const int port = p.gps().Comm1.commPort();
  endLiveRun(p);
  p.prompts.messageBox("COM" + std::to_string(port) +
                           " went away (device removed?): the run has stopped.\r\r"
                           "Choose File > Run once the device is back.",
                       platform::MsgButtons::Ok, platform::MsgIcon::Exclamation, "Skytally - Error");
}

void MnuFileTypeRun_Click(Program& p, int index) {
  (void)index;
  if (p.ui.reopeningPort) return;
  p.nav().NavRxData.setText("");
  // A replay that plays ends first, whatever the mode says by now (another
  // file may have been chosen meanwhile: the next Run plays it).
  if (p.rec.ReplayMode == 2 || p.rec.replayActive) {
    endReplay(p);
    return;
  }
  if (p.rec.ReplayMode == 1) {
    playReplay(p);
    return;
  }
  toggleLive(p);
}

void ToggleLiveRun(Program& p) {
  if (p.ui.reopeningPort) return;
  p.nav().NavRxData.setText("");
  const bool replayChosen = p.rec.ReplayMode == 1;
  toggleLive(p);
  // A stop forgets the choice; this restart is no stop of the user's.
  if (replayChosen) p.rec.ReplayMode = 1;
}

}  // namespace skytally::ui
