#pragma once
// What the sky plot keeps of the satellite list.
#include <array>
#include <string>

namespace skytally::ui {

// PRN, elevation and azimuth (degrees) of the satellite on each line of the
// satellite list, by list position (0 first), for the markers' tool tips.
// Kept for the program's life; a slot keeps its values until overwritten.
struct SkyPlotState {
  std::array<std::string, 13> SvPrnText{};
  std::array<double, 13> SvElevation{};
  std::array<double, 13> SvAzimuth{};
};

}  // namespace skytally::ui
