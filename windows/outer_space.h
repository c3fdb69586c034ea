#pragma once
// The sky plot window: the satellites of the satellite list as markers on a
// polar chart (zenith near the centre, horizon on the outer ring, north up,
// east right), over a trace of every position plotted since the window was
// made. No menu; the close box discards it and the next plot makes it afresh.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::ui {

class OuterSpace : public forms::Form {
 public:
  static constexpr std::string_view kName = "OuterSpace";
  explicit OuterSpace(forms::Registry& r);

  // The window's own drawing surface, under every control: the trace.
  forms::Canvas& Trace = make<forms::Canvas>("Trace");
  forms::Shape& Shape1 = make<forms::Shape>("Shape1");
  forms::Shape& Shape3 = make<forms::Shape>("Shape3");
  forms::Shape& Shape5 = make<forms::Shape>("Shape5");
  forms::Shape& Shape7 = make<forms::Shape>("Shape7");
  forms::Label& Label1 = make<forms::Label>("Label1");
  forms::Label& Label2 = make<forms::Label>("Label2");
  forms::Label& Label3 = make<forms::Label>("Label3");
  forms::Label& Label4 = make<forms::Label>("Label4");
  // The receiver's place, under the satellite markers: a satellite near the
  // zenith is drawn over it, never hidden by it.
  forms::OptionButton& YouAreHere = make<forms::OptionButton>("YouAreHere");
  // The satellite markers.
  forms::ControlArray<forms::OptionButton>& SV = makeArray<forms::OptionButton>("SV", 0, 11);

  // Satellite markers: as many as the plot places.
  static constexpr int kMarkers = 12;
};

// Colour of the trace points (dark red).
inline constexpr forms::Color kTraceColor = 0x000080;

}  // namespace skytally::ui
