#include "platform/profile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iterator>
#include <system_error>

#include "platform/data_file.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBlanks = " \t\r\v\f";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view unquote(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// Control characters other than the tab (a blank) that a value may hold: a
// NUL, an escape, DEL. None could be written back.
bool isControl(char c) { return (c >= 0 && c < ' ' && c != '\t') || c == '\x7F'; }

// What a value reads as: trimmed, unquoted, its control characters left out
// as if they were not there, so that what is read can always be written again.
std::string valueText(std::string_view trimmed) {
  if (std::none_of(trimmed.begin(), trimmed.end(), isControl)) return std::string(unquote(trimmed));
  std::string kept;
  kept.reserve(trimmed.size());
  std::copy_if(trimmed.begin(), trimmed.end(), std::back_inserter(kept), [](char c) { return !isControl(c); });
  return std::string(unquote(trim(kept)));
}

enum class Kind { Blank, Comment, Section, Entry };

// One physical line: where its content sits in the file text and how long its
// line end is (2 for CRLF, 1 for LF, 0 for a last line without one).
struct Line {
  std::size_t begin = 0;
  std::size_t length = 0;
  std::size_t endLength = 0;
  Kind kind = Kind::Blank;
  std::string_view name;   // section name or key, trimmed
  std::string_view value;  // entry value, trimmed, quotes still on
};

void classify(Line& line, std::string_view content) {
  const std::string_view t = trim(content);
  if (t.empty()) {
    line.kind = Kind::Blank;
  } else if (t.front() == ';') {
    line.kind = Kind::Comment;
  } else if (t.front() == '[') {
    line.kind = Kind::Section;
    line.name = trim(t.substr(1, t.find(']') - 1));  // npos - 1 still means "to the end"
  } else {
    line.kind = Kind::Entry;
    const auto eq = t.find('=');
    line.name = trim(t.substr(0, eq));
    line.value = eq == std::string_view::npos ? std::string_view{} : trim(t.substr(eq + 1));
  }
}

// Calls fn(line) for each line of the text in turn, classified.
template <class F>
void forEachLine(std::string_view text, F&& fn) {
  std::size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    // A line ends at LF, CR LF or a lone CR (a file saved with CR line ends).
    const auto end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) {
      line.length = text.size() - pos;
      pos = text.size();
    } else {
      line.length = end - pos;
      line.endLength = text.compare(end, 2, kCrLf) == 0 ? 2 : 1;
      pos = end + line.endLength;
    }
    std::string_view content = text.substr(line.begin, line.length);
    if (first && content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
    first = false;
    classify(line, content);
    if (!fn(line)) return;
  }
}

std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  forEachLine(text, [&lines](const Line& line) {
    lines.push_back(line);
    return true;
  });
  return lines;
}

// Lines [header, end) of the first section named `section`.
struct SectionSpan {
  std::size_t header = 0;
  std::size_t end = 0;
};

std::optional<SectionSpan> findSection(const std::vector<Line>& lines, std::string_view section) {
  const std::string_view wanted = trim(section);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].kind != Kind::Section || !equalsNoCase(lines[i].name, wanted)) continue;
    std::size_t end = i + 1;
    while (end < lines.size() && lines[end].kind != Kind::Section) ++end;
    return SectionSpan{i, end};
  }
  return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<Line>& lines, SectionSpan span, std::string_view key) {
  const std::string_view wanted = trim(key);
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    if (lines[i].kind == Kind::Entry && equalsNoCase(lines[i].name, wanted)) return i;
  }
  return std::nullopt;
}

std::string errnoText(int e) { return std::strerror(e); }

// The whole file, or nullopt when it is missing, not a plain file or
// unreadable; a FIFO or a device put in its place is never waited for.
std::optional<std::string> readFile(const fs::path& file) {
  const PlainFile opened = openPlainFile(file);
  if (opened.fd < 0) return std::nullopt;
  const int fd = opened.fd;
  struct stat st {};
  if (::fstat(fd, &st) != 0) st.st_size = 0;
  std::string text;
  text.reserve(static_cast<std::size_t>(st.st_size));
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return text;
}

Status fileError(const fs::path& file, std::string_view what, int e) {
  std::string msg = file.string() + ": " + std::string(what);
  if (e != 0) msg += ": " + errnoText(e);
  return Status::fail(err::kFileError, std::move(msg));
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What a replacement must keep of the file it replaces.
struct Existing {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

// Errors that say the folder, not the file, refuses a new entry.
bool folderRefuses(int e) { return e == EACCES || e == EPERM || e == EROFS; }

// Writes `bytes` over the existing `target` itself: for a file that may be
// written in a folder that may not (no temporary file, no rename), or whose
// owner a new file could not be given. Not atomic, but the only way.
Status writeInPlace(const fs::path& target, std::string_view bytes) {
  const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fileError(target, "cannot open for writing", errno);
  auto fail = [&](std::string_view what) {
    const int e = errno;
    ::close(fd);
    return fileError(target, what, e);
  };
  if (!writeAll(fd, bytes)) return fail("write failed");
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return fail("cannot set the length");
  if (::fsync(fd) != 0) return fail("flush failed");
  if (::close(fd) != 0) return fileError(target, "close failed", errno);
  return Status::ok();
}

// Writes `bytes` to a new file beside `target`, flushes it and renames it over
// `target`. An existing file's permission bits, owner and group are kept;
// where that cannot be done (a folder that refuses new files, an owner this
// user may not give away) the file is written in place instead.
Status replaceFile(const fs::path& target, std::string_view bytes, std::optional<Existing> existing) {
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const mode_t mode = existing ? existing->mode : 0666;
  fs::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir / ("." + target.filename().string() + "." + std::to_string(::getpid()) + "-" +
                  std::to_string(stamp) + "-" + std::to_string(attempt) + ".tmp");
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && errno != EEXIST) {
      const int e = errno;
      if (existing && folderRefuses(e)) return writeInPlace(target, bytes);
      return fileError(target, "cannot create a temporary file", e);
    }
  }
  if (fd < 0) return fileError(target, "cannot create a temporary file", EEXIST);

  auto discard = [&] {
    if (fd >= 0) ::close(fd);
    fd = -1;
    ::unlink(temp.c_str());
  };
  auto fail = [&](std::string_view what) {
    const int e = errno;
    discard();
    return fileError(target, what, e);
  };
  if (existing) {
    struct stat made {};
    if (::fstat(fd, &made) != 0) return fail("cannot read the temporary file");
    if ((made.st_uid != existing->owner || made.st_gid != existing->group) &&
        ::fchown(fd, existing->owner, existing->group) != 0) {
      discard();
      return writeInPlace(target, bytes);
    }
  }
  if (!writeAll(fd, bytes)) return fail("write failed");
  // The umask may have narrowed the bits given to open().
  if (existing && ::fchmod(fd, existing->mode) != 0) return fail("cannot set permissions");
  if (::fsync(fd) != 0) return fail("flush failed");
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("close failed");
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int e = errno;
    if (existing && (folderRefuses(e) || e == EBUSY || e == EXDEV)) {
      discard();
      return writeInPlace(target, bytes);
    }
    errno = e;
    return fail("rename failed");
  }

  // Make the rename itself durable; a failure here leaves a good file anyway.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return Status::ok();
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Whether the entry can be written; a refusal names the file and the key.
Status checkNames(const fs::path& file, std::string_view section, std::string_view key, std::string_view value) {
  const std::string_view s = trim(section);
  const std::string_view k = trim(key);
  const auto refused = [&file](std::string what) {
    return Status::fail(err::kInvalidProperty, file.string() + ": " + what);
  };
  if (s.empty() || hasLineBreak(section) || s.find(']') != std::string_view::npos) {
    return refused("invalid section name \"" + std::string(section) + "\"");
  }
  if (k.empty() || hasLineBreak(key) || k.find('=') != std::string_view::npos || k.front() == '[' ||
      k.front() == ';') {
    return refused("invalid key name \"" + std::string(key) + "\"");
  }
  if (hasLineBreak(value)) return refused("the value of " + std::string(k) + " holds a line break");
  return Status::ok();
}

// The file text with the key set.
std::string withKey(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value) {
  const auto lines = splitLines(text);
  std::string out(text);
  const auto span = findSection(lines, section);
  if (!span) {
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out += kCrLf;
    out.append("[").append(trim(section)).append("]").append(kCrLf);
    out.append(trim(key)).append("=").append(value).append(kCrLf);
    return out;
  }
  if (const auto at = findKey(lines, *span, key)) {
    const Line& line = lines[*at];
    std::string replacement(line.name);
    replacement.append("=").append(value).append(kCrLf);
    out.replace(line.begin, line.length + line.endLength, replacement);
    return out;
  }
  std::size_t last = span->header;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (lines[i].kind != Kind::Blank) last = i;
  }
  const Line& after = lines[last];
  std::string insert;
  if (after.endLength == 0) insert += kCrLf;  // the file's last line had no line end
  insert.append(trim(key)).append("=").append(value).append(kCrLf);
  out.insert(after.begin + after.length + after.endLength, insert);
  return out;
}

}  // namespace

std::vector<std::optional<std::string>> lookupProfileValues(const fs::path& file,
                                                           std::span<const ProfileKey> keys) {
  std::vector<std::optional<std::string>> values(keys.size());
  const auto text = readFile(file);
  if (!text || keys.empty()) return values;
  // One pass: each key is looked for in the first section of its name only,
  // and the pass ends once every key is found or its section has gone by.
  enum class Where : unsigned char { Before, In, After };
  std::vector<Where> where(keys.size(), Where::Before);
  std::size_t open = keys.size();
  forEachLine(*text, [&](const Line& line) {
    if (line.kind == Kind::Section) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (where[i] == Where::In) {
          where[i] = Where::After;
          if (!values[i]) --open;
        } else if (where[i] == Where::Before && equalsNoCase(line.name, trim(keys[i].section))) {
          where[i] = Where::In;
        }
      }
    } else if (line.kind == Kind::Entry) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        if (where[i] != Where::In || values[i] || !equalsNoCase(line.name, trim(keys[i].key))) continue;
        values[i] = valueText(line.value);
        --open;
      }
    }
    return open != 0;
  });
  return values;
}

std::optional<std::string> lookupProfileValue(const fs::path& file, std::string_view section,
                                              std::string_view key) {
  const ProfileKey wanted{section, key};
  return std::move(lookupProfileValues(file, {&wanted, 1}).front());
}

namespace {

// What the profile read leaves in the caller's buffer.
std::string buffered(std::optional<std::string> found, std::string_view defaultValue, std::size_t bufferLength) {
  if (bufferLength == 0) return {};
  std::string value;
  if (found) {
    value = std::move(*found);
  } else {
    const auto last = defaultValue.find_last_not_of(kBlanks);
    value = last == std::string_view::npos ? std::string() : std::string(defaultValue.substr(0, last + 1));
  }
  if (value.size() > bufferLength - 1) value.resize(bufferLength - 1);
  return value;
}

}  // namespace

std::string readProfileString(const fs::path& file, std::string_view section, std::string_view key,
                              std::string_view defaultValue, std::size_t bufferLength) {
  if (bufferLength == 0) return {};
  return buffered(lookupProfileValue(file, section, key), defaultValue, bufferLength);
}

std::vector<std::string> readProfileStrings(const fs::path& file, std::span<const ProfileKey> keys,
                                            std::string_view defaultValue, std::size_t bufferLength) {
  std::vector<std::string> values;
  values.reserve(keys.size());
  for (std::optional<std::string>& found : lookupProfileValues(file, keys)) {
    values.push_back(buffered(std::move(found), defaultValue, bufferLength));
  }
  return values;
}

std::vector<ProfileEntry> readProfileSection(const fs::path& file, std::string_view section) {
  std::vector<ProfileEntry> entries;
  const auto text = readFile(file);
  if (!text) return entries;
  const auto lines = splitLines(*text);
  const auto span = findSection(lines, section);
  if (!span) return entries;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    if (lines[i].kind != Kind::Entry) continue;
    entries.push_back({std::string(lines[i].name), valueText(lines[i].value)});
  }
  return entries;
}

namespace {

// The entries set in one replacement of the file: in the text it holds, or
// (fresh) in an empty one. Every entry has passed checkNames.
Status writeEntries(const fs::path& file, std::string_view section, std::span<const ProfileValue> values,
                    bool fresh) {
  if (file.empty()) return fileError(file, "no file name", 0);

  std::error_code ec;
  fs::path target = file;
  if (fs::is_symlink(fs::symlink_status(file, ec))) {
    target = fs::canonical(file, ec);
    if (ec) return fileError(file, "link to a missing file", ec.value());
  }
  const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
  if (!fs::is_directory(dir, ec)) return fileError(file, "directory does not exist", ec.value());

  std::string text;
  std::optional<Existing> existing;
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode)) return fileError(file, "not a regular file", 0);
    if (::access(target.c_str(), W_OK) != 0) return fileError(file, "file is not writable", errno);
    if (!fresh) {
      auto old = readFile(target);
      if (!old) return fileError(file, "cannot read", errno);
      text = std::move(*old);
    }
    existing = Existing{static_cast<mode_t>(st.st_mode & 07777), st.st_uid, st.st_gid};
  } else if (errno != ENOENT) {
    return fileError(file, "cannot access", errno);
  }
  for (const ProfileValue& v : values) text = withKey(text, section, v.key, v.value);
  return replaceFile(target, text, existing);
}

// Every entry checked before anything is written: one that breaks the rules
// fails the whole write.
Status writeChecked(const fs::path& file, std::string_view section, std::span<const ProfileValue> values,
                    bool fresh) {
  for (const ProfileValue& v : values) {
    if (Status st = checkNames(file, section, v.key, v.value); !st) return st;
  }
  if (values.empty() && !fresh) return Status::ok();
  return writeEntries(file, section, values, fresh);
}

}  // namespace

Status writeProfileStrings(const fs::path& file, std::string_view section, std::span<const ProfileValue> values) {
  return writeChecked(file, section, values, false);
}

Status writeProfileFile(const fs::path& file, std::string_view section, std::span<const ProfileValue> values) {
  return writeChecked(file, section, values, true);
}

Status writeProfileString(const fs::path& file, std::string_view section, std::string_view key,
                          std::string_view value) {
  const ProfileValue entry{key, value};
  return writeProfileStrings(file, section, {&entry, 1});
}

}  // namespace platform
