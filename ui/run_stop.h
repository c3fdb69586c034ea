#pragma once
// File > Run and Stop: live reception on the serial port or USB, and the
// replay of a chosen data file.

namespace skytally {
struct Program;
}

namespace skytally::ui {

// The File menu's Run/Stop item (index 0). With a replay file chosen it plays
// the file and returns when the replay ends; chosen again while a replay
// plays it only ends the replay. Otherwise it starts or stops live reception
// as Timer1 says; a USB start returns only when the run is stopped.
void MnuFileTypeRun_Click(Program& p, int index);

// Live reception started or stopped as Timer1 says, as File > Run does when
// no replay is chosen: the restart of the live link after a protocol switch.
// It never plays nor ends a replay, and a file chosen for replay stays chosen
// for the next File > Run.
void ToggleLiveRun(Program& p);

// The lamps (port window and data lamp) and the Run item's caption.
void ShowRunning(Program& p, bool running);

// The serial device went away during a run (an adapter pulled out): the run
// ends as Stop ends it (lamps red, port closed, a recording saved) and a box
// names the port. File > Run starts again once the device is back.
void EndRunOnLostPort(Program& p);

}  // namespace skytally::ui
