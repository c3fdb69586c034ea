#pragma once
// A pseudo-terminal pair for tests of the real serial port: the port under
// test opens the slave as COMn, the test plays the far end on the master.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class Pty {
 public:
  using Bytes = std::vector<std::uint8_t>;

  Pty() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    char name[128];
    if (::ptsname_r(master_, name, sizeof name) == 0) slave_ = name;
  }
  ~Pty() { closeMaster(); }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  bool ok() const { return master_ >= 0 && !slave_.empty(); }
  const std::string& slavePath() const { return slave_; }
  int masterFd() const { return master_; }
  void closeMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  void send(const Bytes& b) {
    std::size_t done = 0;
    while (done < b.size()) {
      const ssize_t w = ::write(master_, b.data() + done, b.size() - done);
      ASSERT_GT(w, 0) << "pty master write failed";
      done += static_cast<std::size_t>(w);
    }
  }

  // Up to n bytes from the line, waiting at most timeoutMs for them.
  Bytes receive(std::size_t n, int timeoutMs = 2000) {
    Bytes got;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (got.size() < n && std::chrono::steady_clock::now() < deadline) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      std::uint8_t chunk[4096];
      const ssize_t r = ::read(master_, chunk, std::min(sizeof chunk, n - got.size()));
      if (r <= 0) break;
      got.insert(got.end(), chunk, chunk + r);
    }
    return got;
  }

 private:
  int master_ = -1;
  std::string slave_;
};

// Points SKYTALLY_COM<n> at a path for the life of the object.
class ScopedComEnv {
 public:
  ScopedComEnv(int n, const std::string& path) : name_("SKYTALLY_COM" + std::to_string(n)) {
    ::setenv(name_.c_str(), path.c_str(), 1);
  }
  ~ScopedComEnv() { ::unsetenv(name_.c_str()); }
  ScopedComEnv(const ScopedComEnv&) = delete;
  ScopedComEnv& operator=(const ScopedComEnv&) = delete;

 private:
  std::string name_;
};

}  // namespace testsupport
