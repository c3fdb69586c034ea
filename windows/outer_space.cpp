/*
 * Draws a sky chart from fixed coordinates: rings, compass letters, numbered markers and a centre
 * label, in yellow on blue. The constructor sets only the starting picture, and the markers wait
 * at the left until they are plotted.
 */
#include "windows/outer_space.h"

#include <string>

namespace skytally::ui {

namespace {

constexpr forms::Color kSky = forms::color::kBlue;
constexpr forms::Color kChart = forms::color::kYellow;

// The form and Trace use the same blue, so a control coloured here shows only its yellow text.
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

OuterSpace::OuterSpace(forms::Registry& r) : forms::Form(r, std::string(kName)) {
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

  // The box is 255 wide, so left 3720 puts its middle at 3847.5, in line with the rings.
  compassLabel(Label1, "N", 3720, 0);
  compassLabel(Label2, "E", 6840, 3100);
  compassLabel(Label3, "W", 600, 3100);
  compassLabel(Label4, "S", 3720, 6240);

  // Until the first plot the markers stand in a column at the left.
  for (int i = 0; i < kMarkers; ++i) {
    auto& marker = SV[i];
    const bool tall = i == 1 || (i >= 4 && i <= 7);
    // Adding 5 before dividing by 11 rounds to the nearest unit: marker 1 gets 2885 / 11 = 262, so
    // its top is 3262. Steps of about 262 keep even the 255-high markers from overlapping.
    marker.setGeometry({0, 3000 + (i * 2880 + 5) / 11, 495, tall ? 255 : 195});
    marker.setCaption(std::to_string(i + 1));
    chartColours(marker);
  }
  YouAreHere.setGeometry({3720, 3000, 660, 555});
  YouAreHere.setCaption("You");
  YouAreHere.setToolTip("You are Here");
  chartColours(YouAreHere);
}

}  // namespace skytally::ui
