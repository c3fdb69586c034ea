#pragma once
// Settings mirrors and monitor state that are not held by a control.
#include <cstdint>

namespace skytally::ui {

struct UiState {
  std::int16_t LatLonFormat = 0;     // 1 degrees, 2 degrees and minutes, 3 d/m/s
  std::int16_t UsbSilenceTicks = 0;  // 0..100; 100 once the switch sentence went out
  bool inTimerTick = false;          // Timer1's tick never runs inside itself
};

}  // namespace skytally::ui
