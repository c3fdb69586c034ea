#pragma once
// Serial reception: each pass drains what the port holds, byte by byte,
// through the NMEA line reader or the binary framer.
namespace skytally {
struct Program;
}

namespace skytally::link {

// One pass over the bytes waiting in the serial port (the polling timer and
// the serial production test call it). Reads nothing unless the port's last
// event is the receive event (or the loss of the device, whose bytes taken
// before are read all the same). A damaged or unknown message costs itself
// only: nothing that waits is thrown away. A pass ends at a message's end
// once it has run a polling interval (Budget), or when nothing waits
// (WhenEmpty). A hunt through bytes that begin no message serves events as
// it goes and, in a Budget pass, ends the pass in its time too, giving back
// to the port what it holds of a start. A pass ends at once when a handler run in its yields stopped or started
// a run or reopened the port (what it read is the old run's, and the next
// pass starts every framer afresh). A call made from inside a running pass
// (a timer tick during one of its yields) returns at once.
enum class PassEnd { Budget, WhenEmpty };
void ReceiveLoop(Program& p, PassEnd end = PassEnd::Budget);

}  // namespace skytally::link
