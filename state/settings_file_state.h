#pragma once
// What the settings stores keep besides the files themselves.
namespace skytally::commands {

// Whether the user knows that a setting of one store (the settings file, the
// per-user settings) was not saved.
struct SettingsFileState {
  bool failureShown = false;
};

}  // namespace skytally::commands
