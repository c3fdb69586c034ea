#pragma once
// What the settings stores keep besides the files themselves.
#include <map>
#include <string>
#include <utility>

namespace skytally::commands {

struct SettingsFileState {
  // Whether the user knows that a setting of one store (the settings file,
  // the per-user settings) was not saved.
  bool failureShown = false;
  // Values of the settings file that could not be written, by section and
  // key, until a write of the key succeeds: the program goes on with them
  // for the run.
  std::map<std::pair<std::string, std::string>, std::string> unsaved;
};

}  // namespace skytally::commands
