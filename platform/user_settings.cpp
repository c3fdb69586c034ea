/*
 * Keeps one text per application, section and key, either in an INI file or in a map in memory.
 * The file store joins application and section into one section name and quotes values that INI
 * reading would alter. The memory store folds all three names to lower case to build its map key.
 * Both hand back the caller's default when the lookup finds nothing.
 */
#include "platform/user_settings.h"

#include <optional>
#include <system_error>

#include "platform/profile.h"

namespace platform {

namespace {

// Application Tally with section Ports gives Tally\Ports. Saving and reading must both build the
// name here, or a saved value is not found again.
std::string sectionName(std::string_view app, std::string_view section) {
  std::string name(app);
  name += '\\';
  name += section;
  return name;
}

// True when reading the value back from an INI line would not give it exactly.
bool needsQuotes(std::string_view v) {
  constexpr std::string_view kBlanks = " \t\r\v\f";
  if (v.empty()) return false;
  if (kBlanks.find(v.front()) != std::string_view::npos || kBlanks.find(v.back()) != std::string_view::npos) {
    return true;
  }
  // Both ends must carry the same quote character, and a lone quote is too short to be a pair, so
  // neither "abc' nor a single " is wrapped.
  return v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front();
}

// Folds only ASCII A to Z, whatever the locale; other bytes pass unchanged, so names differing in
// the case of an accented letter stay distinct.
std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string FileUserSettings::getSetting(std::string_view app, std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const {
  if (auto value = lookupProfileValue(file_, sectionName(app, section), key)) return std::move(*value);
  return std::string(defaultValue);
}

Status FileUserSettings::saveSetting(std::string_view app, std::string_view section, std::string_view key,
                                     std::string_view value) {
  if (file_.has_parent_path()) {
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);  // a failure shows in the write
  }
  // Inner quotes are not escaped, since reading takes off just the outer pair: "abc" is stored as
  // ""abc"" and comes back as "abc".
  if (needsQuotes(value)) {
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted.append("\"").append(value).append("\"");
    return writeProfileString(file_, sectionName(app, section), key, quoted);
  }
  return writeProfileString(file_, sectionName(app, section), key, value);
}

MemoryUserSettings::Name MemoryUserSettings::nameOf(std::string_view app, std::string_view section,
                                                    std::string_view key) {
  return {lower(app), lower(section), lower(key)};
}

std::string MemoryUserSettings::getSetting(std::string_view app, std::string_view section, std::string_view key,
                                           std::string_view defaultValue) const {
  const auto it = values_.find(nameOf(app, section, key));
  return it != values_.end() ? it->second : std::string(defaultValue);
}

Status MemoryUserSettings::saveSetting(std::string_view app, std::string_view section, std::string_view key,
                                       std::string_view value) {
  // Counted before the failure check, so saveCount() includes refused saves.
  ++saves_;
  if (!saveFailure_.isOk()) return saveFailure_;
  values_[nameOf(app, section, key)] = std::string(value);
  return Status::ok();
}

bool MemoryUserSettings::contains(std::string_view app, std::string_view section, std::string_view key) const {
  return values_.contains(nameOf(app, section, key));
}

}  // namespace platform
