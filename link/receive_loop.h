#pragma once
// Serial reception: each pass drains what the port holds, byte by byte,
// through the NMEA line reader or the binary framer.
namespace skytally {
struct Program;
}

namespace skytally::link {

// One pass over the bytes waiting in the serial port (the polling timer and
// the serial production test call it). Reads nothing unless the port's last
// event is the receive event; after a bad binary header or body it discards
// whatever else is waiting. A call made from inside a running pass (a timer
// tick during one of its yields) returns at once.
void ReceiveLoop(Program& p);

}  // namespace skytally::link
