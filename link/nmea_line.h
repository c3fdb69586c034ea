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
// sets RxState 7; a first GPGSV sentence also reads the rest of its group into
// the group lines. A sentence that stalls or runs too long is dropped
// (RxState back to 1). Shows NmeaLine in the main window.
void ReadNmeaLine(Program& p, std::uint8_t ch);

}  // namespace skytally::link
