#pragma once
// The simulated counter/timer board library (tests/support/sim_counter) as
// the tests script it: bound by the same path the program binds, so both
// reach one board.
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/lazy_lib.h"

namespace testsupport {

class SimCounter {
  platform::LazyLib lib_;

  template <class Fn, class... Args>
  auto call(const char* name, Args... args) {
    auto fn = lib_.function<Fn>(name);
    if (!fn) throw std::runtime_error("simulated counter: " + fn.status().message);
    return (*fn)(args...);
  }

 public:
  // The built library's path.
  static const char* path() { return SKYTALLY_SIM_COUNTER; }

  // A fresh board: nothing scripted, no error, no calls.
  SimCounter() : lib_(path()) { reset(); }

  void reset() { call<void()>("simcounter_reset"); }
  // What the next KVT_CTR_ready calls answer (then 1).
  void ready(std::initializer_list<std::int16_t> answers) {
    const std::vector<std::int16_t> v(answers);
    call<void(const std::int16_t*, int)>("simcounter_ready", v.data(), static_cast<int>(v.size()));
  }
  // The next read measures `seconds`, or fails with `error`.
  void reading(double seconds, std::int16_t error = 0) {
    call<void(double, std::int16_t)>("simcounter_reading", seconds, error);
  }
  // The error of the board's opening, and the board's own error.
  void openError(std::int16_t code) { call<void(std::int16_t)>("simcounter_open_error", code); }
  // The setting of that name ("osc", "trig", ...) fails with code.
  void settingError(const char* name, std::int16_t code) {
    call<void(const char*, std::int16_t)>("simcounter_setting_error", name, code);
  }
  void boardError(std::int16_t code) { call<void(std::int16_t)>("simcounter_board_error", code); }
  // The calls the program made, space-separated.
  std::string journal() {
    char text[4096];
    call<int(char*, int)>("simcounter_journal", text, static_cast<int>(sizeof text));
    return text;
  }
};

}  // namespace testsupport
