#pragma once
// INI profile files with the Windows profile-function semantics the program
// relies on.
//
// Reading
//   - A line "[name]" opens a section (text after the first ']' is ignored);
//     "key=value" is an entry, split at the first '='; a non-blank line without
//     '=' is a key with an empty value; lines whose first non-blank character
//     is ';' are comments. Entries before the first section belong to none.
//   - Section and key names are trimmed and compared ASCII case-insensitively.
//     The first matching section and, in it, the first matching key win.
//   - Values are trimmed of surrounding blanks (space, tab, CR, VT, FF); a
//     value of two or more characters enclosed in the same quote character
//     (" or ') then loses those two quotes, as the documented API does.
//   - A value reads without the control characters it holds (all but the
//     tab: a NUL, an escape, DEL), as if they were not there, so that every
//     value read can be written again.
//   - Lines may end in CRLF, LF or a lone CR, mixed too; a UTF-8 byte-order
//     mark is skipped.
//   - All lengths count bytes, as the ANSI profile functions do.
//
// Writing
//   - Creates the file when its directory exists; fails with err::kFileError
//     and touches nothing when the directory is missing or the file is
//     read-only. A symbolic link is written through to its target.
//   - An existing key's line is replaced in place ("key=value", the key spelled
//     as in the file); a new key goes after the last non-blank line of its
//     section; a new section goes at the end of the file, with no blank line
//     before it. Every other byte of the file stays as it was.
//   - Lines written end in CRLF; the value is written exactly as given.
//   - The new file is written beside the old one and renamed over it, so a
//     crash leaves either the old or the new file, never half of one; it
//     keeps the old file's permission bits, owner and group. Where that
//     cannot be done (a read-only folder holding a writable file, an owner
//     this user may not give a new file) the file is rewritten in place.
//   - A FIFO, device or other non-regular file in the file's place reads as
//     a missing file (it is never opened for reading) and is not written.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"

namespace platform {

// The value of `key` in `section`, or the default, cut to bufferLength - 1
// bytes (the terminating zero of the caller's buffer takes the last place; a
// length of 0 gives the empty text). As on Windows, trailing blanks of the
// default are dropped.
std::string readProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view defaultValue,
                              std::size_t bufferLength);

// The whole value (trimmed and unquoted as above), or nullopt when the file,
// section or key is missing or the file cannot be read.
std::optional<std::string> lookupProfileValue(const std::filesystem::path& file,
                                              std::string_view section, std::string_view key);

struct ProfileKey {
  std::string_view section;
  std::string_view key;
};

// Several keys from one read of the file: for each, in the order given, what
// lookupProfileValue gives, or what readProfileString leaves in its buffer.
// A large file is read once however many keys are asked for.
std::vector<std::optional<std::string>> lookupProfileValues(const std::filesystem::path& file,
                                                           std::span<const ProfileKey> keys);
std::vector<std::string> readProfileStrings(const std::filesystem::path& file, std::span<const ProfileKey> keys,
                                            std::string_view defaultValue, std::size_t bufferLength);

struct ProfileEntry {
  std::string key;    // trimmed, as spelled in the file
  std::string value;  // trimmed and unquoted
  bool operator==(const ProfileEntry&) const = default;
};

// Every entry of the first matching section in file order (duplicates kept);
// empty when the file or section is missing.
std::vector<ProfileEntry> readProfileSection(const std::filesystem::path& file,
                                             std::string_view section);

// Sets `key` in `section` to `value`. Names must be non-empty after trimming
// and hold no line break; a section name no ']', a key no '=' and no leading
// '[' or ';'; the value no line break. Breaking these fails with
// err::kInvalidProperty, a message that names the file and the key, and
// writes nothing.
Status writeProfileString(const std::filesystem::path& file, std::string_view section,
                          std::string_view key, std::string_view value);

struct ProfileValue {
  std::string_view key;
  std::string_view value;
};

// Sets each key in `section`, in the order given, to the bytes that as many
// writeProfileString calls would leave, with one replacement of the file.
// Every entry is checked first: one that breaks the rules above fails the
// whole write (the first in entry order names itself) and nothing is written.
Status writeProfileStrings(const std::filesystem::path& file, std::string_view section,
                           std::span<const ProfileValue> values);

// The same into a file of its own: what it held before is replaced whole by
// the section with these keys (through a symbolic link, the file it names).
Status writeProfileFile(const std::filesystem::path& file, std::string_view section,
                        std::span<const ProfileValue> values);

}  // namespace platform
