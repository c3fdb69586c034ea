#pragma once
// The main window's receive timer, the USB control's data event, and the
// opening and closing of the USB link.
#include <cstdint>
#include <string>

#include "platform/status.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

// One tick of Timer1: watches a running USB production test, sends the
// switch to binary once to a silent USB receiver, and on RS232 reads what the
// serial port holds. A tick that comes due while one is running is skipped.
void Timer1_Timer(Program& p);

// The USB control's data event: one sentence ("$" through LF) or one binary
// packet (hex text ending with the next packet's "FF81"). Shows, records and
// routes it.
void USB_IO1_InputBufferDataEvent(Program& p, std::string& dataType, std::string& bufferData,
                                  std::int16_t& packetId, std::int16_t& packetCount);

// Opens the receiver on USB and powers it; says so in a box when the power
// does not read back on. Every step runs whatever the previous ones
// returned; the first failure is returned. Does not start the polling.
platform::Status OpenUsbPort(Program& p);
// Powers the receiver off, closes it and ends the control's polling; every
// step runs, the first failure is returned.
platform::Status CloseUsbPort(Program& p);

// For the USB production test's start: both step watches count from zero.
void ResetUsbTestWatch(Program& p);

}  // namespace skytally::ui
