#pragma once
// The sky plot window's handlers: the markers' tool tips, and the plot.
#include "windows/outer_space.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Installs the handlers on the window's events.
void AttachOuterSpace(Program& p, OuterSpace& f);

// Moves one marker to each of the satellite list's first twelve lines (PRN as
// its caption) and leaves a trace point there; hides the other markers at
// (0, 0). Makes the window, hidden, when it is not loaded.
void PlotSatellites(Program& p);

}  // namespace skytally::ui
