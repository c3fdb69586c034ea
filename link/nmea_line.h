#pragma once
// The serial NMEA line reader: hunts for "$", then reads the sentence (and the
// rest of a GPGSV group) through its LF from the serial port.
#include <cstddef>
#include <cstdint>

namespace skytally {
struct Program;
}

namespace skytally::link {

// A sentence gets at most this long, and may pause this long between two
// characters, before it is dropped.
inline constexpr std::size_t kMaxNmeaSentence = 512;
inline constexpr std::uint32_t kNmeaSilenceMs = 1000;

// Given one received character. On "$" reads the sentence into NmeaLine and
// sets RxState 7; a GPGSV sentence also reads the members of its group that
// follow it into the group lines, up to the third (a sentence that is no
// later member is held back, NmeaHeldLine). A sentence that stalls or runs too long is
// dropped (RxState back to 1). Shows NmeaLine in the main window.
void ReadNmeaLine(Program& p, std::uint8_t ch);

// After the dispatch of NmeaLine: a sentence held back while a group was read
// becomes NmeaLine, read as ReadNmeaLine reads one (with the rest of its own
// group), shown, and true; false when none was held.
bool TakeHeldNmeaLine(Program& p);

}  // namespace skytally::link
