/*
 * Turns elevation and azimuth into marker positions in twips, cuts tab-separated satellite lines
 * into values per slot, and formats a slot's tool tip. ReadSkyLine fills the SkyPlotState slots
 * that SkyToolTip reads back, while SkyPosition works on plain numbers and keeps nothing.
 */
#include "ui/sky_plot.h"

#include <algorithm>
#include <cmath>

#include "platform/numtext.h"

namespace skytally::ui {

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kCentreX = 3720;
constexpr double kCentreY = 3100;
constexpr double kHorizonRadius = 2850;
constexpr double kTwipsPerDegree = 30.67;

// Far outside any window, yet safe to add a control's size to.
int clampedTwips(double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); }

}  // namespace

// Elevation 45 and azimuth 90 give r = 2850 - 1380.15 = 1469.85, so dx rounds to 1470, dy to 0,
// and the point is (5190, 3100).
SkyPoint SkyPosition(double elevation, double azimuth) {
  const double r = kHorizonRadius - kTwipsPerDegree * elevation;
  const double a = azimuth * kPi * 2 / 360;
  const double dx = static_cast<double>(numtext::roundHalfEven(r * std::sin(a)));
  const double dy = static_cast<double>(numtext::roundHalfEven(r * std::cos(a)));
  return {clampedTwips(kCentreX + dx), clampedTwips(kCentreY - dy)};
}

void ReadSkyLine(std::string_view line, std::size_t i, SkyPlotState& s) {
  if (i >= s.SvPrnText.size()) return;
  const auto first = line.find('\t');
  if (first == std::string_view::npos) return;
  s.SvPrnText[i] = std::string(line.substr(0, first));
  const auto second = line.find('\t', first + 1);
  if (second == std::string_view::npos) return;
  // A column counts only when a tab closes it: "12", tab, "45" sets the PRN and leaves the old
  // elevation.
  s.SvElevation[i] = numtext::leadingNumber(line.substr(first + 1, second - first - 1));
  const auto third = line.find('\t', second + 1);
  if (third == std::string_view::npos) return;
  s.SvAzimuth[i] = numtext::leadingNumber(line.substr(second + 1, third - second - 1));
}

std::string SkyToolTip(const SkyPlotState& s, std::size_t i) {
  if (i >= s.SvPrnText.size()) return {};
  return "SV" + s.SvPrnText[i] + ", EL=" + numtext::signColumn(s.SvElevation[i]) +
         ", AZ=" + numtext::signColumn(s.SvAzimuth[i]);
}

}  // namespace skytally::ui
