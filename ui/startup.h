#pragma once
// Starting the program: its main window is the start-up window, whose
// initialise step loads the other windows, reads the settings and shows it.

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Loads the main window (and with it the whole start-up). Unwinds with
// platform::ProgramEnded when the start-up ends the program (another
// instance runs).
void StartProgram(Program& p);

}  // namespace skytally::ui
