#include "ui/outer_space.h"

#include <algorithm>
#include <string>

#include "state/program.h"
#include "ui/navigation_fm.h"
#include "ui/sky_plot.h"
#include "ui/views.h"

namespace skytally::ui {

namespace {

constexpr forms::Color kSky = forms::color::kBlue;
constexpr forms::Color kChart = forms::color::kYellow;
constexpr int kMarkers = 12;

void chartColours(forms::Control& c) {
  c.setBackColor(kSky);
  c.setForeColor(kChart);
}

void circle(forms::Shape& s, forms::Rect box) {
  s.setShape(forms::Shape::Style::Circle);
  s.setBorderColor(kChart);
  s.setGeometry(box);
}

void compassLabel(forms::Label& l, const char* caption, int left, int top) {
  l.setCaption(caption);
  l.setGeometry({left, top, 255, 255});
  chartColours(l);
}

}  // namespace

OuterSpace::OuterSpace(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Outer Space");
  setGeometry({0, 0, 7710, 6510});
  setBackColor(kSky);

  Trace.setGeometry({0, 0, 7710, 6510});
  Trace.setBackColor(kSky);

  // Concentric about (3847.5, 3247.5), each the largest circle its box holds.
  circle(Shape1, {600, 360, 6495, 5775});
  circle(Shape3, {1320, 1080, 5055, 4335});
  circle(Shape5, {2280, 1800, 3135, 2895});
  circle(Shape7, {3000, 2400, 1695, 1695});

  compassLabel(Label1, "N", 3720, 0);
  compassLabel(Label2, "E", 6840, 3100);
  compassLabel(Label3, "W", 600, 3100);
  compassLabel(Label4, "S", 3720, 6240);

  // Until the first plot the markers stand in a column at the left.
  for (int i = 0; i < kMarkers; ++i) {
    auto& marker = SV[i];
    const bool tall = i == 1 || (i >= 4 && i <= 7);
    marker.setGeometry({0, 3000 + (i * 2880 + 5) / 11, 495, tall ? 255 : 195});
    marker.setCaption(std::to_string(i + 1));
    chartColours(marker);
  }
  YouAreHere.setGeometry({3720, 3000, 660, 555});
  YouAreHere.setCaption("You");
  YouAreHere.setToolTip("You are Here");
  chartColours(YouAreHere);

  SV.onMouseMove = [this](int index) { SV_MouseMove(index); };
  YouAreHere.onMouseMove = [this] { YouAreHere_MouseMove(); };
}

void OuterSpace::SV_MouseMove(int index) {
  if (auto* marker = SV.at(index)) marker->setToolTip(SkyToolTip(p_.ui.skyPlot, static_cast<std::size_t>(index)));
}

void OuterSpace::YouAreHere_MouseMove() {
  YouAreHere.setToolTip(p_.nav().NavLat.caption() + "  " + p_.nav().NavLon.caption());
}

void PlotSatellites(Program& p) {
  const std::vector<std::string>& lines = p.satellites().Satellite_List.items();
  auto& form = p.outerSpace();
  if (form.plottedLines == lines) return;
  form.plottedLines = lines;
  auto& sky = p.ui.skyPlot;
  for (std::size_t i = 0; i < lines.size(); ++i) ReadSkyLine(lines[i], i, sky);

  // Lines past the twelfth have no marker.
  const int plotted = static_cast<int>(std::min<std::size_t>(lines.size(), kMarkers));
  for (int i = 0; i < plotted; ++i) {
    const auto slot = static_cast<std::size_t>(i);
    const SkyPoint at = SkyPosition(sky.SvElevation[slot], sky.SvAzimuth[slot]);
    auto& marker = form.SV[i];
    marker.move(at.x, at.y);
    marker.setCaption(sky.SvPrnText[slot]);
    marker.setVisible(true);
    form.Trace.pset(at.x, at.y, kTraceColor);
  }
  for (int i = plotted; i < kMarkers; ++i) {
    form.SV[i].setVisible(false);
    form.SV[i].move(0, 0);
  }
}

}  // namespace skytally::ui
