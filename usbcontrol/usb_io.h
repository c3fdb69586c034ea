#pragma once
// The USB receiver control as the program hosts it on its main window
// ("USB_IO1"): driven only through its properties and its data event.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace skytally::usbcontrol {

class UsbIo {
 public:
  virtual ~UsbIo() = default;

  // Stored as given; opening reads their decimal digits as the hex digits of
  // the USB identifier (1000 means 0x1000).
  virtual platform::Status setVendorID(std::int16_t id) = 0;
  virtual std::int16_t vendorID() const = 0;
  virtual platform::Status setProductID(std::int16_t id) = 0;
  virtual std::int16_t productID() const = 0;

  // True finds the device by its identifiers and opens it (68, with the
  // reason in words, when it cannot); False closes it. Reads back whether a
  // device is open.
  virtual platform::Status setPortOpen(bool open) = 0;
  virtual bool portOpen() const = 0;

  // Sends the receiver's power-on or power-off command; reads back True only
  // once a power-on command was written.
  virtual platform::Status setPowerControl(bool on) = 0;
  virtual bool powerControl() const = 0;

  // True runs the control's polling loop, which lets events run, raises the
  // data events and returns only when a handler has set Enabled to False, or
  // with 68 (and Enabled False) when the open device went away. True set by
  // a handler inside the loop polls in there too; False ends both.
  virtual platform::Status setEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;

  // "NMEA" or "BINARY": how received data is cut into sentences or packets.
  virtual platform::Status setDataType(std::string_view type) = 0;
  virtual std::string dataType() const = 0;

  // "$..." goes out character by character; other text as hex pairs, one
  // byte each; the empty text sends nothing. Fails while the port is closed.
  virtual platform::Status setOutputData(std::string_view text) = 0;

  // Data bytes the receiver sent behind a box that did not fit in the
  // control's own input (see VelmiraSysCalls::TakeWaiting), since last asked.
  virtual std::size_t takeOverflowCount() { return 0; }

  // Raised once per complete sentence ("$" through LF) or binary packet (hex
  // text of the header words, the data words and checksum as received, then
  // "FF81", which is no part of it); all arguments by reference.
  std::function<void(std::string& dataType, std::string& bufferData, std::int16_t& packetId,
                     std::int16_t& packetCount)>
      InputBufferDataEvent;
};

}  // namespace skytally::usbcontrol
