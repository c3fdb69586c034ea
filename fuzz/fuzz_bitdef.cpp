// The bit-definition file reader on arbitrary bytes: it must load what is
// valid and skip the rest, never crash or read past a line.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "datapump/bit_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  const datapump::BitTableLoad load = datapump::readBitTable(in);
  for (const auto& e : load.entries) {
    if (std::strlen(e.name) > datapump::kBitNameMax) __builtin_trap();
  }
  if (load.entries.size() > datapump::kBitTableMax) __builtin_trap();
  return 0;
}
