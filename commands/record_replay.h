#pragma once
// Record and replay state shared by the receive path, the menus and the
// replay engine.
#include <cstdint>
#include <string>

namespace skytally::commands {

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
};

}  // namespace skytally::commands
