#pragma once
// A whole program context on test doubles: virtual time, scripted boxes, an
// in-memory serial port and user settings, the USB control on a fake HID bus
// with no device plugged in, and a settings folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <system_error>

#include "platform/fake_hid.h"
#include "platform/memory_serial_port.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "state/program.h"
#include "tests/support/fake_usb_io.h"
#include "tests/support/scripted_prompts.h"
#include "usbcontrol/usb_io_control.h"

namespace testsupport {

// A fresh, empty directory under the system's temp folder, removed afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Puts the working folder back as it was, for a test that moves it (the
// port window enters the program's folder).
class KeepWorkingFolder {
 public:
  KeepWorkingFolder() : before_(std::filesystem::current_path()) {}
  ~KeepWorkingFolder() {
    std::error_code ec;
    std::filesystem::current_path(before_, ec);
  }
  KeepWorkingFolder(const KeepWorkingFolder&) = delete;
  KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;

 private:
  std::filesystem::path before_;
};

// Which USB control the program hosts: the real one on the fake HID bus
// (empty until a test plugs a device in), or the scripted fake that journals
// what it is told.
enum class UsbControl { Real, Fake };

struct ProgramParts {
  explicit ProgramParts(skytally::Config config = {}, UsbControl usbControl = UsbControl::Real);

  platform::VirtualEventLoop loop;
  ScriptedPrompts prompts{&loop};
  platform::MemorySerialPort port{loop};
  platform::MemoryUserSettings userSettings;
  TempDir dir;
  // The HID bus of the control and of the sample application; its serial port.
  platform::FakeHid hid;
  skytally::usbcontrol::USB_IO usb{loop, hid};
  platform::MemorySerialPort sampleComm{loop};
  FakeUsbIo fakeUsb{&loop};
  std::unique_ptr<skytally::Program> program;
};

// Fixture: `p` is the program context, wired with the real implementations.
class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(skytally::Config config = {}, UsbControl usbControl = UsbControl::Real)
      : parts_(config, usbControl), p(*parts_.program) {}

  platform::VirtualEventLoop& loop() { return parts_.loop; }
  ScriptedPrompts& prompts() { return parts_.prompts; }
  platform::MemorySerialPort& port() { return parts_.port; }
  platform::MemoryUserSettings& userSettings() { return parts_.userSettings; }
  const std::filesystem::path& dir() const { return parts_.dir.path(); }
  // The scripted USB control (the program hosts it with UsbControl::Fake).
  FakeUsbIo& fakeUsb() { return parts_.fakeUsb; }
  // The real control (hosted with UsbControl::Real) and its HID bus.
  skytally::usbcontrol::USB_IO& realUsb() { return parts_.usb; }
  platform::FakeHid& hid() { return parts_.hid; }
  platform::MemorySerialPort& sampleComm() { return parts_.sampleComm; }

 private:
  ProgramParts parts_;

 protected:
  skytally::Program& p;
};

}  // namespace testsupport
