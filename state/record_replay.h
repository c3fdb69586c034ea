#pragma once
// Record and replay state shared by the receive path, the menus and the
// replay engine.
#include <cstdint>
#include <string>

namespace skytally::commands {

// Why a running replay is to end before its file does (besides the replay
// bar's Stop, which is ReplayStop).
enum class ReplayEnd {
  None,
  RunItem,    // File > Stop: the replay ends and nothing stays chosen
  NewChoice,  // another file was chosen to record or replay: it owns the file box now
};

struct RecordReplayState {
  std::int16_t RecordActive = 0;      // 1 while the record file (slot 1) is open
  std::int16_t ReplayMode = 0;        // 0 live, 1 file chosen, 2 replaying
  std::string ReplayBuffer;           // rest of the replayed line
  std::int32_t ReplayStepDelay = 500; // ms per replayed line
  std::int16_t ReplayPlay = 0;
  std::int16_t ReplayPause = 0;
  std::int16_t ReplayStop = 0;
  std::int16_t FileDialogCancelled = 0;
  std::int16_t PpsLogging = 0;        // 1 while the 1PPS log (slot 1) is open

  // The recording (its file and its own settings file), and whether its
  // settings have been written yet (once per recording: when a run starts,
  // else when it ends).
  std::string recordPath;
  std::string RecordSettingsIni;
  bool recordSettingsSaved = false;

  // The replay engine runs (waits for Play or plays) while this is set; the
  // readers then take their items from ReplayBuffer whatever ReplayMode says.
  bool replayActive = false;
  ReplayEnd replayEnd = ReplayEnd::None;
  // The replay runs on default settings: its settings file was not found.
  bool replayOnDefaults = false;
};

}  // namespace skytally::commands
