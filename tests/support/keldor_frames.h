#pragma once
// "@@" messages as the timing receiver sends them, built from their fields
// for the tests: "@@", the ID letters, the payload, the XOR of letters and
// payload, CR LF.
#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

inline std::vector<std::uint8_t> KeldorFrame(std::string_view letters, const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> out{0x40, 0x40};
  std::uint8_t x = 0;
  for (char c : letters) {
    out.push_back(static_cast<std::uint8_t>(c));
    x ^= static_cast<std::uint8_t>(c);
  }
  for (std::uint8_t b : payload) {
    out.push_back(b);
    x ^= b;
  }
  out.insert(out.end(), {x, 0x0D, 0x0A});
  return out;
}

}  // namespace testsupport
