#pragma once
// The handlers of the satellite, channel and error windows. File > Exit hides
// them; the close box hides and then discards them, so the next reference
// makes them afresh.
#include "windows/channel_fm.h"
#include "windows/error_fm.h"
#include "windows/satellite_fm.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Install the handlers on each window's events.
void AttachSatelliteFm(Program& p, SatelliteFm& f);
void AttachChannelFm(Program& p, ChannelFm& f);
void AttachErrorFm(Program& p, ErrorFm& f);

// Sends the mask angle (message 1212) and keeps the entry in the settings.
void SatMaskAngSet_Click(Program& p);
// Sends the EHPE and EVPE thresholds (message 1217) and keeps the entries.
void ErrThresholdCmd_Click(Program& p);

// The entries that send native binary messages follow what the program
// reads: View > "&Error Terms", the mask-angle entry and its Set, the
// threshold entries and Set Thresholds are enabled only while it reads
// native binary data; Set Pos+Vel and Set UTC (which have an NMEA form) are
// disabled while it reads the Keldor "@@" protocol. Every path that changes
// the data type, the bus or the protocol calls it.
void ShowNativeEntries(Program& p);

}  // namespace skytally::ui
