#include "platform/termios_serial_port.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace platform {

namespace {

// A close waits for written output at most the line time of what is left
// plus this, and never longer than the bound.
constexpr std::int64_t kDrainSlackMs = 50;
constexpr std::int64_t kDrainMaxMs = 2000;

std::string osError(const std::string& what, int errnoValue) {
  return what + ": " + std::strerror(errnoValue);
}

speed_t speedOf(int baud) {
  switch (baud) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
  }
}

}  // namespace

TermiosSerialPort::TermiosSerialPort() : ready_(::epoll_create1(EPOLL_CLOEXEC)) {}

TermiosSerialPort::~TermiosSerialPort() {
  closeFd();
  if (ready_ >= 0) ::close(ready_);
}

void TermiosSerialPort::watchDevice(bool on) {
  if (ready_ < 0 || fd_ < 0) return;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.fd = fd_;
  (void)::epoll_ctl(ready_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, fd_, &ev);
}

std::string TermiosSerialPort::devicePathFor(int number) {
  const std::string var = "SKYTALLY_COM" + std::to_string(number);
  if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') return v;
  return "/dev/ttyS" + std::to_string(number - 1);
}

Status TermiosSerialPort::setCommPort(int number) {
  if (!isValidCommPort(number)) return Status::fail(err::kInvalidPortNumber, "invalid port number");
  if (portOpen()) return Status::fail(err::kPortAlreadyOpen, "port already open");
  port_ = number;
  return Status::ok();
}

Status TermiosSerialPort::setSettings(std::string_view settings) {
  const auto parsed = parseSerialSettings(settings);
  if (!parsed) return Status::fail(err::kInvalidProperty, "invalid settings text \"" + std::string(settings) + "\"");
  if (portOpen() && !lost_) {
    if (Status st = applySettings(*parsed); !st) {
      // The device refused part of it: put the old line settings back.
      if (const auto old = parseSerialSettings(settingsText_)) (void)applySettings(*old);
      return Status::fail(err::kInvalidProperty, st.message);
    }
  }
  settingsText_ = std::string(settings);
  return Status::ok();
}

Status TermiosSerialPort::setInputMode(InputMode mode) {
  mode_ = mode;
  return Status::ok();
}

void TermiosSerialPort::configureLine(termios& t, const SerialSettings& s) {
  ::cfmakeraw(&t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXOFF | IXANY);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD | (s.dataBits == 7 ? CS7 : CS8);
  if (s.parity == 'e') t.c_cflag |= PARENB;
  if (s.parity == 'o') t.c_cflag |= PARENB | PARODD;
  if (s.stopBits == 2) t.c_cflag |= CSTOPB;
  // With O_NONBLOCK, VMIN 1 makes "nothing waiting" EAGAIN and keeps a read
  // of 0 for a hung-up line.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  const speed_t speed = speedOf(s.baud);
  ::cfsetispeed(&t, speed);
  ::cfsetospeed(&t, speed);
}

Status TermiosSerialPort::applySettings(const SerialSettings& s) {
  struct termios t {};
  if (::tcgetattr(fd_, &t) != 0) return Status::fail(err::kDeviceUnavailable, osError(path_, errno));
  configureLine(t, s);
  if (::tcsetattr(fd_, TCSANOW, &t) != 0) return Status::fail(err::kDeviceUnavailable, osError(path_, errno));

  // tcsetattr succeeds when any part took. A speed the driver cannot make is
  // the refusal that matters; drivers adjust framing bits they lack on their
  // own (a pty always reports 8 bits, no parity).
  struct termios now {};
  if (::tcgetattr(fd_, &now) != 0) return Status::fail(err::kDeviceUnavailable, osError(path_, errno));
  if (::cfgetospeed(&now) != ::cfgetospeed(&t)) {
    return Status::fail(err::kDeviceUnavailable, path_ + ": the device does not take " + std::to_string(s.baud) + " baud");
  }
  return Status::ok();
}

Status TermiosSerialPort::setPortOpen(bool open) {
  if (!open) {
    closeFd();
    return Status::ok();
  }
  if (portOpen()) return Status::fail(err::kPortAlreadyOpen, "port already open");

  const std::string path = devicePathFor(port_);
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::fail(err::kDeviceUnavailable, osError(path, errno));
  if (!::isatty(fd)) {
    ::close(fd);
    return Status::fail(err::kDeviceUnavailable, path + ": not a terminal device");
  }
  // TIOCEXCL keeps other users out but not root; the lock covers every opener
  // that asks for it, this program included.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno;
    ::close(fd);
    return Status::fail(err::kDeviceUnavailable,
                        e == EWOULDBLOCK ? path + ": in use by another program" : osError(path, e));
  }
  (void)::ioctl(fd, TIOCEXCL);

  fd_ = fd;
  path_ = path;
  saved_ = std::make_unique<struct termios>();
  if (::tcgetattr(fd_, saved_.get()) != 0) saved_.reset();
  const auto settings = parseSerialSettings(settingsText_);
  if (Status st = settings ? applySettings(*settings) : Status::fail(err::kDeviceUnavailable, "bad settings");
      !st) {
    closeFd();
    return st;
  }
  // Start from an empty line, as a freshly opened port does.
  ::tcflush(fd_, TCIOFLUSH);

  lost_ = false;
  event_ = comm_event::kNone;
  buf_.clear();
  noteOpenChange();
  watchDevice(true);
  struct serial_icounter_struct ic {};
  haveCounters_ = ::ioctl(fd_, TIOCGICOUNT, &ic) == 0;
  if (haveCounters_) {
    frame_ = ic.frame;
    overrun_ = ic.overrun;
    parity_ = ic.parity;
    brk_ = ic.brk;
    bufOverrun_ = ic.buf_overrun;
  }
  return Status::ok();
}

std::optional<int> TermiosSerialPort::outputQueued() const {
  int pending = 0;
  if (::ioctl(fd_, TIOCOUTQ, &pending) != 0) return std::nullopt;
  return pending;
}

bool TermiosSerialPort::outputPending() const {
  // Unknown counts as pending, so that it is dropped rather than waited for.
  const auto queued = outputQueued();
  return !queued || *queued > 0;
}

void TermiosSerialPort::drainOutput() {
  if (lost_) return;
  const auto queued = outputQueued();
  if (!queued || *queued <= 0) return;
  const auto lineMs = static_cast<std::int64_t>(*queued) * charTimeMs() + kDrainSlackMs;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(lineMs, kDrainMaxMs));
  // Asked again only after a pause: it was just asked.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  } while (outputPending() && std::chrono::steady_clock::now() < deadline);
}

void TermiosSerialPort::closeFd() {
  if (fd_ < 0) return;
  // What was written still goes out: a command sent just before the port is
  // closed (a protocol switch before a restart of reception) must reach the
  // receiver. Output the line has not moved in its time, and unread input,
  // are dropped so that close() has nothing to wait for.
  drainOutput();
  ::tcflush(fd_, lost_ || outputPending() ? TCIOFLUSH : TCIFLUSH);
  if (saved_) ::tcsetattr(fd_, TCSANOW, saved_.get());
  (void)::ioctl(fd_, TIOCNXCL);
  if (!lost_) watchDevice(false);
  ::close(fd_);
  fd_ = -1;
  noteOpenChange();
  path_.clear();
  saved_.reset();
  buf_.clear();
  overflow_ = 0;
  lost_ = false;
  event_ = comm_event::kNone;
  haveCounters_ = false;
}

void TermiosSerialPort::markLost() {
  if (!lost_) watchDevice(false);
  lost_ = true;
  event_ = comm_event::kDeviceLost;
}

void TermiosSerialPort::refresh() {
  if (fd_ < 0 || lost_) return;

  if (haveCounters_) {
    struct serial_icounter_struct ic {};
    if (::ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
      if (ic.brk != brk_) event_ = comm_event::kBreak;
      if (ic.frame != frame_) event_ = comm_event::kFrame;
      if (ic.parity != parity_) event_ = comm_event::kRxParity;
      if (ic.overrun != overrun_) event_ = comm_event::kOverrun;
      if (ic.buf_overrun != bufOverrun_) event_ = comm_event::kRxOver;
      frame_ = ic.frame;
      overrun_ = ic.overrun;
      parity_ = ic.parity;
      brk_ = ic.brk;
      bufOverrun_ = ic.buf_overrun;
    }
  }

  bool arrived = false;
  std::uint8_t chunk[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n > 0) {
      // What does not fit is lost either way: here it is at least counted.
      // Bytes given back may have taken the input past the bound.
      const std::size_t room = buf_.size() < inputBound_ ? inputBound_ - buf_.size() : 0;
      const std::size_t kept = std::min(static_cast<std::size_t>(n), room);
      buf_.append(chunk, kept);
      // Counted, not made an event: the reads must go on to empty the queue.
      overflow_ += static_cast<std::size_t>(n) - kept;
      arrived = arrived || kept > 0;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // 0 is a hung-up line; EIO a pty whose other side closed or a device
    // that went away. Either way nothing more will come.
    markLost();
    break;
  }
  // Bytes that came in the same pass as a line error count as later.
  if (arrived && !lost_) event_ = comm_event::kReceive;
}

std::size_t TermiosSerialPort::takeOverflowCount() { return std::exchange(overflow_, 0); }

Result<int> TermiosSerialPort::inBufferCount() {
  if (!portOpen()) return Status::fail(err::kPortNotOpen, "port not open");
  refresh();
  std::size_t count = buf_.size();
  int inKernel = 0;
  if (!lost_ && ::ioctl(fd_, FIONREAD, &inKernel) == 0 && inKernel > 0) count += static_cast<std::size_t>(inKernel);
  return static_cast<int>(std::min<std::size_t>(count, static_cast<std::size_t>(std::numeric_limits<int>::max())));
}

Status TermiosSerialPort::clearInput() {
  if (!portOpen()) return Status::fail(err::kPortNotOpen, "port not open");
  buf_.clear();
  if (!lost_) ::tcflush(fd_, TCIFLUSH);
  return Status::ok();
}

std::optional<std::uint8_t> TermiosSerialPort::readByte() {
  if (!portOpen()) return std::nullopt;
  if (buf_.empty()) refresh();
  if (buf_.empty()) return std::nullopt;
  return buf_.pop();
}

void TermiosSerialPort::putBack(std::span<const std::uint8_t> bytes) {
  if (portOpen()) buf_.prepend(bytes);
}

Status TermiosSerialPort::output(std::span<const std::uint8_t> bytes) {
  if (!portOpen()) return Status::fail(err::kPortNotOpen, "port not open");
  if (lost_) return Status::fail(err::kDeviceUnavailable, path_ + ": the device is gone");
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (w > 0) {
      done += static_cast<std::size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The device's buffer is full: wait, boundedly, for it to take more.
      struct pollfd p {fd_, POLLOUT, 0};
      const int r = ::poll(&p, 1, writeStallMs_);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Status::fail(err::kDeviceUnavailable, osError(path_, errno));
      if (r == 0) {
        return Status::fail(err::kDeviceUnavailable, path_ + ": write stalled after " + std::to_string(done) + " of " +
                                                         std::to_string(bytes.size()) + " bytes");
      }
      if (r > 0 && (p.revents & POLLOUT) == 0) {
        markLost();
        return Status::fail(err::kDeviceUnavailable, path_ + ": the device is gone after " + std::to_string(done) +
                                                         " of " + std::to_string(bytes.size()) + " bytes");
      }
      continue;
    }
    const int e = w < 0 ? errno : EIO;
    if (e == EIO || e == ENXIO || e == ENODEV) markLost();
    return Status::fail(err::kDeviceUnavailable, osError(path_, e) + " after " + std::to_string(done) + " of " +
                                                     std::to_string(bytes.size()) + " bytes");
  }
  return Status::ok();
}

int TermiosSerialPort::commEvent() {
  if (!portOpen()) return comm_event::kNone;
  refresh();
  return event_;
}

}  // namespace platform
