#pragma once
// The main window's Com menu (ports and speeds), File menu (Exit, the way to
// the production test) and Help menu.

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Port item i chooses COM(i + 1): opens it to test it (and keeps it open
// while running), checks its item and stores it; a port that does not open
// brings the previous one back.
void MnuComPort_Click(Program& p, int index);
// The port in use shown where the port is chosen: its Com menu item checked
// and its button selected in the options dialog (the others not).
void ShowPortInUse(Program& p);
// Speed items 4, 5, 6: 4800, 9600, 19200 baud; the port is reopened with
// the new speed and the speed stored.
void MnuComSpeed_Click(Program& p, int index);
// 0 Exit (ends the program at once), 1 the production-test window.
void mnuFileType_Click(Program& p, int index);
// 0 the how-to box, 1 the About window.
void MnuHelpType_Click(Program& p, int index);

}  // namespace skytally::ui
