/*
 * Implements the USB control without a device: identifiers and data type are stored, while opening
 * the port, power commands and non-empty output report failure. Enabling still blocks and lets
 * events run, as callers of the interface expect.
 */
#include "usbcontrol/usb_io.h"

namespace skytally::usbcontrol {

platform::Status DetachedUsbIo::setVendorID(std::int16_t id) {
  vendor_ = id;
  return {};
}

platform::Status DetachedUsbIo::setProductID(std::int16_t id) {
  product_ = id;
  return {};
}

platform::Status DetachedUsbIo::setPortOpen(bool open) {
  if (!open) return {};
  return platform::Status::fail(platform::err::kDeviceUnavailable, "no USB receiver support in this build");
}

platform::Status DetachedUsbIo::setPowerControl(bool on) {
  // Without a device the power command cannot go out; the read-back stays off.
  (void)on;
  return platform::Status::fail(platform::err::kPortNotOpen, "USB port not open");
}

platform::Status DetachedUsbIo::setEnabled(bool enabled) {
  if (!enabled) {
    enabled_ = false;
    return {};
  }
  if (enabled_) return {};
  enabled_ = true;
  // Waits until an event handler calls setEnabled(false) or the event loop ends. A second True
  // from such a handler returns at once above, so waits do not nest.
  loop_.runUntil([this] { return !enabled_ || loop_.ended(); });
  return {};
}

platform::Status DetachedUsbIo::setDataType(std::string_view type) {
  dataType_ = std::string(type);
  return {};
}

platform::Status DetachedUsbIo::setOutputData(std::string_view text) {
  if (text.empty()) return {};
  return platform::Status::fail(platform::err::kPortNotOpen, "USB port not open");
}

}  // namespace skytally::usbcontrol
