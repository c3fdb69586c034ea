/*
 * Opens, reads and appends to text files, refusing whatever is not a regular file. Reading starts
 * at openPlainFile(), whose descriptor readHead() uses up in one call and LineReader keeps until
 * close(). AppendFile makes its own checks, since it may have to create the file, then collects
 * text that flush() hands to the kernel. LineReader refills one buffer through fill(), and next()
 * cuts lines from it, with flags carrying a cut line or a CR over to the following call.
 */
#include "platform/data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace {

Status systemError(int error) { return Status::fail(err::kFileError, std::strerror(error)); }

}  // namespace

PlainFile openPlainFile(const std::filesystem::path& file) {
  PlainFile r;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) {
    r.error = errno;
    return r;
  }
  if (!S_ISREG(st.st_mode)) {
    r.notPlain = true;
    return r;
  }
  // O_NONBLOCK covers a name that became a FIFO since the stat: the open returns at once and the
  // fstat below refuses it.
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    r.error = errno;
    return r;
  }
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    r.notPlain = true;
    return r;
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  r.fd = fd;
  return r;
}

std::optional<std::string> readHead(const std::filesystem::path& file, std::size_t maxBytes) {
  const PlainFile opened = openPlainFile(file);
  if (opened.fd < 0) return std::nullopt;
  std::string head(maxBytes, '\0');
  std::size_t got = 0;
  // One read may return fewer bytes than asked, so reading goes on until maxBytes or the end. A
  // 10-byte file with maxBytes 16 leaves got at 10, and the resize drops the 6 padding zeros.
  while (got < maxBytes) {
    const ssize_t n = ::read(opened.fd, head.data() + got, maxBytes - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(opened.fd);
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(opened.fd);
  head.resize(got);
  return head;
}

bool sameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  // Told apart as files when either is there (one that is not is no other's).
  const bool same = std::filesystem::equivalent(a, b, ec);
  if (!ec) return same;
  const std::filesystem::path ca = std::filesystem::weakly_canonical(a, ec);
  if (ec) return false;
  const std::filesystem::path cb = std::filesystem::weakly_canonical(b, ec);
  return !ec && ca == cb;
}

// --- AppendFile ---

AppendFile::~AppendFile() { (void)close(); }

Status AppendFile::open(const std::filesystem::path& file, Start start) {
  (void)close();
  // Only a plain file (through a symbolic link, the file it names), looked at
  // before the open (which would wait for a FIFO's reader, or reach a
  // device) and again after it (the name may have changed hands).
  const Status notPlain = Status::fail(err::kFileError, "not a plain file");
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return notPlain;
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0666);
  // A FIFO without a reader gives ENXIO on this non-blocking open, and a folder gives EISDIR.
  if (fd < 0) return errno == ENXIO || errno == EISDIR ? notPlain : systemError(errno);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return notPlain;
  }
  // Emptied here and not with O_TRUNC, so nothing is cut before the descriptor has proved to be a
  // regular file.
  if (start == Start::Emptied && ::ftruncate(fd, 0) != 0) {
    const int e = errno;
    ::close(fd);
    return systemError(e);
  }
  (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fd_ = fd;
  return Status::ok();
}

void AppendFile::write(std::string_view text) {
  if (fd_ < 0) return;
  buffer_.append(text);
  if (buffer_.size() > kFlushAt) (void)flush();
}

Status AppendFile::flush() {
  if (fd_ < 0) return Status::ok();
  // Once failed_ is set, later flushes write nothing and return the same Status until close()
  // resets it.
  if (failed_.isOk()) {
    std::size_t done = 0;
    while (done < buffer_.size()) {
      const ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        failed_ = systemError(errno);
        break;
      }
      done += static_cast<std::size_t>(n);
    }
  }
  // What could not be written is gone either way; keeping it would only grow.
  buffer_.clear();
  return failed_;
}

Status AppendFile::close() {
  if (fd_ < 0) return Status::ok();
  Status st = flush();
  if (::close(fd_) != 0 && st) st = systemError(errno);
  fd_ = -1;
  failed_ = Status::ok();
  return st;
}

// --- LineReader ---

LineReader::~LineReader() { close(); }

Status LineReader::open(const std::filesystem::path& file) {
  close();
  const PlainFile opened = openPlainFile(file);
  if (opened.notPlain) return Status::fail(err::kFileError, "not a plain file");
  if (opened.fd < 0) return systemError(opened.error);
  fd_ = opened.fd;
  return Status::ok();
}

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  inTail_ = false;
  skipLf_ = false;
}

bool LineReader::fill() {
  if (eof_) return false;
  constexpr std::size_t kChunk = 64 * 1024;
  const std::size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  ssize_t n;
  do {
    n = ::read(fd_, buffer_.data() + old, kChunk);
  } while (n < 0 && errno == EINTR);
  // On an error n is -1 and counts as 0, so only the old bytes stay; eof_ then stops further
  // reads, as at a true end.
  buffer_.resize(old + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
  if (n <= 0) eof_ = true;
  return n > 0;
}

std::optional<LineReader::Line> LineReader::next() {
  if (fd_ < 0) return std::nullopt;
  Line line;
  line.tail = inTail_;
  for (;;) {
    if (pos_ == buffer_.size()) {
      buffer_.clear();
      pos_ = 0;
      if (!fill()) {
        inTail_ = false;
        if (line.text.empty()) return std::nullopt;
        return line;
      }
    }
    // A CR can be the last byte of one buffer and its LF the first of the next, so the LF is
    // dropped here, once a next byte is at hand.
    if (skipLf_) {
      skipLf_ = false;
      if (buffer_[pos_] == '\n') {
        ++pos_;
        continue;
      }
    }
    // With 65530 bytes already in line.text, room is 6: if 10 more come before the line end, 6 are
    // taken, pos_ stays short of end and the line is cut. A line of exactly kMaxLine bytes has
    // pos_ equal to end and comes back whole.
    const std::size_t room = kMaxLine - line.text.size();
    const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(pos_);
    const std::size_t end =
        static_cast<std::size_t>(std::find_if(from, buffer_.end(), [](char c) { return c == '\n' || c == '\r'; }) -
                                 buffer_.begin());
    const std::size_t take = std::min(end - pos_, room);
    line.text.append(buffer_, pos_, take);
    pos_ += take;
    if (pos_ < end) {
      // Cut at the limit; the rest of this line comes as tails.
      inTail_ = true;
      return line;
    }
    if (end < buffer_.size()) {
      skipLf_ = buffer_[end] == '\r';
      ++pos_;
      inTail_ = false;
      return line;
    }
    // The buffer ran out inside the line: read on.
  }
}

}  // namespace platform
