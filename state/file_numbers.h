#pragma once
// The program's data files by number: 1 the record file (the 1PPS log, which
// excludes a recording, keeps its own file), 2 the replay file, 3 the
// production test's log.
namespace skytally::commands {

inline constexpr int kRecordFile = 1;
inline constexpr int kReplayFile = 2;
inline constexpr int kTestLogFile = 3;

}  // namespace skytally::commands
