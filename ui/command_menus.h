#pragma once
// The main window's Messages menu (one receiver command per item), Options
// menu (the options dialog, recording, choosing a replay file) and View menu
// (the satellite, channel, error and sky-plot windows).

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Items 0 to 14 of the Messages menu; refused with a box while stopped.
// Items 12 to 14 belong to the Keldor build.
void mnuMessageType_Click(Program& p, int index);
// 0 the options dialog, 1 record live data, 2 choose a file to replay; the
// chosen item carries the menu's check mark.
void MnuOptionsType_Click(Program& p, int index);
// 0 satellites, 1 channels, 2 error terms, 3 the sample application, 4 the
// sky plot, each shown modeless and made when it is not loaded.
void MnuWindowType_Click(Program& p, int index);

}  // namespace skytally::ui
