#pragma once
// The receivers' USB vendor ID as the program hands it to the USB control:
// one to four decimal digits that are read as the hex digits of the ID
// ("1240" is 0x1240), the form the control's VendorID property takes. The
// build sets the default (CMake cache variable SKYTALLY_USB_VENDOR_ID); the
// environment variable SKYTALLY_USB_VID overrides it when the program starts.
#include <cstdint>
#include <optional>
#include <string_view>

namespace skytally {

inline constexpr const char* kUsbVendorIdVariable = "SKYTALLY_USB_VID";

constexpr std::optional<std::int16_t> ParseUsbVendorId(std::string_view text) {
  if (text.empty() || text.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return static_cast<std::int16_t>(value);
}

inline constexpr std::int16_t kUsbVendorIdDefault = *ParseUsbVendorId(SKYTALLY_USB_VENDOR_ID_DEFAULT);

}  // namespace skytally
