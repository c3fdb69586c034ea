#pragma once
// The two framers of native binary messages. Both collect and check the five
// header words and hand a good header to the dispatcher, which has the body
// read. They share the receive state with the NMEA and "@@" framers.
// A failed header check is reported only through HdrBad and the counts shown
// in the options window; never by a box.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "link/input.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

struct ReceiveState;

// The push framer's state machine on its own: one byte text (one or two hex
// characters, padded to two) into the receive state. Returns true when the
// byte completed header word 5; the header is then in HdrWords, unchecked.
bool PushHeaderByte(ReceiveState& rx, std::string_view byteText);

// The header text: the five header words joined, "81FF..." (20 characters).
std::string HeaderText(const ReceiveState& rx);

// Push framer, one byte a call (USB readers, the sample application, replay):
// on a complete header checks it, records and shows it, and dispatches it
// (live USB: leaves RxState 6 and the header text in UsbRxHex for the caller,
// which reads the body; from its own USB path always, in its own receive
// state).
void ProcessBinaryByte(Program& p, std::string_view byteText, BinarySource source = BinarySource::Selected);
void ProcessBinaryByte(Program& p, std::uint8_t byte, BinarySource source = BinarySource::Selected);

// Pull framer for the serial receive loop: given one received byte, and on
// FF 81 reads the rest of the header itself and dispatches the whole message.
void ReadBinaryPacket(Program& p, std::uint8_t byte);

// Header words 1..4 against header word 5 (texts, compared exactly): sets
// HdrBad, counts the header and shows the header statistics.
void CheckHdrChkSum(Program& p, const std::array<std::string, 6>& hdrWords);
// The same for header words 1..5 taken as numbers (off the serial port):
// their texts would be four upper-case digits each, so comparing the
// numbers compares the texts.
void CheckHdrChkSum(Program& p, const std::array<std::uint16_t, 6>& hdrValues);

// One checked binary header: HdrBad, the header counts and their label.
void CountHdrPacket(Program& p, bool good);

}  // namespace skytally::link
