#include "platform/event_loop.h"

namespace platform {

void EventLoop::endModal() {
  if (modalDepth_ > 0 && --modalDepth_ == 0) modalEnded();
}

void EventLoop::endProgram(int code) {
  if (!ended_) {
    ended_ = true;
    auto hooks = std::move(endHooks_);
    for (auto& h : hooks) {
      if (h) h();
    }
  }
  throw ProgramEnded{code};
}

}  // namespace platform
