#pragma once
// Every live display back to its idle state, and the packet counters to zero.

namespace skytally {
struct Program;
}

namespace skytally::ui {

// The whole reset: the production test's fields and report values, the
// views below, the file and replay indications when nothing is recorded,
// chosen for replay or replaying (commands::ClearFileIndications), and the
// packet counters.
void ResetDisplays(Program& p);


// Only the displays of the main, options, satellite, channel and error
// windows (the part Run shares): navigation labels and the received-data box,
// packet statistics, lists and their labels, error terms; the decoders'
// tables the lists are built from are emptied with them.
void ResetViewDisplays(Program& p);

}  // namespace skytally::ui
