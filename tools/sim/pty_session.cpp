#include "tools/sim/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <ostream>
#include <thread>

namespace skytally::sim {

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;

// Output waits for at least this much line time, so a busy line costs a few
// wake-ups per second, not one per byte.
constexpr milliseconds kWriteGranule{10};
constexpr milliseconds kAbsentPoll{100};

std::string errnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

bool writePathFile(const std::string& file, const std::string& path) {
  // Written beside and renamed, so a reader never sees half a path.
  const std::string tmp = file + ".tmp";
  {
    std::ofstream f(tmp, std::ios::trunc);
    f << path << '\n';
    if (!f.flush()) return false;
  }
  return std::rename(tmp.c_str(), file.c_str()) == 0;
}

}  // namespace

std::unique_ptr<PtySession> PtySession::open(const Options& options, Clock::time_point now, UtcTime utcNow,
                                             std::string& error) {
  const int m = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (m < 0) {
    error = errnoText("posix_openpt");
    return nullptr;
  }
  const auto fail = [&](const char* what) {
    error = errnoText(what);
    ::close(m);
    return nullptr;
  };
  if (::grantpt(m) != 0) return fail("grantpt");
  if (::unlockpt(m) != 0) return fail("unlockpt");
  std::array<char, 128> name{};
  if (::ptsname_r(m, name.data(), name.size()) != 0) return fail("ptsname_r");
  if (::fcntl(m, F_SETFL, ::fcntl(m, F_GETFL) | O_NONBLOCK) != 0 || ::fcntl(m, F_SETFD, FD_CLOEXEC) != 0)
    return fail("fcntl");
  // Raw from the start (set through the master, it is the slave's setting),
  // so nothing is echoed or edited before the program sets its own mode.
  termios t{};
  if (::tcgetattr(m, &t) != 0) return fail("tcgetattr");
  ::cfmakeraw(&t);
  if (::tcsetattr(m, TCSANOW, &t) != 0) return fail("tcsetattr");
  // A slave that was never opened does not show as hung up; one opened and
  // closed does, until the next open. So open and close it once.
  const int s = ::open(name.data(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (s < 0) return fail("open slave");
  ::close(s);
  return std::unique_ptr<PtySession>(new PtySession(options, m, name.data(), now, utcNow));
}

PtySession::PtySession(const Options& options, int master, std::string path, Clock::time_point now, UtcTime utcNow)
    : master_(master),
      path_(std::move(path)),
      t0_(now),
      last_(now),
      u0_(utcNow),
      line_(options.baud),
      receiver_(options, utcNow, [this](const Bytes& m) {
        if (!peer_) {
          ++droppedClosed_;
        } else {
          line_.enqueue(m);
        }
      }) {
  receiver_.onSwitch = [this](Protocol) { line_.clear(); };
}

PtySession::~PtySession() { ::close(master_); }

UtcTime PtySession::utcAt(Clock::time_point t) const { return u0_ + duration_cast<milliseconds>(t - t0_); }

bool PtySession::probePeer() const {
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, 0) < 0) return peer_;
  return (p.revents & POLLHUP) == 0;
}

void PtySession::step(Clock::time_point now) {
  const auto dt = duration_cast<Line::Duration>(now - last_);
  last_ = std::max(last_, now);
  peer_ = probePeer();
  readInput();
  line_.advance(dt);
  receiver_.advanceTo(utcAt(now));
  if (!peer_) line_.clear();
  writeOutput();
}

void PtySession::readInput() {
  std::array<std::uint8_t, 512> buf{};
  for (;;) {
    const ssize_t n = ::read(master_, buf.data(), buf.size());
    if (n <= 0) return;  // EAGAIN: nothing more; EIO: no one on the other side
    receiver_.receive(std::span(buf.data(), static_cast<std::size_t>(n)));
  }
}

void PtySession::writeOutput() {
  const auto bytes = line_.ready();
  if (bytes.empty()) return;
  const ssize_t n = ::write(master_, bytes.data(), bytes.size());
  // A full pty (the program not reading) leaves the bytes queued; the
  // queue's bound drops what comes after.
  if (n > 0) line_.consume(static_cast<std::size_t>(n));
}

std::chrono::milliseconds PtySession::idleFor(Clock::time_point now) const {
  milliseconds d = duration_cast<milliseconds>(receiver_.nextEpoch() - utcAt(now)) + milliseconds{1};
  if (!peer_) return std::clamp(d, milliseconds{1}, kAbsentPoll);
  if (line_.queued() > 0) d = std::min(d, std::max(kWriteGranule, duration_cast<milliseconds>(line_.untilNextByte())));
  return std::clamp(d, milliseconds{1}, milliseconds{1000});
}

void PtySession::wait(std::chrono::milliseconds d) const {
  pollfd p{master_, POLLIN, 0};
  const int r = ::poll(&p, 1, static_cast<int>(d.count()));
  // A hung-up master polls ready at once: sleep instead of spinning.
  if (r > 0 && (p.revents & POLLHUP)) std::this_thread::sleep_for(d);
}

int runSimulator(const Options& options, std::ostream& out, std::ostream& err, const volatile std::sig_atomic_t* stop) {
  const auto t0 = PtySession::Clock::now();
  const UtcTime u0 = options.start.value_or(std::chrono::time_point_cast<milliseconds>(std::chrono::system_clock::now()));
  std::string error;
  const auto session = PtySession::open(options, t0, u0, error);
  if (!session) {
    err << "skytally-sim: " << error << '\n';
    return 1;
  }
  out << session->devicePath() << std::endl;
  if (!options.pathFile.empty() && !writePathFile(options.pathFile, session->devicePath())) {
    err << "skytally-sim: cannot write " << options.pathFile << '\n';
    return 1;
  }
  if (options.verbose) {
    session->receiver().log = [&err](std::string_view text) { err << "skytally-sim: " << text << std::endl; };
  }
  const auto deadline = t0 + std::chrono::seconds{options.seconds};
  for (auto now = t0; !(stop && *stop) && (options.seconds == 0 || now < deadline); now = PtySession::Clock::now()) {
    session->step(now);
    auto wait = session->idleFor(now);
    if (options.seconds > 0) wait = std::min(wait, duration_cast<milliseconds>(deadline - now) + milliseconds{1});
    session->wait(wait);
  }
  const Receiver& r = session->receiver();
  const ReceiverStats& s = r.stats();
  err << "skytally-sim: " << s.epochs << " epochs, " << s.messages << " messages (" << s.damaged << " damaged), "
      << s.replies << " replies, " << s.switches << " protocol switches, " << s.commands << " commands; "
      << session->line().dropped() << " messages dropped on a full line, " << session->droppedWhileClosed()
      << " while the port was closed\n";
  return 0;
}

}  // namespace skytally::sim
