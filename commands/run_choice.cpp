/*
 * Keeps the fields that say what runs, what is recorded and what is chosen for replay in step with
 * the lamps, the Run item and the file box. Callers report an event; the function for it writes
 * the state through one accessor class, then updates the windows. A replay ends in two stages: a
 * request stores a reason, and ReplayEnded later reads that reason to decide what the file box and
 * the choice become. Functions that touch a recording go through EndRecording, except after a
 * failure, so settings are written before the file closes.
 */
#include "commands/run_choice.h"

#include <string_view>

#include "commands/record.h"
#include "commands/replay.h"
#include "platform/file_slots.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::commands {

// The one writer of the state's fields.
class RunChoiceAccess {
 public:
  // Each accessor returns a reference to the field itself, so assigning to the result changes the
  // state; reads elsewhere go through the state's own methods.
  static Running& running(RecordReplayState& s) { return s.running_; }
  static std::uint32_t& runChanges(RecordReplayState& s) { return s.runChanges_; }
  static bool& replayChosen(RecordReplayState& s) { return s.replayChosen_; }
  static std::string& replayFile(RecordReplayState& s) { return s.replayFile_; }
  static ReplayEnd& replayEnd(RecordReplayState& s) { return s.replayEnd_; }
  static bool& replayOnDefaults(RecordReplayState& s) { return s.replayOnDefaults_; }
  static bool& recording(RecordReplayState& s) { return s.recording_; }
  static std::uint32_t& recordings(RecordReplayState& s) { return s.recordings_; }
  static std::string& recordPath(RecordReplayState& s) { return s.recordPath_; }
  static std::string& recordSettingsIni(RecordReplayState& s) { return s.recordSettingsIni_; }
  static bool& recordUsb(RecordReplayState& s) { return s.recordUsb_; }
  static std::int16_t& fileDialogCancelled(RecordReplayState& s) { return s.fileDialogCancelled_; }
};

namespace {

using A = RunChoiceAccess;

constexpr std::string_view kClickFileRun = "Click FILE-RUN";
constexpr std::string_view kIdle = "IDLE";

void setStatus(Program& p, std::string_view text) { p.nav().LogFileNameStatus.setCaption(std::string(text)); }

// Nothing is chosen for replay any more, nor named for the bar's Play. A
// choice dropped unplayed gives the user's settings back here (the entries
// were emptied for it; a replay that ends gives them back itself).
void dropReplayChoice(Program& p) {
  // Read before the fields below are cleared, because the mode reflects them; afterwards a dropped
  // choice could no longer be told from none.
  const bool dropped = p.rec.ReplayMode() == 1;
  A::replayChosen(p.rec) = false;
  A::replayFile(p.rec).clear();
  if (dropped) PutLiveSettingsBack(p);
}

// The file box names nothing: nothing chosen for replay, no status, no bar.
void emptyFileBox(Program& p) {
  dropReplayChoice(p);
  ui::NavigationFm& nav = p.nav();
  nav.LogFileName.setText("");
  nav.LogFileNameStatus.setCaption("");
  nav.NavReplayControl.setVisible(false);
}

void setRunning(Program& p, Running r) {
  // The count moves only on a real change, so the old value has to be compared before it is
  // overwritten: Live to Live adds nothing, Live to Nothing adds one.
  if (p.rec.running() != r) ++A::runChanges(p.rec);
  A::running(p.rec) = r;
  ShowRunning(p);
}

}  // namespace

void ShowRunning(Program& p) {
  const bool running = p.rec.running() != Running::Nothing;
  const forms::Color lamp = running ? forms::color::kGreen : forms::color::kRed;
  p.gps().LED.setBackColor(lamp);
  ui::NavigationFm& nav = p.nav();
  nav.dataRx.setBackColor(lamp);
  nav.MnuFileTypeRun[0].setCaption(running ? "&Stop" : "&Run");
}

void LiveStarted(Program& p) { setRunning(p, Running::Live); }

void LiveStopped(Program& p, AtStop recording) {
  if (p.rec.running() == Running::Live) {
    setRunning(p, Running::Nothing);
  } else {
    ShowRunning(p);  // a production test's polling stopped: no Run of the user's
  }
  if (recording == AtStop::EndRecording) EndRecording(p);
}

void ReplayChosen(Program& p, const std::string& path) {
  // Comes first because it sets the status to "IDLE" when a recording was open; the prompt set at
  // the end must be the one that stays.
  EndRecording(p);
  RequestReplayEnd(p, ReplayEnd::NewChoice);
  A::replayChosen(p.rec) = true;
  A::replayFile(p.rec) = path;
  p.nav().LogFileName.setText(path);
  setStatus(p, kClickFileRun);
}

void ReplayStarted(Program& p) {
  // The flag goes but the path stays, since ChooseReplayAgain needs it after "EOF". The end reason
  // is reset so that one left from before cannot apply to this replay.
  A::replayChosen(p.rec) = false;
  A::replayEnd(p.rec) = ReplayEnd::None;
  A::replayOnDefaults(p.rec) = false;
  setRunning(p, Running::Replay);
  setStatus(p, "Click PLAY ");
}

void RequestReplayEnd(Program& p, ReplayEnd why) {
  // The first reason wins: after NewChoice a later RunItem is ignored, so ReplayEnded does not
  // overwrite the new file's name and status with "IDLE".
  if (!p.rec.replaying() || p.rec.replayEnd() != ReplayEnd::None) return;
  A::replayEnd(p.rec) = why;
}

void ReplayBarStopped(Program& p) {
  // No end reason is stored, so ReplayEnded takes its None case. With a reason already pending the
  // choice belongs to that one and is left alone.
  if (p.rec.replaying() && p.rec.replayEnd() == ReplayEnd::None) A::replayChosen(p.rec) = true;
}

void ChooseReplayAgain(Program& p) {
  // The path is empty once a choice has been dropped, and an open recording excludes a replay
  // choice; in both cases nothing changes.
  if (p.rec.replayFile().empty() || p.rec.RecordActive() == 1) return;
  A::replayChosen(p.rec) = true;
  setStatus(p, kClickFileRun);
}

void NoteReplayOnDefaults(Program& p, bool onDefaults) { A::replayOnDefaults(p.rec) = onDefaults; }

void ReplayEnded(Program& p, bool toTheEnd) {
  RecordReplayState& rec = p.rec;
  // The running state is still Replay during this switch; it is cleared last, once the outcome is
  // settled.
  switch (rec.replayEnd()) {
    case ReplayEnd::NewChoice:
      // The new choice owns the file box, its status and what Run does next.
      break;
    case ReplayEnd::RunItem:
      // Also forgets the path, so ChooseReplayAgain finds nothing to choose afterwards.
      dropReplayChoice(p);
      setStatus(p, kIdle);
      break;
    case ReplayEnd::None:
      if (toTheEnd) {
        // Still named: the bar's Play chooses it again.
        A::replayChosen(rec) = false;
        setStatus(p, "EOF");
      } else {
        A::replayChosen(rec) = true;
        setStatus(p, kClickFileRun);
      }
      break;
  }
  A::replayEnd(rec) = ReplayEnd::None;
  setRunning(p, Running::Nothing);
}

void RecordingOpened(Program& p, const std::string& path, const std::string& settingsIni) {
  RecordReplayState& rec = p.rec;
  A::recording(rec) = true;
  ++A::recordings(rec);
  A::recordPath(rec) = path;
  A::recordSettingsIni(rec) = settingsIni;
  // Fixes the bus the recording's lines come on, which RecordingBusChosen compares with later
  // choices.
  A::recordUsb(rec) = !p.rs232();
  p.nav().LogFileName.setText(path);
  setStatus(p, "LOGGING");
}

void RecordingBusChosen(Program& p, bool usb) {
  if (p.rec.RecordActive() != 1) return;
  // For example, a USB recording that holds data ends when RS232 is chosen, while an empty one
  // with no live run just takes the new bus and saves its settings again.
  if (usb != p.rec.recordUsb() && (p.rec.liveRunning() || p.rec.recordHoldsData)) {
    // Its lines so far are in the form of the other bus: it ends, naming that one.
    EndRecording(p);
    return;
  }
  A::recordUsb(p.rec) = usb;
  SaveRecordSettings(p);
}

void EndRecording(Program& p) {
  if (p.rec.RecordActive() != 1) return;
  // Written while the recording still counts as open and its bus is unchanged. Clearing the flag
  // next makes a repeated call return at once.
  SaveRecordSettings(p);
  A::recording(p.rec) = false;
  CloseDataFile(p, kRecordFile);
  setStatus(p, kIdle);
}

void RecordingFailed(Program& p) {
  // Unlike EndRecording it writes no settings and ignores the result of the close, since the files
  // have already failed.
  A::recording(p.rec) = false;
  (void)p.files.close(kRecordFile);
  setStatus(p, "RECORDING STOPPED");
}

void ClearFileChoice(Program& p) {
  // Must precede the emptying: with NewChoice stored, the ending replay leaves the cleared box and
  // status as they are.
  RequestReplayEnd(p, ReplayEnd::NewChoice);
  emptyFileBox(p);
}

void NoteFileDialog(Program& p, bool cancelled) { A::fileDialogCancelled(p.rec) = cancelled ? 1 : 0; }

bool TakeFileDialogCancelled(Program& p) {
  // Reading uses the flag up: a second call returns false until NoteFileDialog reports another
  // cancel.
  const bool cancelled = p.rec.FileDialogCancelled() == 1;
  A::fileDialogCancelled(p.rec) = 0;
  return cancelled;
}

void ClearFileIndications(Program& p) {
  if (p.rec.ReplayMode() != 0 || p.rec.RecordActive() != 0) return;
  emptyFileBox(p);
  for (int i = 0; i < 3; ++i) p.nav().MnuOptionsType[i].setChecked(false);
}

}  // namespace skytally::commands
