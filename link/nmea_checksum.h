#pragma once
// NMEA sentence checksums: the XOR of every character between "$" and "*",
// written as two upper-case hex digits.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::link {

// XOR of the characters' 8-bit codes.
std::uint8_t NmeaXor(std::string_view text);
// Two upper-case hex digits, with a leading "0" below 16.
std::string NmeaChecksumText(std::uint8_t x);

// Whether text is one whole sentence as a receiver sends it: "$", the
// characters its checksum covers (none of them "$" or "*"), "*", the
// checksum's two upper-case hex digits, CR LF.
bool IsWholeSentence(std::string_view text);

// Checksum of an outgoing sentence: the XOR of every character of items 0
// to last (the text between "$" and "*"), as two upper-case hex digits.
std::string ComputeNmeaChkSum(std::span<const std::string> items, int last);

// Checks a received sentence: the text its checksum covers against the
// checksum text that followed "*" (compared exactly, so "6a" or "7" never
// pass). Sets DataBad, counts the sentence and shows the data statistics.
// Returns whether it passed. The check's yield is its reader's, taken before
// the sentence is recorded (a Stop in it ends the sentence unread).
bool CheckNmeaChkSum(Program& p, std::string_view covered, std::string_view checksum);

}  // namespace skytally::link
