#pragma once
// The transitions of the run, record and replay choice (RecordReplayState):
// the only code that changes it. Each transition also shows what the state
// now is where the user sees it: the lamps and the File menu's Run item, the
// file box and its status, the replay bar.
//
// The rules they keep:
// - One thing runs at a time: nothing, a live run or a replay. File > Run
//   starts (the chosen replay, else live reception); chosen while something
//   runs it only ends that.
// - A replay chosen stays chosen until it plays, another file is chosen or
//   the file box is cleared; a live run stopped or restarted meanwhile
//   leaves it chosen.
// - A recording and a replay choice exclude each other: choosing one ends
//   the other. A recording is of live data, and it is ended properly (its
//   settings written, its file closed) whatever ends it.
// - "LOGGING" shows while a recording is open, beside its own file.
#include <string>

#include "state/record_replay.h"

namespace skytally {
struct Program;
}

namespace skytally::commands {

// The lamps (port window and data lamp) green and the Run item "&Stop" while
// something runs; red and "&Run" otherwise.
void ShowRunning(Program& p);

// --- live reception ---
void LiveStarted(Program& p);
// Nothing runs any more. A recording open ends with it, unless the stop is
// half of a restart that records on (the switch to binary). A replay chosen
// stays chosen.
enum class AtStop { EndRecording, KeepRecording };
void LiveStopped(Program& p, AtStop recording = AtStop::EndRecording);

// --- replay ---
// A file is chosen for replay: a recording ends, a playing replay gives way,
// the file box names the file and File > Run will play it.
void ReplayChosen(Program& p, const std::string& path);
// File > Run plays the chosen file ("Click PLAY ").
void ReplayStarted(Program& p);
// Asks the running replay to end at its next step (nothing when none runs).
void RequestReplayEnd(Program& p, ReplayEnd why);
// The replay bar's Stop: the file stays chosen once the replay has ended.
void ReplayBarStopped(Program& p);
// The replay bar on "EOF": the file just played is chosen again.
void ChooseReplayAgain(Program& p);
void NoteReplayOnDefaults(Program& p, bool onDefaults);
// The replay engine has ended: at the end of its file ("EOF", nothing
// chosen), stopped by the bar ("Click FILE-RUN", still chosen), by File >
// Stop ("IDLE", nothing chosen) or by a new choice (which shows itself).
void ReplayEnded(Program& p, bool toTheEnd);

// --- recording ---
// The recording's files are open: it records from now on ("LOGGING").
void RecordingOpened(Program& p, const std::string& path, const std::string& settingsIni);
// A recording ends properly: its settings written, its file closed, the
// status "IDLE". Nothing when none is open.
void EndRecording(Program& p);
// A recording that cannot go on (a file that could not be made or
// written): closed as it stands, the status "RECORDING STOPPED".
void RecordingFailed(Program& p);
// The bus is chosen in the options dialog. A recording that holds nothing
// yet and is not recording a run records on the new bus; otherwise a change
// of bus ends it first, naming the bus its lines came on (a recording holds
// one bus's lines: its replay reads them all in that bus's form).
void RecordingBusChosen(Program& p, bool usb);
// The file box is emptied for a new recording, or after the record dialog
// gave none: nothing is chosen for replay any more (a playing replay ends
// too), the status is empty and the replay bar hidden.
void ClearFileChoice(Program& p);

// --- file dialogs and the file box ---
void NoteFileDialog(Program& p, bool cancelled);
// Whether the last file dialog was cancelled; the flag is cleared.
bool TakeFileDialogCancelled(Program& p);
// A start (or a display reset) with no recording and no replay chosen or
// running: the file box, its status and the replay bar cleared, the Options
// items unchecked. Otherwise nothing changes.
void ClearFileIndications(Program& p);

}  // namespace skytally::commands
