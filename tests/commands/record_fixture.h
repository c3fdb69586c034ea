#pragma once
// The program started from a settings file (as the live-operation tests do),
// with a folder for data files and helpers that choose a record or replay
// file through the scripted file dialog and read files back byte for byte.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "tests/ui/live_fixture.h"

namespace recordtest {

class RecordReplayTest : public livetest::LiveTest {
 protected:
  RecordReplayTest() { std::filesystem::create_directories(dataDir()); }

  std::filesystem::path dataDir() const { return dir() / "data"; }
  std::string file(const std::string& name) const { return (dataDir() / name).string(); }

  static std::string contents(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  static void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  }
  static bool exists(const std::string& path) { return std::filesystem::exists(path); }

  // Options > "Datalog to a File", the dialog answering `chosen` (nullopt: Cancel).
  void chooseRecordFile(std::optional<std::string> chosen) {
    prompts().answerFile(std::move(chosen));
    p.hooks.RecordLiveData();
  }

  // Options > "Replay a Datalog", likewise.
  void chooseReplayFile(std::optional<std::string> chosen) {
    prompts().answerFile(std::move(chosen));
    p.hooks.OpenReplayFile();
  }

  // What a record file holds after its first line (the settings path).
  static std::string afterFirstLine(const std::string& text) {
    const auto end = text.find("\r\n");
    return end == std::string::npos ? std::string() : text.substr(end + 2);
  }

  // One tick of the receive timer.
  void tick() { loop().advance(p.nav().Timer1.interval()); }
};

}  // namespace recordtest
