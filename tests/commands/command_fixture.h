#pragma once
// The command tests' program context: the common fixture with the USB control
// that journals what it is told, and helpers that turn message words into the
// bytes and hex text the wire and the control see.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/fake_usb_io.h"
#include "tests/support/program_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace testsupport {

inline std::vector<std::uint8_t> wireBytes(const std::vector<std::uint16_t>& words) {
  std::vector<std::uint8_t> out;
  for (std::uint16_t w : words) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return out;
}

inline std::string wireHex(const std::vector<std::uint16_t>& words) {
  std::string out;
  char buf[3];
  for (std::uint8_t b : wireBytes(words)) {
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(b));
    out += buf;
  }
  return out;
}

// The words of bytes written low byte first (an odd last byte is dropped).
inline std::vector<std::uint16_t> wordsOf(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint16_t> out;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  return out;
}

class CommandTest : public ProgramTest {
 protected:
  explicit CommandTest(skytally::Config config = {}) : ProgramTest(config, UsbControl::Fake) {}

  FakeUsbIo& usb() { return fakeUsb(); }

  // Running on the serial port. The main window is loaded first: its load
  // applies the (empty) settings file and starts the program stopped.
  void useRs232() {
    (void)p.nav();
    p.options().IO_Mode[0].setValue(true);
    (void)p.gps().Comm1.setPortOpen(true);
    p.gps().RunFlag.setChecked(true);
    port().clearOutputs();
  }
  // Running on the USB control.
  void useUsb() {
    (void)p.nav();
    p.options().IO_Mode[1].setValue(true);
    (void)usb().setPortOpen(true);
    p.gps().RunFlag.setChecked(true);
    usb().clearJournal();
    port().clearOutputs();
  }
};

}  // namespace testsupport
