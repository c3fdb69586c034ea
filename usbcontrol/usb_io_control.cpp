/*
 * Runs a USB receiver as a control with properties, a polling loop and a data event. Setting
 * Enabled to True enters runLoop, which polls the open device; received bytes go through decode to
 * the sentence or packet decoder, and raise hands finished messages to the handler. Output goes
 * the other way, one command per byte through sendCommand. Handlers run inside the loop and may
 * close or reopen the port or change Enabled there, so enabled_, portOpen and openings_ are
 * checked again after calling out.
 */
#include "usbcontrol/usb_io_control.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/hex.h"

namespace skytally::usbcontrol {

namespace {

constexpr std::string_view kNmea = "NMEA";
constexpr std::uint8_t kPowerOn = 255;
constexpr std::uint8_t kPowerOff = 0;

namespace err = platform::err;

platform::Status notOpen() { return platform::Status::fail(err::kPortNotOpen, "no USB receiver is open"); }

const char* boolText(bool b) { return b ? "True" : "False"; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'a' && x <= 'z' ? x - 32 : x) == (y >= 'a' && y <= 'z' ? y - 32 : y);
         });
}

// Saved properties and their defaults.
namespace key {
constexpr std::string_view kEnabled = "Enabled";
constexpr std::string_view kInputBufferCount = "InputBufferCount";
constexpr std::string_view kPortOpen = "PortOpen";
constexpr std::string_view kPowerControl = "PowerControl";
constexpr std::string_view kProductID = "ProductID";
constexpr std::string_view kVendorID = "VendorID";
constexpr std::string_view kDataType = "DataType";
constexpr std::string_view kOutputData = "OutputData";
}  // namespace key

std::optional<std::string_view> lookup(const PropertyBag& bag, std::string_view k) {
  auto it = bag.find(k);
  if (it == bag.end()) return std::nullopt;
  return std::string_view(it->second);
}

// A missing key and a text other than True or False, in either case of letters, both give the
// fallback.
bool boolOf(const PropertyBag& bag, std::string_view k, bool fallback) {
  const auto v = lookup(bag, k);
  if (!v) return fallback;
  if (equalsNoCase(*v, "True")) return true;
  if (equalsNoCase(*v, "False")) return false;
  return fallback;
}

std::int16_t intOf(const PropertyBag& bag, std::string_view k, std::int16_t fallback) {
  const auto v = lookup(bag, k);
  if (!v) return fallback;
  std::int16_t n = 0;
  const auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), n);
  // The whole text must be a number that fits 16 signed bits; "12x" and "40000" both give the
  // fallback.
  return ec == std::errc() && end == v->data() + v->size() ? n : fallback;
}

}  // namespace

// Takes the decimal digits as hex digits: 1234 becomes 0x1234, not 0x04D2. Negative values and
// five-digit ones, which would need more than 16 bits, name no device.
std::optional<std::uint16_t> usbIdOfProperty(std::int16_t value) {
  if (value < 0) return std::nullopt;
  const std::string digits = std::to_string(value);
  if (digits.size() > 4) return std::nullopt;
  unsigned id = 0;
  for (char c : digits) id = (id << 4) | static_cast<unsigned>(c - '0');
  return static_cast<std::uint16_t>(id);
}

USB_IO::USB_IO(platform::EventLoop& loop, platform::Hid& hid) : loop_(loop), sys_(hid, loop) {}

platform::Status USB_IO::setVendorID(std::int16_t id) {
  vendorId_ = id;
  changed("VendorID");
  return {};
}

platform::Status USB_IO::setProductID(std::int16_t id) {
  productId_ = id;
  changed("ProductID");
  return {};
}

void USB_IO::openSequence() {
  const auto vendor = usbIdOfProperty(vendorId_);
  const auto product = usbIdOfProperty(productId_);
  if (!vendor || !product) {
    // An earlier device must not stay open under identifiers that name none, since setPortOpen
    // judges success by portOpen alone.
    sys_.CloseHid();
    openFailure_ = "VendorID " + std::to_string(vendorId_) + " and ProductID " + std::to_string(productId_) +
                   " name no USB device";
    return;
  }
  openFailure_ = sys_.OpenReceiver(*vendor, *product, false) ? std::string() : sys_.failure();
}

platform::Status USB_IO::setPortOpen(bool open) {
  // Whatever was gathered of a sentence or packet before is no part of what
  // comes now: a new run's first message is whole.
  sentences_.reset();
  packets_.reset();
  // Counts closings as well as openings, so that decode can tell when a handler has changed the
  // port in the middle of a block of data.
  ++openings_;
  platform::Status st;
  if (open) {
    openSequence();
    if (!portOpen()) st = platform::Status::fail(err::kDeviceUnavailable, openFailure_);
  } else {
    sys_.CloseHid();
  }
  changed("PortOpen");
  return st;
}

void USB_IO::USBPortOpen(bool value) {
  if (!value) openSequence();
  (void)setPortOpen(value);
}

platform::Status USB_IO::sendCommand(std::uint8_t command, std::uint8_t value) {
  if (!portOpen()) return notOpen();
  if (sys_.SendVelmiraUSBCmd(command, value)) return {};
  return platform::Status::fail(err::kDeviceUnavailable, sys_.lastResult());
}

platform::Status USB_IO::setPowerControl(bool on) {
  const platform::Status st = sendCommand(cmd::kPower, on ? kPowerOn : kPowerOff);
  // On only when the receiver was told so.
  power_ = on && st.isOk();
  changed("PowerControl");
  return st;
}

void USB_IO::PwrControl(bool value) {
  (void)sendCommand(cmd::kPower, value ? kPowerOn : kPowerOff);
  (void)setPowerControl(value);
}

platform::Status USB_IO::setDataType(std::string_view type) {
  dataType_ = std::string(type);
  changed("DataType");
  return {};
}

platform::Status USB_IO::setOutputData(std::string_view text) {
  // Stored before any check, so the property keeps the text even when sending it fails.
  outputData_ = std::string(text);
  platform::Status st;
  if (!text.empty()) {
    std::vector<std::uint8_t> bytes;
    if (text.front() == '$') {
      bytes.assign(text.begin(), text.end());
    } else if (auto pairs = platform::hexPairBytes(text)) {
      bytes = std::move(*pairs);
    } else {
      st = platform::Status::fail(err::kInvalidProperty, "OutputData is neither a sentence nor hex text");
    }
    // st is still good only if the text could be read, so malformed text is reported as such even
    // while the port is closed.
    if (st && !portOpen()) st = notOpen();
    // A receiver that stops taking bytes gets no end mark for a part message.
    for (std::size_t i = 0; st && i < bytes.size(); ++i) st = sendCommand(cmd::kData, bytes[i]);
    // Sent once after the last byte: "$A" goes out as data commands for 0x24 and 0x41, then this
    // end mark.
    if (st) st = sendCommand(cmd::kDataEnd, 0);
  }
  changed("OutputData");
  return st;
}

// With True this returns only after polling has stopped, so the change of Enabled is announced
// then, not at the start. By that time a handler has usually set enabled_ back to False.
platform::Status USB_IO::setEnabled(bool enabled) {
  enabled_ = enabled;
  platform::Status st;
  // Also inside a running loop (a handler that starts a polling of its own,
  // such as the production test during a Run): that loop runs in here, and
  // False ends both.
  if (enabled) st = runLoop();
  changed("Enabled");
  return st;
}

platform::Status USB_IO::runLoop() {
  const auto stop = [this] { return !enabled_ || loop_.ended(); };
  for (;;) {
    loop_.doEvents();
    if (portOpen()) {
      const Pass pass = receivePass();
      if (pass == Pass::Lost) {
        enabled_ = false;
        return platform::Status::fail(err::kDeviceUnavailable, sys_.failure());
      }
      // Handlers ran during the pass and may have cleared Enabled, so this is tested before any
      // idle wait. After a pass that brought a report the wait is skipped, so waiting reports are
      // read without delay.
      if (stop()) return {};
      // Nothing waiting: let the events run a while before asking again.
      if (pass != Pass::Report) (void)loop_.runUntil(stop, kIdlePollMs);
    } else {
      // Each pass would fail: wait for the port to open or the loop to end.
      // A wait that gives up (the program ending) ends the loop too.
      if (!loop_.runUntil([&] { return stop() || portOpen(); })) return {};
    }
    if (stop()) return {};
  }
}

void USB_IO::CheckVelmiraUSB() { (void)receivePass(); }

// Events run after each block is decoded, so a long pass does not hold up the rest of the program;
// handlers may therefore change the port or Enabled before the next block.
USB_IO::Pass USB_IO::receivePass() {
  return sys_.ReceivePass(lastSeq_, [this](std::span<const std::uint8_t> data) {
    decode(data);
    loop_.doEvents();
  });
}

// A handler called from raise may close or reopen the port, which resets both decoders. The rest
// of this block then belongs to the old run and is dropped, or it would end up in the new run's
// first message.
void USB_IO::decode(std::span<const std::uint8_t> data) {
  const std::uint32_t openings = openings_;
  // The comparison is exact, so any type other than "NMEA" in capitals is decoded as binary
  // packets.
  if (dataType_ == kNmea) {
    for (std::uint8_t b : data) {
      if (openings_ != openings) return;
      // A sentence has no ID or count of its own; the event carries those of the last good packet
      // header, 0 if there was none since the last reset.
      if (auto sentence = sentences_.feed(b)) raise(std::move(*sentence), packets_.PacketID(), packets_.PacketCount());
    }
    return;
  }
  for (std::uint8_t b : data) {
    if (openings_ != openings) return;
    packets_.push(b);
    while (auto packet = packets_.take()) {
      raise(std::move(packet->text), packet->id, packet->count);
      if (openings_ != openings) return;
    }
  }
}

void USB_IO::raise(std::string text, std::int16_t id, std::int16_t count) {
  BufferData = std::move(text);
  if (!InputBufferDataEvent) return;
  // The handler gets a copy of the type, so changing that argument does not switch the decoder.
  // BufferData is the member itself, and changes to it remain.
  std::string type = dataType_;
  InputBufferDataEvent(type, BufferData, id, count);
}

void USB_IO::InitProperties() {
  enabled_ = false;
  InputBufferCount = 0;
  power_ = false;
  productId_ = 0;
  vendorId_ = 0;
  dataType_ = std::string(kNmea);
  outputData_.clear();
}

// Assigns the fields directly instead of calling the setters, so loading starts no polling and
// sends no command to the receiver.
void USB_IO::ReadProperties(const PropertyBag& bag) {
  enabled_ = boolOf(bag, key::kEnabled, false);
  InputBufferCount = intOf(bag, key::kInputBufferCount, 0);
  // The stored PortOpen value opens nothing; a port is open only once found.
  (void)boolOf(bag, key::kPortOpen, false);
  power_ = boolOf(bag, key::kPowerControl, false);
  productId_ = intOf(bag, key::kProductID, 0);
  vendorId_ = intOf(bag, key::kVendorID, 0);
  const auto type = lookup(bag, key::kDataType);
  dataType_ = type ? std::string(*type) : std::string(kNmea);
  const auto output = lookup(bag, key::kOutputData);
  outputData_ = output ? std::string(*output) : std::string();
}

void USB_IO::WriteProperties(PropertyBag& bag) const {
  const auto put = [&bag](std::string_view k, std::string value, std::string_view fallback) {
    // A value equal to its default is removed, so an older entry cannot come back on the next
    // load. The defaults given here must match the fallbacks in ReadProperties, or a removed value
    // would load as something else.
    if (value == fallback) {
      bag.erase(std::string(k));
    } else {
      bag[std::string(k)] = std::move(value);
    }
  };
  put(key::kEnabled, boolText(enabled_), "False");
  put(key::kInputBufferCount, std::to_string(InputBufferCount), "0");
  put(key::kPortOpen, boolText(portOpen()), "False");
  put(key::kPowerControl, boolText(power_), "False");
  put(key::kProductID, std::to_string(productId_), "0");
  put(key::kVendorID, std::to_string(vendorId_), "0");
  put(key::kDataType, dataType_, kNmea);
  put(key::kOutputData, outputData_, "");
}

}  // namespace skytally::usbcontrol
