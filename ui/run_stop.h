#pragma once
// File > Run and Stop: live reception on the serial port or USB, and the
// replay of a chosen data file. What runs and what Run does next is the run
// choice's state (commands/run_choice.h); these handlers ask it and move it.

#include "commands/run_choice.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// The File menu's Run/Stop item (index 0). While something runs it only ends
// that: a replay at its next step, or live reception. Otherwise it plays the
// chosen replay file (returning when the replay has ended) or starts live
// reception; a USB start returns only when the run is stopped.
void MnuFileTypeRun_Click(Program& p, int index);

// The data lamp: starts the polling alone (flag, port, timer) when nothing
// runs, stops a live run as File > Stop does, and leaves a replay alone.
void dataRx_Click(Program& p);

// Live reception started when nothing runs, or stopped while it runs, as
// File > Run does without a replay chosen: the restart of the live link after
// a protocol switch. They never play nor end a replay, and a file chosen for
// replay stays chosen for the next File > Run. A stop ends a recording
// unless told to keep it for the restart.
void StartLiveRun(Program& p);
void StopLiveRun(Program& p, commands::AtStop recording = commands::AtStop::EndRecording);

// The serial device went away during a run (an adapter pulled out): the run
// ends as Stop ends it (lamps red, port closed, a recording saved) and a box
// names the port. File > Run starts again once the device is back.
void EndRunOnLostPort(Program& p);

}  // namespace skytally::ui
