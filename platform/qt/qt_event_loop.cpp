#include "platform/qt/qt_event_loop.h"

#include <time.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/qt/guard.h"

namespace platform::qt {

namespace {
// A bounded wait re-checks its predicate at least this often even when no
// event arrives, since it may watch the clock or a device; a wait without a
// time-out (a predicate that events change) wakes far less often.
constexpr std::uint32_t kWakeMs = 2;
constexpr std::uint32_t kIdleWakeMs = 50;
// A wait that a descriptor wakes still looks this often (a predicate may also
// watch something that changes without an event).
constexpr std::uint32_t kFdWakeMs = 20;
constexpr auto kProcessEventsGap = std::chrono::milliseconds(1);
constexpr auto kLookGap = std::chrono::microseconds(100);
constexpr std::uint32_t kMaxQuietYields = 4095;
// How often the input pumps run behind a box: a serial driver's 4 KB last
// about two seconds at 19200 baud, a USB receiver offers its next report a
// poll or so after each acknowledge.
constexpr int kPumpMs = 2;

int toQtInterval(std::uint32_t ms) {
  return static_cast<int>(std::min<std::uint32_t>(ms, std::numeric_limits<int>::max()));
}
}  // namespace

QtEventLoop::QtEventLoop() : context_(std::make_unique<QObject>()) {
  pumpTimer_ = new QTimer(context_.get());
  pumpTimer_->setTimerType(Qt::PreciseTimer);
  pumpTimer_->setInterval(kPumpMs);
  QObject::connect(pumpTimer_, &QTimer::timeout, context_.get(), [this] {
    runGuarded([this] {
      if (modalDepth() > 0) runInputPumps();
    });
  });
}

// context_ owns the QTimers; pending posted events are dropped.
QtEventLoop::~QtEventLoop() = default;

std::uint32_t QtEventLoop::nowMs() const {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  const std::uint64_t ms =
      static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms) + offset_;
}

std::chrono::system_clock::time_point QtEventLoop::now() const { return std::chrono::system_clock::now(); }

TimerId QtEventLoop::startTimer(std::uint32_t intervalMs, std::function<void()> tick) {
  const TimerId id = nextId_++;
  Timer t;
  t.tick = std::move(tick);
  if (intervalMs > 0) {
    auto* qtimer = new QTimer(context_.get());
    qtimer->setTimerType(Qt::PreciseTimer);
    qtimer->setInterval(toQtInterval(intervalMs));
    QObject::connect(qtimer, &QTimer::timeout, context_.get(), [this, id] { runGuarded([&] { timerDue(id); }); });
    qtimer->start();
    t.qtimer = qtimer;
  }
  timers_.emplace(id, std::move(t));
  return id;
}

void QtEventLoop::release(QTimer* t) {
  if (t == nullptr) return;
  t->stop();
  // Possibly the sender of the signal we are inside.
  t->deleteLater();
}

void QtEventLoop::stopTimer(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end()) return;
  if (it->second.running) {
    if (it->second.qtimer != nullptr) it->second.qtimer->stop();
    it->second.stopped = true;
    return;
  }
  release(it->second.qtimer);
  timers_.erase(it);
}

std::size_t QtEventLoop::activeTimers() const {
  return static_cast<std::size_t>(
      std::count_if(timers_.begin(), timers_.end(), [](const auto& kv) { return !kv.second.stopped; }));
}

void QtEventLoop::timerDue(TimerId id) {
  auto it = timers_.find(id);
  if (it == timers_.end() || it->second.stopped) return;
  if (it->second.running) return;  // never inside its own tick: this one is skipped
  if (modalDepth() > 0) {
    it->second.held = true;
    return;
  }
  runTick(id);
}

void QtEventLoop::runTick(TimerId id) {
  auto it = timers_.find(id);
  it->second.held = false;
  it->second.running = true;
  auto tick = it->second.tick;  // the timer may be stopped inside
  struct Finish {
    QtEventLoop* self;
    TimerId id;
    ~Finish() {
      auto again = self->timers_.find(id);
      if (again == self->timers_.end()) return;
      again->second.running = false;
      if (again->second.stopped) {
        release(again->second.qtimer);
        self->timers_.erase(again);
      }
    }
  } finish{this, id};
  if (tick) tick();
}

void QtEventLoop::post(std::function<void()> fn) {
  posted_.push_back(std::move(fn));
  wake();
  schedulePass();
}

void QtEventLoop::runPosted() {
  // Only what was queued before this yield; what these handlers post waits
  // for the next one.
  std::size_t n = posted_.size();
  for (std::size_t i = 0; i < n && !posted_.empty() && modalDepth() == 0; ++i) {
    auto fn = std::move(posted_.front());
    posted_.pop_front();
    if (fn) fn();
  }
}

void QtEventLoop::schedulePass() {
  if (passScheduled_) return;
  passScheduled_ = true;
  QMetaObject::invokeMethod(
      context_.get(), [this] { runGuarded([this] { pass(); }); }, Qt::QueuedConnection);
}

void QtEventLoop::pass() {
  passScheduled_ = false;
  if (modalDepth() > 0) return;  // modalEnded() schedules the next one
  runPosted();
  // Timers whose ticks fell due under a modal box fire once, in id order.
  std::vector<TimerId> held;
  for (const auto& [id, t] : timers_) {
    if (t.held && !t.running && !t.stopped) held.push_back(id);
  }
  for (TimerId id : held) {
    if (modalDepth() > 0) break;
    auto it = timers_.find(id);
    if (it == timers_.end() || !it->second.held || it->second.running || it->second.stopped) continue;
    runTick(id);
  }
  if (!posted_.empty()) schedulePass();
}

void QtEventLoop::modalBegan() { pumpTimer_->start(); }

void QtEventLoop::modalEnded() {
  pumpTimer_->stop();
  wake();
  schedulePass();
}

void QtEventLoop::yieldNow() {
  if (modalDepth() == 0) runPosted();
  const auto now = std::chrono::steady_clock::now();
  // Dense yields look less often, sparse ones every time.
  const auto sinceLook = now - lastLook_;
  lastLook_ = now;
  if (sinceLook < kLookGap / 2) {
    yieldsBetweenLooks_ = std::min(yieldsBetweenLooks_ * 2 + 1, kMaxQuietYields);
  } else if (sinceLook > kLookGap * 2) {
    yieldsBetweenLooks_ /= 2;
  }
  if (now - lastProcess_ >= kProcessEventsGap) {
    lastProcess_ = now;
    QCoreApplication::processEvents();
  }
  if (posted_.empty()) quietFor(yieldsBetweenLooks_);
}

bool QtEventLoop::runUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs) {
  return waitUntil(pred, timeoutMs, kWakeMs);
}

bool QtEventLoop::runUntilReadable(int fd, const std::function<bool()>& pred, std::uint32_t timeoutMs) {
  if (fd < 0) return runUntil(pred, timeoutMs);
  FdWatch& watch = fdWatches_[fd];
  if (!watch.notifier) watch.notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  ++watch.users;
  struct Release {
    QtEventLoop& loop;
    int fd;
    ~Release() {
      auto it = loop.fdWatches_.find(fd);
      if (it != loop.fdWatches_.end() && --it->second.users == 0) loop.fdWatches_.erase(it);
    }
  } release{*this, fd};
  return waitUntil(pred, timeoutMs, kFdWakeMs);
}

bool QtEventLoop::waitUntil(const std::function<bool()>& pred, std::uint32_t timeoutMs, std::uint32_t wakeMs) {
  const std::uint32_t start = nowMs();
  QTimer alarm;
  alarm.setTimerType(Qt::PreciseTimer);
  alarm.setSingleShot(true);
  for (;;) {
    doEvents();
    if (pred()) return true;
    // Unsigned difference: right across the wrap of the clock.
    const std::uint32_t waited = nowMs() - start;
    std::uint32_t nap = timeoutMs == kForever ? std::max(kIdleWakeMs, wakeMs) : wakeMs;
    if (timeoutMs != kForever) {
      if (waited >= timeoutMs) return false;
      nap = std::min(nap, timeoutMs - waited);
    }
    alarm.start(toQtInterval(nap));
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    lastProcess_ = std::chrono::steady_clock::now();
  }
}

}  // namespace platform::qt
