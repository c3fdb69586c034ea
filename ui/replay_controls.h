#pragma once
// The main window's replay bar: SlowDown, SpeedUp, Play, Pause, Stop. The
// buttons steer the replay engine through its step delay and its Play, Pause
// and Stop requests, and show the replay's state in the file status label.
#include "platform/forms/controls.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Every button first looks at the status label: on "EOF" or "Click FILE-RUN"
// it says "Click FILE-RUN" and beeps (Play on "EOF" chooses the same file
// again instead, without a beep). Otherwise it acts only while a replay runs,
// and beeps when none does.
void NavReplayControl_SlowDown(Program& p);
void NavReplayControl_SpeedUp(Program& p);
void NavReplayControl_Play(Program& p);
void NavReplayControl_Pause(Program& p);
void NavReplayControl_Stop(Program& p);

// The bar's click event: the handler of the button pressed.
void NavReplayControl_Click(Program& p, forms::ReplayBar::Button button);

}  // namespace skytally::ui
