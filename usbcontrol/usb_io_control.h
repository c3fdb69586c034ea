#pragma once
// USB_IO, the USB receiver control of libcordlink: links its host to one
// receiver attached as a USB HID device. The host drives it through its
// properties and handles its data event; setting Enabled runs the polling
// loop on the host's event loop, so the host's events, timers and handlers
// (the data event's among them) run inside it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/hid.h"
#include "usbcontrol/reassembly.h"
#include "usbcontrol/usb_io.h"
#include "usbcontrol/velmira_sys_calls.h"

namespace skytally::usbcontrol {

// The saved properties, by key, as texts ("True", "1240", "NMEA").
using PropertyBag = std::map<std::string, std::string, std::less<>>;

class USB_IO final : public UsbIo {
 public:
  // How long the loop waits for the events to run when the receiver has
  // nothing to say, before it asks again.
  static constexpr std::uint32_t kIdlePollMs = 10;

  USB_IO(platform::EventLoop& loop, platform::Hid& hid);
  USB_IO(const USB_IO&) = delete;
  USB_IO& operator=(const USB_IO&) = delete;

  // --- properties ---
  platform::Status setVendorID(std::int16_t id) override;
  std::int16_t vendorID() const override { return vendorId_; }
  platform::Status setProductID(std::int16_t id) override;
  std::int16_t productID() const override { return productId_; }
  platform::Status setPortOpen(bool open) override;
  bool portOpen() const override { return sys_.MyDeviceDetected(); }
  platform::Status setPowerControl(bool on) override;
  bool powerControl() const override { return power_; }
  platform::Status setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  platform::Status setDataType(std::string_view type) override;
  std::string dataType() const override { return dataType_; }
  platform::Status setOutputData(std::string_view text) override;
  const std::string& outputData() const { return outputData_; }
  std::size_t takeOverflowCount() override { return sys_.takeOverflowCount(); }
  // The most data bytes kept behind a box (tests make it small).
  void setInputBound(std::size_t bytes) { sys_.setInputBound(bytes); }
  // Let-only: the open sequence, then PortOpen := value (True opens once).
  void USBPortOpen(bool value);
  // Let-only: the power command, then PowerControl := value (sent again).
  void PwrControl(bool value);

  // Plain storage.
  std::int16_t InputBufferCount = 0;
  // The last sentence or packet; set before each data event.
  std::string BufferData;

  // --- methods ---
  // One receive pass: reads a report; a new one (its sequence byte differs
  // from the last) is decoded; every report read is acknowledged.
  void CheckVelmiraUSB();
  bool VelmiraUSBReadComplete(std::uint8_t seqAck) { return sys_.VelmiraUSBReadComplete(seqAck); }
  void AppendPacketByte(std::string_view byteText) { packets_.AppendPacketByte(byteText); }
  std::string CalcDataChkSum(std::span<const std::string> dataWord, std::int32_t packetDataCount) const {
    return usbcontrol::CalcDataChkSum(dataWord, packetDataCount);
  }
  // Sets the header-mismatch flag for these words.
  void HdrChkSum(std::span<const std::string> hdrWord) { hdrMismatch_ = HdrChkSumMismatch(hdrWord); }
  bool headerMismatch() const { return hdrMismatch_; }
  std::string CalcHdrChkSum(std::span<const std::string> hdrWord) const { return usbcontrol::CalcHdrChkSum(hdrWord); }
  void PutResults(std::string results) { sys_.PutResults(std::move(results)); }
  void GetDeviceCapabilities() { sys_.GetDeviceCapabilities(); }
  bool FindHid(std::uint16_t vendorId, std::uint16_t productId) { return sys_.FindHid(vendorId, productId); }
  bool FindTheHid(std::uint16_t vendorId, std::uint16_t productId) { return sys_.FindTheHid(vendorId, productId); }
  bool SendVelmiraUSBCmd(std::uint8_t command, std::uint8_t value) { return sys_.SendVelmiraUSBCmd(command, value); }

  // Told the name of every property assigned.
  std::function<void(std::string_view name)> PropertyChanged;

  // --- saved properties ---
  void InitProperties();
  // Each key, or its default; opens nothing and sends nothing.
  void ReadProperties(const PropertyBag& bag);
  // Each property that differs from its default.
  void WriteProperties(PropertyBag& bag) const;

  // --- for the host and tests ---
  const VelmiraSysCalls& hid() const { return sys_; }
  const PacketDecoder& packets() const { return packets_; }
  std::uint8_t lastSequence() const { return lastSeq_; }

 private:
  using Pass = VelmiraSysCalls::Pass;
  Pass receivePass();
  void decode(std::span<const std::uint8_t> data);
  void raise(std::string text, std::int16_t id, std::int16_t count);
  void openSequence();
  platform::Status sendCommand(std::uint8_t command, std::uint8_t value);
  platform::Status runLoop();
  void changed(std::string_view name) {
    if (PropertyChanged) PropertyChanged(name);
  }

  platform::EventLoop& loop_;
  VelmiraSysCalls sys_;
  SentenceDecoder sentences_;
  PacketDecoder packets_;
  // Counts opens and closes: a report whose event handler closed or opened
  // the port feeds nothing more of itself to what comes after.
  std::uint32_t openings_ = 0;

  std::string outputData_;
  std::string dataType_ = "NMEA";
  bool enabled_ = false;
  bool power_ = false;
  std::int16_t productId_ = 0;
  std::int16_t vendorId_ = 0;
  std::uint8_t lastSeq_ = 0;
  bool hdrMismatch_ = false;
  // Why the last open failed, for the status of PortOpen.
  std::string openFailure_;
};

// The USB ID a VendorID or ProductID property stands for: its decimal
// digits read as hex digits (1000 -> 0x1000); none for a negative value or
// one whose digits make more than four hex digits.
std::optional<std::uint16_t> usbIdOfProperty(std::int16_t value);

}  // namespace skytally::usbcontrol
