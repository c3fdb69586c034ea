#pragma once
// The program's event loop on top of Qt's: model timers are QTimers, posted
// model events run at the next yield or pass of Qt's loop, and both wait
// while a modal box is open; the input pumps run every few milliseconds
// meanwhile.
//
// Single-threaded: call it only from the thread that runs the QApplication.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>

#include "platform/event_loop.h"

class QObject;
class QSocketNotifier;
class QTimer;

namespace platform::qt {

class QtEventLoop final : public EventLoop {
 public:
  QtEventLoop();
  ~QtEventLoop() override;
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  // CLOCK_MONOTONIC in milliseconds, truncated to 32 bits (wraps).
  std::uint32_t nowMs() const override;
  std::chrono::system_clock::time_point now() const override;
  TimerId startTimer(std::uint32_t intervalMs, std::function<void()> tick) override;
  void stopTimer(TimerId id) override;
  void post(std::function<void()> fn) override;
  bool runUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs = kForever) override;
  bool runUntilReadable(int fd, const std::function<bool()>& pred, std::uint32_t timeoutMs) override;

  // Adds a constant to every nowMs() reading (tests move the clock next to
  // the wrap with it).
  void setNowMsOffset(std::uint32_t offset) { offset_ = offset; }
  std::size_t activeTimers() const;

 protected:
  void modalBegan() override;
  void modalEnded() override;
  // Runs the posted model events, then one pass of Qt's events. The pass is
  // skipped when the previous one was less than a millisecond ago: the
  // receive path yields once per byte, and a pass per byte would dominate it.
  // Reading the clock every yield would too: the yields after a look pass
  // unlooked-at, as many as take about a tenth of a millisecond at the rate
  // they came at (a posted event ends the quiet at once).
  void yieldNow() override;

 private:
  struct Timer {
    QTimer* qtimer = nullptr;  // none for interval 0: such a timer never fires
    std::function<void()> tick;
    bool running = false;
    bool stopped = false;  // stopped inside its own tick; goes when it returns
    bool held = false;     // came due while a modal box was open
  };

  void timerDue(TimerId id);
  bool waitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs, std::uint32_t wakeMs);

  // One notifier per descriptor, shared by nested waits on it (Qt wants no
  // second notifier of a kind for one descriptor).
  struct FdWatch {
    std::unique_ptr<QSocketNotifier> notifier;
    int users = 0;
  };
  std::map<int, FdWatch> fdWatches_;
  void runTick(TimerId id);
  void runPosted();
  void schedulePass();
  void pass();
  static void release(QTimer* t);

  std::unique_ptr<QObject> context_;
  // Runs the input pumps while a modal box is open.
  QTimer* pumpTimer_ = nullptr;
  std::map<TimerId, Timer> timers_;
  std::deque<std::function<void()>> posted_;
  bool passScheduled_ = false;
  TimerId nextId_ = 1;
  std::uint32_t offset_ = 0;
  std::chrono::steady_clock::time_point lastProcess_{};
  std::chrono::steady_clock::time_point lastLook_{};
  // How many yields each look lets pass without one: grows while yields come
  // densely, shrinks when they thin out.
  std::uint32_t yieldsBetweenLooks_ = 0;
};

}  // namespace platform::qt
