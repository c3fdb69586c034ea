#pragma once
// The per-user settings store: one text value per (application, section, key),
// names compared case-insensitively. A missing value reads as the caller's
// default, returned exactly as given.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/paths.h"
#include "platform/status.h"

namespace platform {

class UserSettings {
 public:
  virtual ~UserSettings() = default;
  virtual std::string getSetting(std::string_view app, std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const = 0;
  virtual Status saveSetting(std::string_view app, std::string_view section, std::string_view key,
                             std::string_view value) = 0;
};

// Kept in an INI file, section "<app>\<section>". Values come back exactly as
// saved: a value that the INI reading rules would change (surrounding blanks,
// surrounding quotes) is written inside an extra pair of double quotes. A
// missing directory is created on the first save.
class FileUserSettings final : public UserSettings {
 public:
  explicit FileUserSettings(std::filesystem::path file) : file_(std::move(file)) {}
  explicit FileUserSettings(const Paths& paths) : file_(paths.userSettingsIni()) {}

  std::string getSetting(std::string_view app, std::string_view section, std::string_view key,
                         std::string_view defaultValue) const override;
  Status saveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

// In memory, for tests of the program. A failure set with failSaves() is
// returned by every save until cleared, and nothing is stored meanwhile.
class MemoryUserSettings final : public UserSettings {
 public:
  std::string getSetting(std::string_view app, std::string_view section, std::string_view key,
                         std::string_view defaultValue) const override;
  Status saveSetting(std::string_view app, std::string_view section, std::string_view key,
                     std::string_view value) override;

  void failSaves(Status failure) { saveFailure_ = std::move(failure); }
  bool contains(std::string_view app, std::string_view section, std::string_view key) const;
  std::size_t size() const { return values_.size(); }
  int saveCount() const { return saves_; }

 private:
  using Name = std::tuple<std::string, std::string, std::string>;  // lower-cased
  static Name nameOf(std::string_view app, std::string_view section, std::string_view key);

  std::map<Name, std::string> values_;
  Status saveFailure_;
  int saves_ = 0;
};

}  // namespace platform
