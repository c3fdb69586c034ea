/*
 * Turns the satellite list's lines into markers on the sky window and leaves a dot at each plotted
 * position. The parsed values stay in the shared sky-plot state, from which the hover handlers
 * build a marker's tooltip.
 */
#include "ui/outer_space.h"

#include <algorithm>
#include <string>

#include "state/program.h"
#include "ui/navigation_fm.h"
#include "ui/sky_plot.h"
#include "ui/views.h"

namespace skytally::ui {

void AttachOuterSpace(Program& p, OuterSpace& f) {
  // A new window shows no plot yet.
  p.ui.plottedLines.reset();
  f.SV.onMouseMove = [&p, &f](int index) {
    if (auto* marker = f.SV.at(index)) marker->setToolTip(SkyToolTip(p.ui.skyPlot, static_cast<std::size_t>(index)));
  };
  f.YouAreHere.onMouseMove = [&p, &f] {
    f.YouAreHere.setToolTip(p.nav().NavLat.caption() + "  " + p.nav().NavLon.caption());
  };
}

void PlotSatellites(Program& p) {
  const std::vector<std::string>& lines = p.satellites().Satellite_List.items();
  // Fetched before the comparison: if this creates the window, attaching it clears plottedLines,
  // so unchanged lines are still drawn on it.
  auto& form = p.outerSpace();
  if (p.ui.plottedLines == lines) return;
  p.ui.plottedLines = lines;
  auto& sky = p.ui.skyPlot;
  for (std::size_t i = 0; i < lines.size(); ++i) ReadSkyLine(lines[i], i, sky);

  // Lines past the twelfth have no marker.
  const int plotted = static_cast<int>(std::min<std::size_t>(lines.size(), OuterSpace::kMarkers));
  for (int i = 0; i < plotted; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const SkyPoint at = SkyPosition(sky.SvElevation[slot], sky.SvAzimuth[slot]);
    auto& marker = form.SV[i];
    marker.move(at.x, at.y);
    marker.setCaption(sky.SvPrnText[slot]);
    marker.setVisible(true);
    // Nothing here erases earlier dots, so a moving satellite leaves a trail.
    form.Trace.pset(at.x, at.y, kTraceColor);
  }
  // With 9 lines, markers 9 to 11 are hidden, clearing satellites left from a longer list.
  for (int i = plotted; i < OuterSpace::kMarkers; ++i) {
    form.SV[i].setVisible(false);
    form.SV[i].move(0, 0);
  }
}

}  // namespace skytally::ui
