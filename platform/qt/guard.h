#pragma once
// Every call from Qt into model code (timer ticks, posted events, user
// actions) goes through runGuarded(). The program's End unwinds as
// ProgramEnded; it must never cross a Qt frame, so it ends the process right
// here. The end hooks already ran inside endProgram().
#include <exception>
#include <utility>

#include "platform/event_loop.h"

namespace platform::qt {

[[noreturn]] void endProcess(int code);
[[noreturn]] void abortOnEscapedException(const char* what);

template <class F>
void runGuarded(F&& fn) noexcept {
  try {
    std::forward<F>(fn)();
  } catch (const ProgramEnded& e) {
    endProcess(e.code);
  } catch (const std::exception& e) {
    abortOnEscapedException(e.what());
  } catch (...) {
    abortOnEscapedException("unknown exception");
  }
}

}  // namespace platform::qt
