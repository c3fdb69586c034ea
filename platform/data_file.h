#pragma once
// The program's data files: text files it appends to (a recording, a log)
// and text files it reads line by line (a replay). Errors come back as a
// Status with err::kFileError and the system's reason in the message.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

// A plain file opened for reading, without ever waiting: what the path is is
// checked before it is opened (the open of a FIFO waits for a writer, a
// device such as /dev/zero never ends, a folder has no lines), the open does
// not block, and what was opened is checked again (the name may have changed
// hands). The caller closes fd.
struct PlainFile {
  int fd = -1;            // open for (blocking) reads, or -1
  bool notPlain = false;  // a pipe, a device or a folder: not opened
  int error = 0;          // otherwise the system's reason it could not be opened
};
PlainFile openPlainFile(const std::filesystem::path& file);

// The first bytes of a plain file, at most maxBytes, read without waiting;
// nullopt when it is not a plain file or cannot be read.
std::optional<std::string> readHead(const std::filesystem::path& file, std::size_t maxBytes);

// Whether two names are one file: by device and inode when either is there
// (a hard link is the file it links), else by the names once symbolic links
// and ".." are followed (two names of a file about to be made).
bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b);

// A file opened for appending (created when missing). Writes collect in
// memory and reach the file at flush(), at close() and whenever more than
// kFlushAt bytes wait; the first failure sticks and is reported by the next
// flush() or close().
class AppendFile {
 public:
  static constexpr std::size_t kFlushAt = 64 * 1024;

  AppendFile() = default;
  ~AppendFile();
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;

  // Where the writes go: after what the file holds, or into it emptied.
  // Either way only a plain file is opened (through a symbolic link, the file
  // it names), without waiting: a pipe, a device, a socket or a folder is
  // refused untouched ("not a plain file").
  enum class Start { AtTheEnd, Emptied };
  Status open(const std::filesystem::path& file, Start start = Start::AtTheEnd);
  bool isOpen() const { return fd_ >= 0; }
  void write(std::string_view text);
  std::size_t pending() const { return buffer_.size(); }
  Status flush();
  // Flushes and closes; closing a file that is not open is no error.
  Status close();

 private:
  int fd_ = -1;
  std::string buffer_;
  Status failed_;
};

// A text file read line by line. A line ends at LF, CR LF or a lone CR; the
// end of the file ends the last line even without a line end; bytes are
// taken as they are (NUL included). A line longer than kMaxLine comes back
// cut at kMaxLine bytes, and the rest of it in pieces marked `tail`, at most
// kMaxLine bytes a call, so no single call reads without bound.
class LineReader {
 public:
  static constexpr std::size_t kMaxLine = 64 * 1024;

  struct Line {
    std::string text;
    bool tail = false;  // a further piece of a line cut at kMaxLine
  };

  LineReader() = default;
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // Only a plain file opens: a pipe, a device or a folder is refused at once.
  Status open(const std::filesystem::path& file);
  bool isOpen() const { return fd_ >= 0; }
  // The next line, or nullopt at the end of the file (or on a read error).
  std::optional<Line> next();
  void close();

 private:
  // Reads more into buffer_; false at the end of the file or on an error.
  bool fill();

  int fd_ = -1;
  std::string buffer_;
  std::size_t pos_ = 0;
  bool eof_ = false;
  bool inTail_ = false;   // the current line was cut; its rest follows
  bool skipLf_ = false;   // the last line ended at CR; an LF next belongs to it
};

}  // namespace platform
