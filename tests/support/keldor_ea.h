#pragma once
// An Ea message of the timing receiver at a UTC time on 7 March 2003, every
// other field zero: what the 1PPS tests need to make a log line.
#include <cstdint>
#include <vector>

#include "tools/sim/keldor.h"

namespace testsupport {

inline std::vector<std::uint8_t> KeldorEaAt(std::uint8_t h, std::uint8_t m, std::uint8_t s) {
  std::vector<std::uint8_t> payload(69, 0);
  payload[0] = 3;
  payload[1] = 7;
  payload[2] = 0x07;
  payload[3] = 0xD3;
  payload[4] = h;
  payload[5] = m;
  payload[6] = s;
  return skytally::sim::keldorMessage("Ea", payload);
}

}  // namespace testsupport
