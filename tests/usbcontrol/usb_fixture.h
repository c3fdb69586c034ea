#pragma once
// The USB control on a fake HID bus with one receiver plugged in (vendor
// 0x1240, product 0x1000, 17-byte input and 8-byte output reports), in
// virtual time; its data events are kept as texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake_hid.h"
#include "platform/virtual_event_loop.h"
#include "tests/link/link_fixture.h"
#include "tests/support/text_escapes.h"
#include "usbcontrol/usb_io_control.h"

namespace usbtest {

using Bytes = std::vector<std::uint8_t>;
using linktest::hexBytes;

inline constexpr const char* kPath = "/dev/hidraw0";

// An input report of the receiver: ID 0, the sequence byte, the data bytes,
// zeros to the report's length.
inline Bytes inputReport(std::uint8_t seq, const Bytes& data, std::size_t length = 17) {
  Bytes r(std::max(length, data.size() + 2), 0);
  r[1] = seq;
  std::copy(data.begin(), data.end(), r.begin() + 2);
  return r;
}

// An output report as the receiver sees it: ID 0, command, value, zeros.
inline Bytes command(std::uint8_t cmd, std::uint8_t value, std::size_t length = 8) {
  Bytes r(length, 0);
  r[1] = cmd;
  r[2] = value;
  return r;
}

// "ack 13", "power FF", "data 24", "end", "start 10" or "cmd XX YY".
inline std::string describe(const Bytes& report) {
  auto hex = [](std::uint8_t b) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string{kDigits[b >> 4], kDigits[b & 0xF]};
  };
  if (report.size() < 3) return "short report";
  switch (report[1]) {
    case 2:
      return "data " + hex(report[2]);
    case 3:
      return report[2] == 0 ? "end" : "end " + hex(report[2]);
    case 6:
      return "ack " + hex(report[2]);
    case 17:
      return "power " + hex(report[2]);
    case 18:
      return "start " + hex(report[2]);
    default:
      return "cmd " + hex(report[1]) + " " + hex(report[2]);
  }
}

class UsbTest : public ::testing::Test {
 protected:
  UsbTest() : device(&hid.plugIn(kPath, 0x1240, 0x1000)) {
    usb.InputBufferDataEvent = [this](std::string& type, std::string& text, std::int16_t& id, std::int16_t& count) {
      events.push_back(type + " " + std::to_string(id) + " " + std::to_string(count) + " " +
                       testsupport::escape(text));
      if (onEvent) onEvent();
    };
  }

  // Opens the receiver as the program does: IDs, then PortOpen; the reports
  // of the opening are forgotten.
  void open() {
    (void)usb.setVendorID(1240);
    (void)usb.setProductID(1000);
    ASSERT_TRUE(usb.setPortOpen(true));
    device->clearOutputs();
  }

  // The device's output reports since the last look, described.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    for (const Bytes& r : device->outputs()) out.push_back(describe(r));
    device->clearOutputs();
    return out;
  }

  // One report arrives and one receive pass runs.
  void pass(std::uint8_t seq, const Bytes& data) {
    device->queueInput(inputReport(seq, data));
    usb.CheckVelmiraUSB();
  }

  platform::VirtualEventLoop loop;
  platform::FakeHid hid;
  platform::FakeHidDevice* device;
  skytally::usbcontrol::USB_IO usb{loop, hid};
  // "<DataType> <PacketID> <PacketCount> <BufferData>" per event.
  std::vector<std::string> events;
  std::function<void()> onEvent;
};

}  // namespace usbtest
