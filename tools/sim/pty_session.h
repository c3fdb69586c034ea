#pragma once
// The simulated receiver on a pseudo-terminal: the program opens the slave
// side as its serial port. Each step reads the program's bytes, moves the
// receiver on and writes what the line lets out. While no one has the slave
// open (the program opens it at Run and closes it at Stop) output is
// dropped, so nothing stale piles up for the next open, and the waits sleep
// rather than spin.
#include <chrono>
#include <csignal>
#include <iosfwd>
#include <memory>
#include <string>

#include "tools/sim/line.h"
#include "tools/sim/options.h"
#include "tools/sim/receiver.h"

namespace skytally::sim {

class PtySession {
 public:
  using Clock = std::chrono::steady_clock;

  // A session whose simulated clock reads utcNow at `now`; nullptr with a
  // message in `error` when no pseudo-terminal can be had.
  static std::unique_ptr<PtySession> open(const Options& options, Clock::time_point now, UtcTime utcNow,
                                          std::string& error);
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  const std::string& devicePath() const { return path_; }
  void step(Clock::time_point now);
  // How long the caller may wait before the next step.
  std::chrono::milliseconds idleFor(Clock::time_point now) const;
  // Waits up to d for the program's bytes; sleeps while no one listens.
  void wait(std::chrono::milliseconds d) const;

  bool peerPresent() const { return peer_; }
  const Receiver& receiver() const { return receiver_; }
  Receiver& receiver() { return receiver_; }
  const Line& line() const { return line_; }
  std::uint64_t droppedWhileClosed() const { return droppedClosed_; }

 private:
  PtySession(const Options& options, int master, std::string path, Clock::time_point now, UtcTime utcNow);
  UtcTime utcAt(Clock::time_point t) const;
  bool probePeer() const;
  void readInput();
  void writeOutput();

  int master_;
  std::string path_;
  Clock::time_point t0_, last_;
  UtcTime u0_;
  bool peer_ = false;
  Line line_;
  Receiver receiver_;
  std::uint64_t droppedClosed_ = 0;
};

// The whole program: opens the session, prints the device path (and writes
// it to the path file), runs until the time is up or *stop is set, and ends
// with a summary on err. Returns the exit status.
int runSimulator(const Options& options, std::ostream& out, std::ostream& err, const volatile std::sig_atomic_t* stop);

}  // namespace skytally::sim
