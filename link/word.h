#pragma once
// Word texts: hex digits read as a received word, and a word's halves swapped
// between wire order and conventional order.
#include <string>
#include <string_view>

#include "platform/hex.h"
#include "state/words.h"

namespace skytally::link {

using platform::byteHex;
using platform::hexDigit;
using platform::kHexDigits;
using platform::wordHex;

// A word text read as a number: hex digits up to the first character that is
// not one (lower-case digits count for the value; an empty or non-hex start
// reads 0); valid only for exactly four upper-case hex digits.
Word wordOfText(std::string_view text);

// The text with its last two characters put first ("E803" -> "03E8"): how a
// word in wire order becomes conventional and back.
std::string swapHalves(std::string_view text);

}  // namespace skytally::link
