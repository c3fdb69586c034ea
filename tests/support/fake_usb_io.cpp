/*
 * Keeps the control's properties in memory and passes each assignment through note, which journals
 * it and hands its status back to the caller. Data travels the other way: bytes given to receive
 * go into one of two decoders, chosen by dataType_, and what these complete reaches the program's
 * handler through raiseDataEvent. Setting PortOpen to either value empties both decoders, so half
 * a sentence or packet never carries over into the next opening.
 */
#include "tests/support/fake_usb_io.h"

#include <utility>

#include "platform/virtual_event_loop.h"
#include "usbcontrol/usb_io_control.h"

namespace testsupport {

namespace {
const char* boolText(bool b) { return b ? "True" : "False"; }
platform::Status notOpen() { return platform::Status::fail(platform::err::kPortNotOpen, "USB port not open"); }
}  // namespace

platform::Status FakeUsbIo::note(std::string entry, platform::Status st) {
  // A failed status leaves its code in the entry: with 8012, "PowerControl=True" becomes
  // "PowerControl=True !8012".
  if (!st) entry += " !" + std::to_string(st.code);
  journal_.push_back(std::move(entry));
  return st;
}

platform::Status FakeUsbIo::setVendorID(std::int16_t id) {
  vendor_ = id;
  return note("VendorID=" + std::to_string(id), platform::Status::ok());
}

platform::Status FakeUsbIo::setProductID(std::int16_t id) {
  product_ = id;
  return note("ProductID=" + std::to_string(id), platform::Status::ok());
}

platform::Status FakeUsbIo::setPortOpen(bool open) {
  // As the real control: a new opening starts its reassembly afresh.
  sentences_.reset();
  packets_.reset();
  platform::Status st;
  if (!open) {
    open_ = false;
  } else if (!anyDevice_ &&
             (!device_ || skytally::usbcontrol::usbIdOfProperty(vendor_) != device_->first ||
              skytally::usbcontrol::usbIdOfProperty(product_) != device_->second)) {
    st = platform::Status::fail(platform::err::kDeviceUnavailable, "USB receiver not found");
  } else {
    open_ = true;
  }
  return note(std::string("PortOpen=") + boolText(open), std::move(st));
}

platform::Status FakeUsbIo::setPowerControl(bool on) {
  platform::Status st;
  if (open_) {
    power_ = on;
  } else {
    st = notOpen();
  }
  return note(std::string("PowerControl=") + boolText(on), std::move(st));
}

bool FakeUsbIo::powerControl() const { return powerReadBack_.value_or(power_); }

platform::Status FakeUsbIo::setEnabled(bool enabled) {
  // Only the change from False to True starts the loop, so a handler that sets True again while it
  // runs does not nest a second one.
  const bool start = enabled && !enabled_;
  enabled_ = enabled;
  // Journaled before the loop runs, so that "Enabled=True" stands ahead of whatever the handlers
  // assign meanwhile.
  const auto st = note(std::string("Enabled=") + boolText(enabled), platform::Status::ok());
  if (start && loop_ != nullptr) loop_->runUntil([this] { return !enabled_ || loop_->ended(); });
  return st;
}

platform::Status FakeUsbIo::setDataType(std::string_view type) {
  dataType_ = std::string(type);
  return note("DataType=" + dataType_, platform::Status::ok());
}

platform::Status FakeUsbIo::setOutputData(std::string_view text) {
  platform::Status st;
  if (!text.empty() && !open_) {
    st = notOpen();
  } else {
    outputs_.emplace_back(text);
  }
  return note("OutputData=" + std::string(text), std::move(st));
}

void FakeUsbIo::setDevicePresent(bool present) {
  anyDevice_ = present;
  device_.reset();
}

void FakeUsbIo::plugIn(std::uint16_t vendor, std::uint16_t product) {
  anyDevice_ = false;
  device_ = std::make_pair(vendor, product);
}

bool FakeUsbIo::raiseDataEvent(std::string bufferData, std::int16_t packetId, std::int16_t packetCount) {
  if (!InputBufferDataEvent) return false;
  // The handler is given a copy, so nothing it does to its argument reaches dataType_.
  std::string type = dataType_;
  InputBufferDataEvent(type, bufferData, packetId, packetCount);
  return true;
}

void FakeUsbIo::raiseDataEventAfter(std::uint32_t ms, std::string bufferData, std::int16_t packetId,
                                    std::int16_t packetCount) {
  // Scheduling goes through the virtual loop; with no loop, or one of another type, the cast gives
  // null and the event is dropped without a sign.
  auto* virtualLoop = dynamic_cast<platform::VirtualEventLoop*>(loop_);
  if (virtualLoop == nullptr) return;
  virtualLoop->callAfter(ms, [this, alive = std::weak_ptr<bool>(alive_), bufferData = std::move(bufferData), packetId,
                             packetCount] {
    // The alive check must come first, because the captured this may already be destroyed; open_
    // and enabled_ are then judged when the event comes due, not when it was scheduled.
    if (!alive.expired() && open_ && enabled_) raiseDataEvent(bufferData, packetId, packetCount);
  });
}

void FakeUsbIo::receive(std::span<const std::uint8_t> bytes) {
  for (std::uint8_t b : bytes) {
    if (dataType_ == "NMEA") {
      if (auto sentence = sentences_.feed(b)) raiseDataEvent(std::move(*sentence), packets_.PacketID(), packets_.PacketCount());
    } else {
      // The packet decoder is emptied after each byte, so the events go out in packet order and
      // before the next byte is looked at.
      packets_.push(b);
      while (auto packet = packets_.take()) raiseDataEvent(std::move(packet->text), packet->id, packet->count);
    }
  }
}

}  // namespace testsupport
