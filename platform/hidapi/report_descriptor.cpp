/*
 * Walks a HID report descriptor item by item and adds up the bits of its Input and Output fields
 * per report ID. Global items change a running state that each later main item reads, so the order
 * of items decides the result. Bits turn into bytes only once the walk is over, because fields of
 * one report may share a byte.
 */
#include "platform/hidapi/report_descriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace platform::hidapi {

namespace {

// Item prefixes: size in the low two bits (0, 1, 2 or 4 bytes), type in the
// next two, tag in the high four.
enum ItemType : std::uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag : std::uint8_t { kInput = 0x8, kOutput = 0x9 };
enum GlobalTag : std::uint8_t { kReportSize = 0x7, kReportId = 0x8, kReportCount = 0x9, kPush = 0xA, kPop = 0xB };
constexpr std::uint8_t kLongItem = 0xFE;

// The global items that bear on report length. They stay in force from one main item to the next,
// and push and pop copy them as one unit, the report ID included.
struct Globals {
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

// Rounds a partly used byte up: 9 bits give (9 + 7) / 8 = 2 bytes.
std::size_t bytesOf(std::uint64_t bits) { return static_cast<std::size_t>((bits + 7) / 8); }

// Longest report of one direction plus the ID byte; 0 without any report.
std::size_t longest(const std::map<std::uint32_t, std::uint64_t>& bitsById) {
  std::size_t n = 0;
  for (const auto& [id, bits] : bitsById) n = std::max(n, bytesOf(bits));
  // A report whose fields add up to 0 bits still has a map entry and gives 1, the ID byte alone.
  return bitsById.empty() ? 0 : n + 1;
}

}  // namespace

std::optional<ReportLayout> parseReportDescriptor(std::span<const std::uint8_t> d) {
  // Bits past 2^40 are no report of any device; the cap keeps the sums exact.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 40;
  Globals g;
  std::vector<Globals> stack;
  std::map<std::uint32_t, std::uint64_t> inputBits, outputBits;
  bool numbered = false;

  std::size_t i = 0;
  while (i < d.size()) {
    const std::uint8_t prefix = d[i++];
    if (prefix == kLongItem) {
      // i never passes d.size(), so this subtraction cannot wrap; the same holds for the checks
      // below.
      if (d.size() - i < 2) return std::nullopt;
      const std::size_t size = d[i];
      i += 2;
      if (d.size() - i < size) return std::nullopt;
      i += size;
      continue;
    }
    // Size code 3 stands for 4 bytes. Prefix 0x75, for example, has size 1, type 1 (global) and
    // tag 7, a report size.
    const std::size_t size = (prefix & 3) == 3 ? 4 : (prefix & 3);
    if (d.size() - i < size) return std::nullopt;
    std::uint32_t value = 0;
    // Item data is little-endian: the bytes 00 02 give 0x0200 = 512. An item without data has the
    // value 0.
    for (std::size_t k = 0; k < size; ++k) value |= static_cast<std::uint32_t>(d[i + k]) << (8 * k);
    i += size;

    const auto type = static_cast<std::uint8_t>((prefix >> 2) & 3);
    const auto tag = static_cast<std::uint8_t>(prefix >> 4);
    if (type == kMain && (tag == kInput || tag == kOutput)) {
      // Fields of one report need not be adjacent; indexing by ID resumes that report's sum, or
      // starts it at 0.
      auto& bits = (tag == kInput ? inputBits : outputBits)[g.reportId];
      bits = std::min(kCap, bits + static_cast<std::uint64_t>(g.reportSize) * g.reportCount);
    } else if (type == kGlobal) {
      switch (tag) {
        case kReportSize:
          g.reportSize = value;
          break;
        case kReportCount:
          g.reportCount = value;
          break;
        case kReportId:
          g.reportId = value;
          // Kept outside Globals, so a later pop cannot undo it.
          numbered = true;
          break;
        case kPush:
          stack.push_back(g);
          break;
        case kPop:
          if (stack.empty()) return std::nullopt;
          g = stack.back();
          stack.pop_back();
          break;
        default:
          break;
      }
    }
  }
  ReportLayout layout;
  layout.lengths.input = longest(inputBits);
  layout.lengths.output = longest(outputBits);
  layout.numbered = numbered;
  return layout;
}

}  // namespace platform::hidapi
