#pragma once
#include <span>
#include <string>

namespace skytally::link {

// Checksum of an outgoing sentence: the XOR of every character of items 0
// to last (the text between "$" and "*"), as two upper-case hex digits.
std::string ComputeNmeaChkSum(std::span<const std::string> items, int last);

}  // namespace skytally::link
