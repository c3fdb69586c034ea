#pragma once
// The options dialog's handlers: its buttons are the live settings, kept in
// the settings file by OK.
#include "windows/options.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// Installs the handlers on the dialog's events.
void AttachOptions(Program& p, frmOptions& f);

void GPSDataType_Click(Program& p, int index);
void BaudRate_Click(Program& p, int index);
void IO_Mode_Click(Program& p, int index);
void Units_Click(Program& p, int index);
void NavPktStatsReset_Click(Program& p);
void cmdOK_Click(Program& p);

}  // namespace skytally::ui
