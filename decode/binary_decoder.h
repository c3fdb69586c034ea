#pragma once
// The native binary decoder: one received message whose checksums were good
// becomes display texts and captions, the satellite and channel tables and
// lists, reply boxes and, while a production test runs, the test's checks.
//
// A word that is missing from the array or did not arrive as four hex digits
// cannot be read: every text or caption built from it is left as it was (a
// reply box shows that value empty), and a test check that needs it fails.
#include <cstdint>
#include <optional>

#include "link/word.h"

namespace skytally {
struct Program;
}

namespace skytally::decode {

// Word k as a signed 16-bit value (8000-FFFF are negative); nothing when it
// cannot be read.
std::optional<std::int16_t> HexWordValue(const link::WordArray& words, std::size_t k);

// Words k (low half) and k + 1 (high half) as a signed 32-bit value.
std::optional<std::int32_t> HexLongValue(const link::WordArray& words, std::size_t k);

// Lets pending events run, then decodes message `id` (1000, 1002, 1003, 1011,
// 1012, 1100, 1102, 1108, 1135, 1136, 1138, 1170, 1171, 1190; any other does
// nothing). Most branches erase the array when done (every word unreadable,
// the size kept) so that no word array feeds two decodings; 1135, 1170 and
// 1171 never do, 1100 and 1136 only in the test step they act in. The 1138
// and 1190 replies are shown in modal boxes.
void DecodeBinaryMsg(Program& p, std::int16_t id, link::WordArray& words);

}  // namespace skytally::decode
