#pragma once
// The timing receiver's "@@" protocol on the serial port. Every message, in
// both directions, has a fixed length per ID: "@@", two ID letters, the
// payload, one XOR checksum byte over the letters and payload, CR LF.
// The framer reads a whole message inside the call that found its "@@"; it
// shares the receive state and the packet counters with the other framers.
#include <cstdint>
#include <span>
#include <string_view>

#include "state/receive_state.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

// One row of the table of incoming messages.
struct KeldorMsgRow {
  char first, second;     // the ID letters on the wire ("Ea")
  std::string_view name;  // what the decoder is given ("EA")
  int length;             // the whole message, "@@" to LF
};

// The messages the program reads, in the order they are looked up.
std::span<const KeldorMsgRow> KeldorMsgLengths();
// The row of two ID bytes; nullptr for an ID the program does not know.
const KeldorMsgRow* FindKeldorMsg(std::uint8_t first, std::uint8_t second);

// XOR of bytes 3 to length - 3 (the ID letters and the payload); what byte
// length - 2 must hold. A length outside 7 to 300 gives 0.
std::uint8_t KeldorChecksum(const KeldorByteArray& bytes, int length);

// The serial receive loop's framer while the receiver speaks "@@": one
// received byte a call. On "@@" it reads the ID and, for an ID of the table,
// the rest of the message from the port (waiting for each byte no longer
// than a read may wait), records it, checks it and hands a good one to the
// decoder. It always ends hunting again. A message that stops arriving counts
// as a bad packet; an ID outside the table reads nothing more and counts as
// nothing, so what waits behind it is read next.
void ReadKeldorPacket(Program& p, std::uint8_t byte);

// Bytes 5 to the row's length of a message whose "@@" and ID are already in
// KeldorBytes: read, recorded, checked, decoded when good; then KeldorBytes
// is emptied.
void ReadKeldorBody(Program& p, const KeldorMsgRow& row);

// Checks a whole message against its checksum byte: DataBad, the data-packet
// counts and their label; a good one also turns the received data black.
// Returns whether it passed. The check's yield is its reader's, taken before
// the message is recorded (a Stop in it ends the message unread).
bool CheckKeldorChkSum(Program& p, const KeldorByteArray& bytes, int length);

// Writes a framed command (as FrameKeldorMsg makes it) to the serial port,
// whatever bus is chosen: "@@" and the ID letters one character a write, each
// payload and checksum pair as one byte a write, then CR LF in one write.
// A closed port sends nothing and says nothing.
void SendKeldorMsg(Program& p, std::string_view framed);

}  // namespace skytally::link
