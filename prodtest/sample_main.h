#pragma once
// The USB sample application: a small window that opens the receiver on USB
// itself, through the HID module and without the USB control, switches its
// power, polls its input reports on a timer and hands the sentences and
// packets to the program's receive dispatch; and the dialog that holds the
// receiver's vendor and product ID.
#include <cstdint>
#include <span>
#include <string_view>

#include "windows/sample_main.h"
#include "windows/velmira_id.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

// Install the handlers on each window's events.
void AttachSampleMain(Program& p, SampleMain& f);
void AttachVelmiraId(Program& p, Velmira_ID& f);

// File > Open Connection: finds and opens the receiver by the IDs set, reads
// its report lengths and starts it; the status says "True", or "False" and
// why not.
void OpenHidDevice(Program& p);
// The close sequence: the receiver is given up.
void CloseHid(Program& p);
// One timer pass: reads the reports that wait, and after each one waits for
// the next while the pass lasts, at most half the timer's interval; turns each
// new report's bytes into a sentence or a packet, acknowledges it, and
// dispatches each sentence it completed, in order. With no receiver to read
// (none open, or it went away) the timer stops and the status says why.
void ReadHidReports(Program& p);
// The data bytes of one report into the sentence; and into the binary
// framer and the packet text.
void ReportBytesToText(Program& p, std::span<const std::uint8_t> data);
void HexReportToBinary(Program& p, std::span<const std::uint8_t> data);

// Shows the ID dialog in edit mode (Options > Set Parameters) or display mode.
void ShowVelmiraId(Program& p, bool editMode);

// Shows the sample application's window, as the View menu would.
void ShowSampleMain(Program& p);

}  // namespace skytally::prodtest
