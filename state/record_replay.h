#pragma once
// The run, record and replay choice: what runs now, what File > Run does
// next, which recording is open. One state that many handlers ask; only the
// transitions of commands/run_choice change it (its friend), so that no
// handler can leave the menus, the lamps and the file box telling another
// story than the state.
#include <cstdint>
#include <optional>
#include <string>

namespace skytally::commands {

// What runs now.
enum class Running : std::uint8_t {
  Nothing,
  Live,    // live reception (serial polling or the USB control's loop)
  Replay,  // the replay engine: waiting for Play, playing or paused
};

// Why a running replay is to end before its file does (besides the replay
// bar's Stop, which is ReplayStop).
enum class ReplayEnd : std::uint8_t {
  None,
  RunItem,    // File > Stop: the replay ends and nothing stays chosen
  NewChoice,  // another file was chosen to record or replay: it owns the file box now
};

// The settings the recording being replayed put on show (the data type,
// bus and speed buttons), each until the user chooses that setting: a click
// of its buttons (USB's brings the speed too) or a write of it to the
// settings file. The options dialog's OK keeps only what the user chose.
// None outside a replay.
struct RecordingHolds {
  bool dataType = false, bus = false, speed = false;
};

class RecordReplayState {
 public:
  Running running() const { return running_; }
  bool replaying() const { return running_ == Running::Replay; }
  bool liveRunning() const { return running_ == Running::Live; }
  // Counts every start and end of a live run or a replay: a handler that
  // waits between a stop and a start of its own sees whether the user
  // started or ended something meanwhile.
  std::uint32_t runChanges() const { return runChanges_; }

  // 0 live input, 1 a file chosen (the next File > Run plays it), 2 replaying.
  std::int16_t ReplayMode() const {
    if (running_ == Running::Replay) return 2;
    return replayChosen_ ? 1 : 0;
  }
  // The file the file box names for replay: chosen, playing, or played to
  // its end ("EOF", when the bar's Play chooses it again); empty when none.
  const std::string& replayFile() const { return replayFile_; }
  ReplayEnd replayEnd() const { return replayEnd_; }
  // The replay runs on default settings: its settings file was not found.
  bool replayOnDefaults() const { return replayOnDefaults_; }

  // 1 while a recording is open (data file 1).
  std::int16_t RecordActive() const { return recording_ ? 1 : 0; }
  // The open recording's number (each recording opened takes the next; 0
  // while none is open): a message is recorded only in the recording that
  // was open when it began.
  std::uint32_t openRecording() const { return recording_ ? recordings_ : 0; }
  // The recording open now, or the last one (empty before the first).
  const std::string& recordPath() const { return recordPath_; }
  const std::string& RecordSettingsIni() const { return recordSettingsIni_; }
  // The bus the open recording's lines come on (USB packets are recorded in
  // their wire order, serial ones high byte first), which its settings name.
  bool recordUsb() const { return recordUsb_; }

  // 1 when the last file dialog (a recording, a replay, the 1PPS log or the
  // test log) was cancelled or gave no name, until the Options menu has seen
  // it.
  std::int16_t FileDialogCancelled() const { return fileDialogCancelled_; }

  // The replay engine's working data, and the requests the replay bar leaves
  // for it: the two exchange them while a replay runs.
  std::string ReplayBuffer;            // rest of the replayed line
  std::int32_t ReplayStepDelay = 500;  // ms per replayed line
  std::int16_t ReplayPlay = 0;
  std::int16_t ReplayPause = 0;
  std::int16_t ReplayStop = 0;
  std::int16_t PpsLogging = 0;  // 1 while the 1PPS log (slot 1) is open
  // The record file's last line has items but no line end yet (a binary
  // message's line ends only when the next item that starts a line comes).
  bool recordLineOpen = false;
  // The open recording holds received data (more than its first line).
  bool recordHoldsData = false;
  RecordingHolds recordingHolds;

 private:
  friend class RunChoiceAccess;

  Running running_ = Running::Nothing;
  std::uint32_t runChanges_ = 0;
  bool replayChosen_ = false;
  std::string replayFile_;
  ReplayEnd replayEnd_ = ReplayEnd::None;
  bool replayOnDefaults_ = false;
  bool recording_ = false;
  std::uint32_t recordings_ = 0;
  std::string recordPath_;
  std::string recordSettingsIni_;
  bool recordUsb_ = false;
  std::int16_t fileDialogCancelled_ = 0;
};

}  // namespace skytally::commands
