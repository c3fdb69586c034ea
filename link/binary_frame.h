#pragma once
// The native binary message on the wire: 16-bit words sent low byte first;
// five header words (sync 0x81FF, ID, data word count, flags, header
// checksum), the data words and, when there are any, the data checksum.
// Each checksum is the two's complement of the 16-bit sum of the words it
// covers, so a good header or body sums to zero.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/hex.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

inline constexpr std::uint16_t kSyncWord = 0x81FF;

// Two's complement of the 16-bit sum of the words.
using platform::checksumOf;
// Header checksum over the first four header words (sync, ID, count, flags).
std::uint16_t ComputeHdrChkSum(std::span<const std::uint16_t> header);
// Data checksum over the data words (none gives 0x0000).
std::uint16_t ComputeDataChkSum(std::span<const std::uint16_t> data);

// A word as the program shows and records it: four upper-case hex digits,
// high byte first ("81FF").
std::string wordText(std::uint16_t w);
// The same word in wire order ("FF81").
std::string wireText(std::uint16_t w);

// Puts a finished message on the wire: on RS232 one two-byte write per word
// to the serial port (low byte first); on USB the wire-order hex text of all
// words, assigned once to the USB control's OutputData. A closed port or a
// refusing control skips the write.
void SendBinaryMsg(Program& p, std::span<const std::uint16_t> words);

// Lays out a whole message: header with its checksum, the data words and,
// when there are any, the data checksum.
std::vector<std::uint16_t> buildBinaryMsg(std::uint16_t id, std::uint16_t flags, std::span<const std::uint16_t> data);

}  // namespace skytally::link
