#pragma once
// Where the program's fixed files live. They share one directory:
//   $SKYTALLY_HOME, else $XDG_CONFIG_HOME/skytally, else $HOME/.config/skytally
// (empty or, for XDG_CONFIG_HOME, relative values count as unset, as the XDG
// rules ask; with no HOME the password database gives the home directory).
// A relative folder is made absolute from the working folder when it is read.
#include <filesystem>
#include <functional>

#include "platform/status.h"

namespace platform {

class Paths {
 public:
  // Returns the value of an environment variable or nullptr.
  using EnvLookup = std::function<const char*(const char*)>;

  explicit Paths(std::filesystem::path configDir) : dir_(std::move(configDir)) {}

  // From the process environment, or from `env` in tests.
  static Paths fromEnvironment();
  static Paths fromEnvironment(const EnvLookup& env);

  const std::filesystem::path& configDir() const { return dir_; }
  std::filesystem::path settingsIni() const { return dir_ / "tallysky.ini"; }
  std::filesystem::path userSettingsIni() const { return dir_ / "usersettings.ini"; }

  // Creates the directory with its parents; fine when it exists already.
  Status ensureConfigDir() const;

  bool operator==(const Paths&) const = default;

 private:
  std::filesystem::path dir_;
};

}  // namespace platform
