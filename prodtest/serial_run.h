#pragma once
// The production test of a receiver on the serial port (the serial Velmira
// unit and the Ombrel unit), run inline on the Test window: the port opened,
// the unit switched to binary, then nine steps that send requests and poll
// the port for the answer flags the decoders set, to the verdict banner.
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

void Run232Test(Program& p);

// The main window's serial port closed, given these settings ("9600,n,8,1"),
// the COM menu's speed item (4, 5 or 6) checked alone, opened again, and the
// settings the port took kept in the settings file.
void ReopenSerialPort(Program& p, std::string_view settings, int speedItem);

}  // namespace skytally::prodtest
