#include "platform/virtual_event_loop.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace platform {

namespace {
constexpr std::uint64_t kNever = std::numeric_limits<std::uint64_t>::max();
// Virtual time an unbounded wait may idle with nothing scheduled before it
// counts as stalled.
constexpr std::uint64_t kStallLimitMs = 10 * 60 * 1000;
// Behind a box the input pumps run this often, as the real loop's do.
constexpr std::uint64_t kPumpMs = 2;
}

VirtualEventLoop::VirtualEventLoop()
    : wall_(std::chrono::sys_days{std::chrono::year{2004} / 3 / 7} + std::chrono::hours{9}) {}

std::uint32_t VirtualEventLoop::nowMs() const {
  return static_cast<std::uint32_t>(elapsed_ + offset_);
}

std::chrono::system_clock::time_point VirtualEventLoop::now() const {
  return wall_ + std::chrono::milliseconds(elapsed_ - wallSetAt_);
}

void VirtualEventLoop::setNowMs(std::uint32_t ms) {
  offset_ = static_cast<std::uint32_t>(ms - static_cast<std::uint32_t>(elapsed_));
}

void VirtualEventLoop::setWallClock(std::chrono::system_clock::time_point t) {
  wall_ = t;
  wallSetAt_ = elapsed_;
}

TimerId VirtualEventLoop::startTimer(std::uint32_t intervalMs, std::function<void()> tick) {
  TimerId id = nextId_++;
  Timer t;
  t.interval = intervalMs;
  t.due = intervalMs == 0 ? kNever : elapsed_ + intervalMs;
  t.tick = std::move(tick);
  timersDueBound_ = std::min(timersDueBound_, t.due);
  timers_.emplace(id, std::move(t));
  wake();
  return id;
}

void VirtualEventLoop::stopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  if (it->second.running) {
    it->second.stopped = true;  // removed when its tick returns
  } else {
    timers_.erase(it);
  }
}

std::size_t VirtualEventLoop::activeTimers() const {
  return static_cast<std::size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& kv) { return !kv.second.stopped; }));
}

void VirtualEventLoop::post(std::function<void()> fn) {
  posted_.push_back(std::move(fn));
  wake();
}

void VirtualEventLoop::callAt(std::uint64_t elapsedMs, std::function<void()> fn) {
  externals_.emplace(elapsedMs, External{elapsedMs, externalSeq_++, std::move(fn)});
  wake();
}

void VirtualEventLoop::runExternalsDue() {
  while (!externals_.empty() && externals_.begin()->first <= elapsed_) {
    auto node = externals_.extract(externals_.begin());
    if (node.mapped().fn) node.mapped().fn();
  }
  // Behind a box the pumps take what the devices have received.
  if (modalDepth() != 0 && elapsed_ >= nextPumpAt_) {
    nextPumpAt_ = elapsed_ + kPumpMs;
    runInputPumps();
  }
}

void VirtualEventLoop::runPosted() {
  // Only what was queued before this yield; events posted by these handlers
  // wait for the next one.
  std::size_t n = posted_.size();
  for (std::size_t i = 0; i < n && !posted_.empty() && modalDepth() == 0; ++i) {
    auto fn = std::move(posted_.front());
    posted_.pop_front();
    if (fn) fn();
  }
}

void VirtualEventLoop::recomputeTimersDueBound() {
  timersDueBound_ = kNever;
  for (const auto& [id, t] : timers_) {
    if (!t.stopped) timersDueBound_ = std::min(timersDueBound_, t.due);
  }
}

void VirtualEventLoop::runTimersDue() {
  if (timersDueBound_ > elapsed_) return;
  // Collect first: ticks may start or stop timers.
  std::vector<std::pair<std::uint64_t, TimerId>> due;
  for (auto& [id, t] : timers_) {
    if (!t.stopped && !t.running && t.due <= elapsed_) due.emplace_back(t.due, id);
  }
  std::sort(due.begin(), due.end());
  for (auto& [when, id] : due) {
    if (modalDepth() != 0) break;
    auto it = timers_.find(id);
    if (it == timers_.end() || it->second.stopped || it->second.running || it->second.due > elapsed_) continue;
    Timer& t = it->second;
    // Next tick on the timer's own grid; ticks missed meanwhile fire once.
    while (t.due <= elapsed_) t.due += t.interval;
    t.running = true;
    auto tick = t.tick;  // the timer may be stopped and erased inside
    tick();
    auto again = timers_.find(id);
    if (again != timers_.end()) {
      again->second.running = false;
      if (again->second.stopped) timers_.erase(again);
    }
  }
  recomputeTimersDueBound();
}

void VirtualEventLoop::quietWhileIdle() {
  if (yieldStep_ == 0 && posted_.empty() && timersDueBound_ > elapsed_ &&
      (externals_.empty() || externals_.begin()->first > elapsed_)) {
    quietFor(std::numeric_limits<std::uint32_t>::max());
  }
}

void VirtualEventLoop::yieldNow() {
  if (yieldStep_ != 0) moveTo(elapsed_ + yieldStep_);
  runExternalsDue();
  if (modalDepth() == 0) {
    runPosted();
    runTimersDue();
  }
  quietWhileIdle();
}

std::uint64_t VirtualEventLoop::nextEventTime() const {
  std::uint64_t next = kNever;
  if (!externals_.empty()) next = externals_.begin()->first;
  if (modalDepth() == 0) {
    if (!posted_.empty()) return elapsed_;
    for (const auto& [id, t] : timers_) {
      if (!t.stopped && !t.running) next = std::min(next, t.due);
    }
  }
  return next;
}

std::uint64_t VirtualEventLoop::nextPumpTime() const {
  if (modalDepth() == 0 || !hasInputPumps()) return kNever;
  return std::max(nextPumpAt_, elapsed_ + 1);
}

void VirtualEventLoop::moveTo(std::uint64_t t) {
  if (t <= elapsed_) return;
  elapsed_ = t;
  wake();
}

void VirtualEventLoop::advance(std::uint32_t ms) {
  const std::uint64_t target = elapsed_ + ms;
  for (;;) {
    std::uint64_t next = std::min(nextEventTime(), nextPumpTime());
    if (next > target) break;
    moveTo(next);
    runExternalsDue();
    if (modalDepth() == 0) {
      runPosted();
      runTimersDue();
    }
  }
  moveTo(target);
  runExternalsDue();
}

bool VirtualEventLoop::runUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs) {
  stalled_ = false;
  const std::uint64_t deadline = timeoutMs == kForever ? kNever : elapsed_ + timeoutMs;
  std::uint64_t idleSince = elapsed_;
  for (;;) {
    doEvents();
    if (pred()) return true;
    if (ended()) return false;
    if (elapsed_ >= deadline) return false;
    std::uint64_t next = nextEventTime();
    if (next <= elapsed_) continue;  // something was posted meanwhile
    if (next == kNever) {
      if (deadline == kNever) {
        // Nothing scheduled: the predicate may still watch the clock, so let
        // time pass a millisecond at a time, up to a bound.
        if (elapsed_ - idleSince >= kStallLimitMs) {
          stalled_ = true;
          return false;
        }
        next = elapsed_ + 1;
      } else {
        next = deadline;
      }
    } else {
      idleSince = next;
    }
    // Behind a box the clock stops at each round of the pumps on its way.
    moveTo(std::min({next, deadline, nextPumpTime()}));
    runExternalsDue();
  }
}

}  // namespace platform
