/*
 * Counts nested modal boxes, so only the outermost triggers the notifications, and ends the
 * program by exception.
 */
#include "platform/event_loop.h"

namespace platform {

void EventLoop::beginModal() {
  if (modalDepth_++ != 0) return;
  runInputPumps();
  modalBegan();
}

void EventLoop::runInputPumps() {
  for (auto& [id, pump] : pumps_) {
    if (pump) pump();
  }
}

void EventLoop::endModal() {
  if (modalDepth_ > 0 && --modalDepth_ == 0) modalEnded();
}

void EventLoop::endProgram(int code) {
  if (!ended_) {
    ended_ = true;
    // With ended_ already set, a hook that calls endProgram() again cannot run the hooks twice.
    auto hooks = std::move(endHooks_);
    for (auto& h : hooks) {
      if (h) h();
    }
  }
  throw ProgramEnded{code};
}

}  // namespace platform
