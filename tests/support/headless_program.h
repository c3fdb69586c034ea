#pragma once
// A whole program context without a test framework, for benchmarks and fuzz
// targets: virtual time, an in-memory serial port, boxes that answer OK or
// Cancel, a USB control with no device and a settings folder of its own.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/program.h"
#include "platform/memory_serial_port.h"
#include "platform/prompts.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "usbcontrol/usb_io.h"

namespace testsupport {

class QuietPrompts : public platform::Prompts {
 public:
  platform::MsgAnswer messageBox(std::string_view, platform::MsgButtons, platform::MsgIcon,
                                 std::string_view) override {
    return platform::MsgAnswer::Ok;
  }
  std::optional<std::string> inputBox(std::string_view, std::string_view, std::string_view) override {
    return std::nullopt;
  }
  std::optional<std::string> fileDialog(const platform::FileDialogRequest&) override { return std::nullopt; }
  void beep() override {}
};

class HeadlessProgram {
 public:
  explicit HeadlessProgram(skytally::Config config = {}) : dir_(makeDir()) {
    program_ = std::make_unique<skytally::Program>(loop, prompts, port, userSettings, platform::Paths(dir_), usb,
                                                   config);
    program_->wire();
    program_->nav();  // the program starts with its main window
  }
  ~HeadlessProgram() {
    program_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  skytally::Program& p() { return *program_; }

  platform::VirtualEventLoop loop;
  QuietPrompts prompts;
  platform::MemorySerialPort port{loop};
  platform::MemoryUserSettings userSettings;
  skytally::usbcontrol::DetachedUsbIo usb{loop};

 private:
  static std::filesystem::path makeDir() {
    static std::atomic<unsigned> counter{0};
    auto dir = std::filesystem::temp_directory_path() /
               ("skytally-headless-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
  }

  std::filesystem::path dir_;
  std::unique_ptr<skytally::Program> program_;
};

}  // namespace testsupport
