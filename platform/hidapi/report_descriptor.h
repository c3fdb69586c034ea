#pragma once
// What a HID report descriptor says about report lengths: the longest input
// and output report, counted with the report-ID byte in front (also when the
// reports are not numbered), and whether they are numbered.
#include <cstdint>
#include <optional>
#include <span>

#include "platform/hid.h"

namespace platform::hidapi {

struct ReportLayout {
  HidReportLengths lengths;
  bool numbered = false;  // the descriptor has Report ID items
};

// Nullopt for a descriptor that ends inside an item or pops more global
// states than it pushed.
std::optional<ReportLayout> parseReportDescriptor(std::span<const std::uint8_t> descriptor);

}  // namespace platform::hidapi
