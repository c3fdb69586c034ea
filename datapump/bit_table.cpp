/*
 * Turns the text of a bit-definition file into a table of named register masks. loadBitTableFile
 * wraps the opened file in a stream buffer, so readBitTable can parse it like any istream: the
 * bytes are cut into bounded lines, each ignored, counted as skipped or turned into an entry. A
 * failed read looks like the end of input to the parser, so the loader then asks the buffer for an
 * error and drops the partial table.
 */
#include "datapump/bit_table.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <streambuf>
#include <string_view>

#include "platform/data_file.h"

namespace datapump {

namespace {

constexpr std::size_t kGrowth = 100;

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

std::string_view nextToken(std::string_view& line) {
  while (!line.empty() && separator(line.front())) line.remove_prefix(1);
  std::size_t n = 0;
  while (n < line.size() && !separator(line[n])) ++n;
  const std::string_view token = line.substr(0, n);
  line.remove_prefix(n);
  return token;
}

std::optional<std::uint32_t> hex(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::optional<BitEntry> parse(std::string_view line) {
  const std::string_view name = nextToken(line);
  const std::string_view code = nextToken(line);
  // The layout is fixed by position: in 0x00000012FFFFFFFE, characters 6 to 9 from zero are 0012
  // and 10 to 17 are FFFFFFFE, which gives register 0x12 and stored mask 0x1. The first six
  // characters and whatever follows the eighteenth are not checked.
  if (name.empty() || code.size() < 18) return std::nullopt;
  const auto reg = hex(code.substr(6, 4));
  const auto mask = hex(code.substr(10, 8));
  if (!reg || !mask) return std::nullopt;
  BitEntry e;
  const std::size_t n = std::min(name.size(), kBitNameMax);
  std::memcpy(e.name, name.data(), n);
  e.reg = static_cast<std::uint16_t>(*reg);
  e.mask = ~*mask;
  return e;
}

// One line of the file, of which at most kBitLineMax + 1 characters are kept
// (enough to tell that it is too long); the CR of a CR LF end is not part of it.
struct Line {
  std::string text;
  bool longer = false;  // characters past the kept ones were read over
  bool blank = true;    // separators only, the whole line through
};

void take(Line& line, char c) {
  // Keeping an 80th character lets the size alone show a line that is one too long; longer is set
  // from the 81st on.
  if (line.text.size() <= kBitLineMax) {
    line.text.push_back(c);
  } else {
    line.longer = true;
  }
  if (!separator(c)) line.blank = false;
}

// The next line, or false at the end of the bytes.
bool nextLine(std::streambuf& bytes, Line& line) {
  line = Line{};
  using Traits = std::streambuf::traits_type;
  Traits::int_type c = bytes.sbumpc();
  if (Traits::eq_int_type(c, Traits::eof())) return false;
  bool cr = false;  // a CR held back: it ends the line if LF follows
  for (; !Traits::eq_int_type(c, Traits::eof()) && Traits::to_char_type(c) != '\n'; c = bytes.sbumpc()) {
    // Another character before the LF releases the held CR, so CR CR LF leaves one CR in the text;
    // a CR that is the last byte of the input is dropped too.
    if (cr) take(line, '\r');
    cr = Traits::to_char_type(c) == '\r';
    if (!cr) take(line, Traits::to_char_type(c));
  }
  return true;
}

// A file's bytes as they are read, noting a failed read.
class FileBytes final : public std::streambuf {
 public:
  explicit FileBytes(int fd) : fd_(fd) {}
  int error() const { return error_; }

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    ssize_t n = 0;
    do {
      n = ::read(fd_, buf_, sizeof buf_);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_ = errno;
    if (n <= 0) return traits_type::eof();
    setg(buf_, buf_, buf_ + n);
    return traits_type::to_int_type(*gptr());
  }

 private:
  int fd_;
  int error_ = 0;
  char buf_[4096];
};

}  // namespace

BitTableLoad loadBitTableFile(const char* path) {
  BitTableLoad load;
  constexpr const char* kOpening = "Error opening bit definition file";
  const platform::PlainFile opened = platform::openPlainFile(path);
  if (opened.fd < 0) {
    load.failure = std::string(kOpening) + ": " + (opened.notPlain ? "not a plain file" : std::strerror(opened.error));
    return load;
  }
  const int fd = opened.fd;
  FileBytes bytes(fd);
  std::istream in(&bytes);
  load = readBitTable(in);
  ::close(fd);
  // The buffer saved errno when the read failed, so the close above cannot disturb it.
  if (bytes.error() != 0) {
    load = BitTableLoad{};
    load.failure = std::string("Error reading bit definition file: ") + std::strerror(bytes.error());
  }
  return load;
}

BitTableLoad readBitTable(std::istream& in) {
  BitTableLoad load;
  std::streambuf* bytes = in.rdbuf();
  if (bytes == nullptr) return load;
  load.entries.reserve(kGrowth);
  Line raw;
  while (nextLine(*bytes, raw)) {
    const std::string& line = raw.text;
    // Tested before the length, so an overlong comment is not counted as skipped.
    if (line.starts_with("//")) continue;
    if (raw.blank) continue;
    std::optional<BitEntry> entry;
    // A NUL is refused because names are later compared as C strings, which would end there.
    if (!raw.longer && line.size() <= kBitLineMax && line.find('\0') == std::string::npos) entry = parse(line);
    if (!entry) {
      ++load.skipped;
      continue;
    }
    // Tested before the push, so exactly 0xFFFF entries still load and the highest index is
    // 0xFFFE, which leaves 0xFFFF free.
    if (load.entries.size() == kBitTableMax) {
      load.tooMany = true;
      load.entries.clear();
      return load;
    }
    if (load.entries.size() == load.entries.capacity()) load.entries.reserve(load.entries.capacity() + kGrowth);
    load.entries.push_back(*entry);
  }
  return load;
}

}  // namespace datapump
