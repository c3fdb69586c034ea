#pragma once
// The sky plot's geometry and what it keeps of the satellite list: pure, so
// that positions are computed and tested apart from any drawing.
#include <cstddef>
#include <string>
#include <string_view>

#include "state/sky_plot_state.h"

namespace skytally::ui {

// A point of the sky plot in twips (origin top left, y down).
struct SkyPoint {
  int x = 0;
  int y = 0;
  bool operator==(const SkyPoint&) const = default;
};

// Where a satellite's marker has its top-left corner: the horizon on a ring of
// 2850 twips about (3720, 3100), north up, east right. A degree of elevation
// moves it 30.67 twips inwards, so the zenith stays 89.7 twips off the centre,
// as the chart has always been drawn.
SkyPoint SkyPosition(double elevation, double azimuth);

// Reads a satellite-list line (PRN, tab, elevation, tab, azimuth, tab, ...)
// into slot i: the PRN when the line has a tab, the elevation when it has a
// second one, the azimuth when it has a third; a column that cannot be cut out
// keeps the slot's old value.
void ReadSkyLine(std::string_view line, std::size_t i, SkyPlotState& s);

// A marker's tool tip: "SV12, EL= 45, AZ= 270" (numbers with a sign column).
std::string SkyToolTip(const SkyPlotState& s, std::size_t i);

}  // namespace skytally::ui
