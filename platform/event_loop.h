#pragma once
// Timers, "let pending events run", the millisecond clock and the wall clock.
//
// Everything the program does runs on one thread from timer ticks and window
// events; long routines yield with doEvents() or wait with runUntil(), and
// handlers run re-entrantly inside those yields. Two implementations: the Qt
// loop of the real program and the virtual loop that tests drive.
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace platform {

using TimerId = std::uint64_t;

// Thrown by endProgram() so that no statement after the program's "End" runs.
// Only the program's outermost frame (main, a test) catches it.
struct ProgramEnded {
  int code = 0;
};

class EventLoop {
 public:
  static constexpr std::uint32_t kForever = std::numeric_limits<std::uint32_t>::max();

  virtual ~EventLoop() = default;

  // Millisecond tick count; wraps from 4294967295 to 0.
  virtual std::uint32_t nowMs() const = 0;
  // Local wall-clock time, for dates shown and compared.
  virtual std::chrono::system_clock::time_point now() const = 0;

  // A repeating timer. A timer never fires inside its own tick (a tick that
  // comes due while the previous one is still running is skipped), and ticks
  // that fell due while a modal box was open fire once when it closes.
  virtual TimerId startTimer(std::uint32_t intervalMs, std::function<void()> tick) = 0;
  virtual void stopTimer(TimerId id) = 0;

  // Runs fn at the next yield (after the current handler returns).
  virtual void post(std::function<void()> fn) = 0;

  // Lets every pending event and due timer run once, then returns. The
  // receive paths yield before every byte or word they take, so a yield with
  // nothing to do is a counter step here; the loop looks for events only
  // when something may be due.
  void doEvents() {
    ++yieldCount_;
    if (quietYields_ != 0) {
      --quietYields_;
      return;
    }
    yieldNow();
  }
  // doEvents() calls so far (code under test yields at fixed points).
  std::uint64_t yieldCount() const { return yieldCount_; }
  // How many of the next yields are known to be counter steps: nothing runs
  // in them, so a caller may take them together with skipQuietYields(n), n at
  // most this, as n doEvents() calls would.
  std::uint32_t quietYields() const { return quietYields_; }
  void skipQuietYields(std::uint32_t n) {
    yieldCount_ += n;
    quietYields_ -= n;
  }
  // n doEvents() calls in a row.
  void doEvents(std::uint32_t n) {
    const std::uint32_t quiet = n < quietYields_ ? n : quietYields_;
    skipQuietYields(quiet);
    for (std::uint32_t i = quiet; i < n; ++i) doEvents();
  }

  // Runs events, waiting as needed, until pred() holds or timeoutMs have
  // passed on the millisecond clock. Returns pred() at the end.
  virtual bool runUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs = kForever) = 0;
  // runUntil for a predicate that a file descriptor's input makes true (a
  // serial port's bytes): a loop that sleeps in the kernel wakes when fd
  // becomes readable instead of looking every few milliseconds. fd < 0: as
  // runUntil. fd must stay open until the wait returns, whatever the
  // handlers run inside it do (a serial port's readyHandle() does).
  virtual bool runUntilReadable(int fd, const std::function<bool()>& pred, std::uint32_t timeoutMs) {
    (void)fd;
    return runUntil(pred, timeoutMs);
  }
  void runFor(std::uint32_t ms) {
    runUntil([] { return false; }, ms);
  }

  // Message boxes are modal: while one is open, timers and posted events wait.
  void beginModal();
  void endModal();
  int modalDepth() const { return modalDepth_; }

  // Input pumps: each moves what a device has received into the program's
  // own input (a port's queue) and runs no handler. They run while a modal
  // box is open, when nothing else reads, so that a device's small buffer
  // never overflows behind a box; what they took is handled in order once
  // the box has closed.
  using PumpId = std::uint64_t;
  // Inline: the USB control's library registers one without the rest of the loop.
  PumpId addInputPump(std::function<void()> pump) {
    const PumpId id = nextPump_++;
    pumps_.emplace(id, std::move(pump));
    return id;
  }
  void removeInputPump(PumpId id) { pumps_.erase(id); }

  // Ends the program at once: runs the end hooks (flush and close files),
  // then unwinds with ProgramEnded. No window's unload handler runs.
  [[noreturn]] void endProgram(int code = 0);
  void addEndHook(std::function<void()> hook) { endHooks_.push_back(std::move(hook)); }
  bool ended() const { return ended_; }

 protected:
  // Called when the first modal box opens (after one round of the pumps).
  virtual void modalBegan() {}
  // Called when the last modal box closes, so held ticks can be delivered.
  virtual void modalEnded() {}
  void runInputPumps();
  bool hasInputPumps() const { return !pumps_.empty(); }

  // One real look for events: run what is due.
  virtual void yieldNow() = 0;
  // The next n yields may pass without a look (the implementation knows
  // nothing can be due meanwhile, or bounds how often it looks); anything
  // that may make an event due calls wake().
  void quietFor(std::uint32_t n) { quietYields_ = n; }
  void wake() { quietYields_ = 0; }

 private:
  std::uint32_t quietYields_ = 0;
  std::uint64_t yieldCount_ = 0;
  int modalDepth_ = 0;
  bool ended_ = false;
  std::map<PumpId, std::function<void()>> pumps_;
  PumpId nextPump_ = 1;
  std::vector<std::function<void()>> endHooks_;
};

}  // namespace platform
