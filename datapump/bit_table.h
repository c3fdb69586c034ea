#pragma once
// The bit-definition file: one named register bit per line.
//
//   // comment
//   NEWC, 0x00000012FFFFFFFE
//
// Tokens are separated by blanks, commas and tabs: the name (kept to 17
// characters), then a token whose characters 7-10 are the register and 11-18
// the mask in hexadecimal. The table keeps the complement of the file's mask
// (the bits the entry covers). Lines longer than 79 characters, lines with a
// NUL byte and lines that do not parse are skipped and counted; no more of a
// line than that is ever kept, however long it runs.
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace datapump {

inline constexpr std::size_t kBitNameMax = 17;
inline constexpr std::size_t kBitLineMax = 79;
// Bit indices are 16-bit and 0xFFFF means "not found".
inline constexpr std::size_t kBitTableMax = 0xFFFF;

struct BitEntry {
  char name[kBitNameMax + 1] = {};
  std::uint16_t reg = 0;
  std::uint32_t mask = 0;  // stored: the complement of the file's mask
};

struct BitTableLoad {
  std::vector<BitEntry> entries;
  std::size_t skipped = 0;  // damaged lines
  bool tooMany = false;     // the file holds more entries than indices exist
  std::string failure;      // why the file could not be read; empty when it was
};

BitTableLoad readBitTable(std::istream& in);

// The table of the file at path. Only a plain file is read, and nothing
// waits: what it is is checked before it is opened (the open of a FIFO would
// wait for a writer, a device such as /dev/zero never ends, a folder has no
// lines), and the open does not block. A file that cannot be opened, is not a
// plain file or fails while being read gives an empty table and the failure.
BitTableLoad loadBitTableFile(const char* path);

}  // namespace datapump
