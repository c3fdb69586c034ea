#pragma once
// The event loop of tests, benchmarks and tools: a virtual millisecond clock
// that moves only when the test advances it or code waits in runUntil(), so
// timer ticks, scripted device input and posted events run deterministically.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "platform/event_loop.h"

namespace platform {

class VirtualEventLoop : public EventLoop {
 public:
  VirtualEventLoop();

  std::uint32_t nowMs() const override;
  std::chrono::system_clock::time_point now() const override;
  TimerId startTimer(std::uint32_t intervalMs, std::function<void()> tick) override;
  void stopTimer(TimerId id) override;
  void post(std::function<void()> fn) override;
  bool runUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs = kForever) override;

  // --- driving the clock ---
  // Moves the clock forward by ms, running everything that falls due on the way.
  void advance(std::uint32_t ms);
  // Sets the millisecond clock's reading without running anything.
  void setNowMs(std::uint32_t ms);
  // Sets the wall clock; it then moves with the millisecond clock.
  void setWallClock(std::chrono::system_clock::time_point t);
  // Milliseconds of virtual time that each doEvents() call lets pass (default 0).
  void setYieldStepMs(std::uint32_t ms) {
    yieldStep_ = ms;
    wake();
  }

  // Outside-world events (bytes arriving at a port, a device answering):
  // they happen at their time while the clock moves, modal box or not.
  // Behind a box the input pumps run every 2 ms of it as well.
  void callAt(std::uint64_t elapsedMs, std::function<void()> fn);
  void callAfter(std::uint32_t ms, std::function<void()> fn) { callAt(elapsed_ + ms, std::move(fn)); }

  // Milliseconds since construction (does not wrap).
  std::uint64_t elapsed() const { return elapsed_; }
  // Number of doEvents() calls so far (code under test yields at fixed points).
  std::uint64_t yields() const { return yieldCount(); }
  // True after runUntil() without a time-out idled ten virtual minutes with
  // nothing scheduled.
  bool stalled() const { return stalled_; }
  std::size_t activeTimers() const;

 protected:
  void yieldNow() override;
  void modalEnded() override { wake(); }

 private:
  struct Timer {
    std::uint32_t interval = 0;
    std::uint64_t due = 0;
    std::function<void()> tick;
    bool running = false;
    bool stopped = false;
  };
  struct External {
    std::uint64_t at;
    std::uint64_t seq;
    std::function<void()> fn;
  };

  void runExternalsDue();
  void runTimersDue();
  void runPosted();
  // Time of the next thing that could run (externals always; timers unless held).
  std::uint64_t nextEventTime() const;
  // When the input pumps run next: every 2 ms behind a box, else never.
  std::uint64_t nextPumpTime() const;
  void moveTo(std::uint64_t t);
  void recomputeTimersDueBound();
  // Lets the yields pass unlooked-at while nothing can fall due before the
  // clock moves or something is posted or scheduled.
  void quietWhileIdle();

  std::uint64_t elapsed_ = 0;
  std::uint32_t offset_ = 0;
  std::chrono::system_clock::time_point wall_;
  std::uint64_t wallSetAt_ = 0;
  std::uint32_t yieldStep_ = 0;
  bool stalled_ = false;
  TimerId nextId_ = 1;
  std::map<TimerId, Timer> timers_;
  // No timer is due before this (a lower bound).
  std::uint64_t timersDueBound_ = ~std::uint64_t{0};
  std::deque<std::function<void()>> posted_;
  std::multimap<std::uint64_t, External> externals_;
  std::uint64_t externalSeq_ = 0;
  std::uint64_t nextPumpAt_ = 0;
};

}  // namespace platform
