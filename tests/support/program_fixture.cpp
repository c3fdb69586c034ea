/*
 * Makes temporary directories and assembles a program on test doubles. ProgramParts passes its own
 * members to the program, attaches the sample devices and wires it last.
 */
#include "tests/support/program_fixture.h"

#include <atomic>
#include <random>
#include <string>
#include <system_error>

namespace testsupport {

TempDir::TempDir() {
  static std::atomic<unsigned> counter{0};
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (;;) {
    path_ = base / ("skytally-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
    std::error_code ec;
    // An existing directory gives false, so another name is tried and no directory is shared.
    if (std::filesystem::create_directory(path_, ec)) break;
  }
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

ProgramParts::ProgramParts(skytally::Config config, UsbControl usbControl) {
  // The cast gives both branches one type, as the conditional needs.
  skytally::usbcontrol::UsbIo& control =
      usbControl == UsbControl::Fake ? static_cast<skytally::usbcontrol::UsbIo&>(fakeUsb) : usb;
  program = std::make_unique<skytally::Program>(loop, prompts, port, userSettings, platform::Paths(dir.path()),
                                                control, config);
  program->sample.hid = &hid;
  program->sample.comm = &sampleComm;
  program->wire();
}

}  // namespace testsupport
