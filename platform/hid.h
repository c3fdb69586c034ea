#pragma once
// USB HID devices: list the present ones with their vendor and product IDs,
// open one by path, write output reports and read input reports.
//
// Reports are counted with their report-ID byte in front, also for a device
// whose reports are not numbered (byte 0 is then 0): an output report of
// length n is n bytes with byte 0 the report ID, and every input report comes
// back with its ID byte first. Statuses carry the system's error number and a
// text fit to show (the errno's text, with the device where it helps).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/status.h"

namespace platform {

struct HidDeviceInfo {
  std::string path;  // what open() takes, e.g. "/dev/hidraw3"
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

struct HidReportLengths {
  std::size_t input = 0;   // longest input report, ID byte included
  std::size_t output = 0;  // longest output report, ID byte included
};

// An input read: the report, or none within the time allowed.
struct HidRead {
  bool timedOut = false;
  std::vector<std::uint8_t> report;  // ID byte first
};

class HidDevice {
 public:
  virtual ~HidDevice() = default;
  // From the device's report descriptor; fails when it cannot be read.
  virtual Result<HidReportLengths> reportLengths() = 0;
  // One output report, byte 0 the report ID.
  virtual Status write(std::span<const std::uint8_t> report) = 0;
  // One input report, waiting at most timeoutMs (0: only what already
  // arrived). A failure means the device is gone or broken.
  virtual Result<HidRead> read(std::uint32_t timeoutMs) = 0;
};

class Hid {
 public:
  virtual ~Hid() = default;
  // Every present HID device, in an order that stays the same while the
  // devices do.
  virtual Result<std::vector<HidDeviceInfo>> enumerate() = 0;
  // Opens for reading and writing; fails with the system's reason (a
  // missing permission is EACCES).
  virtual Result<std::unique_ptr<HidDevice>> open(const std::string& path) = 0;
};

}  // namespace platform
