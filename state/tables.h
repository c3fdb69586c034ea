#pragma once
// Display tables the decoders fill and the views read.
#include <array>
#include <string>

namespace skytally::decode {

struct Tables {
  std::array<std::string, 21> NavText{};  // 1 lat, 2 lon, 3 alt, 4 speed, 5 course, 7 time, 8 week, ...
  std::array<std::string, 21> ErrText{};  // 1 EHPE, 2 EVPE, 3 ETE, 5 clock bias, 6 clock drift
  std::array<std::string, 3> SatText{};

  // Satellites and channels, slots 1 to 12 (index 0 unused, as the texts show slot numbers).
  std::array<std::string, 13> SatPRN{};
  std::array<std::string, 13> SatElev{};
  std::array<std::string, 13> SatAzim{};
  std::array<std::string, 13> SatCNo{};
  std::array<std::string, 13> SatLine{};
  std::array<std::string, 13> ChanPRN{};
  std::array<std::string, 13> ChanFlag1{};
  std::array<std::string, 13> ChanFlag2{};
  std::array<std::string, 13> ChanFlag3{};
  std::array<std::string, 13> ChanFlag4{};
  std::array<std::string, 13> ChanText{};
  std::array<std::string, 13> ChanLine{};
};

}  // namespace skytally::decode
