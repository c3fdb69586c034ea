#pragma once
// A received native binary word. The receive paths take words from bytes
// (serial), from hex text (USB packets, replayed lines); `valid` says the word
// came from exactly four upper-case hex digits, so the checks and the decoder
// can tell a garbled text from a word that happens to read as some value.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hex.h"

namespace skytally::link {

struct Word {
  std::uint16_t value = 0;
  bool valid = false;
  bool operator==(const Word&) const = default;
};

// The words of one received message: data words at 1..count, the data
// checksum at count + 1 (index 0 unused, as the message layout counts from 1).
using WordArray = std::vector<Word>;

using platform::kMaxBodyWords;

// A word of four upper-case hex digits, as the serial path forms it.
constexpr Word wordOf(std::uint16_t v) { return Word{v, true}; }

}  // namespace skytally::link
