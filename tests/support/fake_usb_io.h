#pragma once
// A USB control of tests. Every property assignment is journaled in order
// ("PortOpen=True", "DataType=BINARY", "OutputData=FF81...", failed ones with
// " !<error>"), so a test sees exactly what the program told the control.
// The device side is scripted: whether a receiver is plugged in (and with
// which identifiers), what the power state reads back, and data events, given
// as texts or as the receiver's bytes, which are cut as the real control cuts
// them (packets in its form: header words "81FF..." high byte first, the
// body as received, then "FF81").
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_loop.h"
#include "usbcontrol/reassembly.h"
#include "usbcontrol/usb_io.h"

namespace testsupport {

class FakeUsbIo : public skytally::usbcontrol::UsbIo {
 public:
  // With a loop, Enabled = True runs the control's polling loop (events and
  // scheduled data events run) until a handler sets Enabled to False, as the
  // real control does; without one Enabled is only recorded.
  explicit FakeUsbIo(platform::EventLoop* loop = nullptr) : loop_(loop) {}

  platform::Status setVendorID(std::int16_t id) override;
  std::int16_t vendorID() const override { return vendor_; }
  platform::Status setProductID(std::int16_t id) override;
  std::int16_t productID() const override { return product_; }
  // Opens when a device is plugged in whose identifiers match VendorID and
  // ProductID read as hex digits (1000 means 0x1000); else fails with 68.
  platform::Status setPortOpen(bool open) override;
  bool portOpen() const override { return open_; }
  // Fails while closed (8012). Reads back the last value set unless the
  // device is scripted to read back something else.
  platform::Status setPowerControl(bool on) override;
  bool powerControl() const override;
  platform::Status setEnabled(bool enabled) override;
  bool enabled() const override { return enabled_; }
  platform::Status setDataType(std::string_view type) override;
  std::string dataType() const override { return dataType_; }
  // The empty text is accepted always; any other fails while closed (8012).
  platform::Status setOutputData(std::string_view text) override;

  // --- the device side ---
  // Any identifiers open (the default), or none.
  void setDevicePresent(bool present);
  // Only a device with exactly these USB identifiers is present.
  void plugIn(std::uint16_t vendor, std::uint16_t product);
  // PowerControl reads back this value (nullopt: what was last set).
  void setPowerReadBack(std::optional<bool> value) { powerReadBack_ = value; }
  // Raises the data event now with the control's data type; false when no
  // handler is set.
  bool raiseDataEvent(std::string bufferData, std::int16_t packetId = 0, std::int16_t packetCount = 0);
  // Raises it after ms of loop time, if the port is then open and enabled
  // (needs the loop).
  void raiseDataEventAfter(std::uint32_t ms, std::string bufferData, std::int16_t packetId = 0,
                           std::int16_t packetCount = 0);
  // Bytes of the receiver: by DataType joined into sentences ("NMEA") or
  // packets (any other), and one data event raised per whole one, with the
  // ID and count the real control gives it.
  void receive(std::span<const std::uint8_t> bytes);

  // --- what the program did ---
  // Every assignment in order.
  const std::vector<std::string>& journal() const { return journal_; }
  void clearJournal() {
    journal_.clear();
    outputs_.clear();
  }
  // The texts that OutputData accepted, in order.
  const std::vector<std::string>& outputData() const { return outputs_; }

 private:
  platform::Status note(std::string entry, platform::Status st);

  platform::EventLoop* loop_;
  // Scheduled events check this so a control destroyed first is left alone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::int16_t vendor_ = 0;
  std::int16_t product_ = 0;
  bool open_ = false;
  bool power_ = false;
  bool enabled_ = false;
  std::string dataType_ = "NMEA";
  bool anyDevice_ = true;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> device_;
  std::optional<bool> powerReadBack_;
  skytally::usbcontrol::SentenceDecoder sentences_;
  skytally::usbcontrol::PacketDecoder packets_;
  std::vector<std::string> journal_;
  std::vector<std::string> outputs_;
};

}  // namespace testsupport
