#pragma once
// A whole program context without a test framework, for benchmarks and fuzz
// targets: virtual time, an in-memory serial port, boxes that answer OK or
// Cancel, the USB control on a fake HID bus with no device and a settings
// folder of its own. The working folder stays where the process was started
// (a fuzzer's relative corpus and artifact paths depend on it).
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "commands/run_choice.h"
#include "platform/fake_hid.h"
#include "platform/memory_serial_port.h"
#include "platform/prompts.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "prodtest/forms.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/outer_space.h"
#include "ui/views.h"
#include "usbcontrol/usb_io_control.h"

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
    config.enterProgramFolder = false;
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

  // What one input leaves behind goes before the next: arrivals still
  // scheduled land, the receive state, counters, record and test state, the
  // displays and lists start afresh, the sky plot and Test windows are
  // discarded and the port's logs of what was written are emptied (kept, they
  // would grow with every input of a long fuzzing run). The port is closed.
  void freshInput();

  // A recording chosen for replay, then File > Run and Play, a line a step
  // without a wait, to its end.
  void playRecording(const std::string& gps);

  platform::VirtualEventLoop loop;
  QuietPrompts prompts;
  platform::MemorySerialPort port{loop};
  platform::MemoryUserSettings userSettings;
  platform::FakeHid hid;
  skytally::usbcontrol::USB_IO usb{loop, hid};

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

inline void HeadlessProgram::freshInput() {
  skytally::Program& p = *program_;
  loop.advance(1000);
  p.rx = skytally::link::ReceiveState{};
  p.stats.reset();
  p.rec = skytally::commands::RecordReplayState{};
  p.test = skytally::prodtest::TestState{};
  p.tables = skytally::decode::Tables{};
  p.ui.skyPlot = skytally::ui::SkyPlotState{};
  p.satellites().Satellite_List.clear();
  p.channels().Channel_List.clear();
  p.forms.unload(skytally::ui::OuterSpace::kName);
  // Closing the test window ends the program; here it only starts afresh.
  if (auto* test = p.forms.find<skytally::prodtest::Test>()) test->onUnload = nullptr;
  p.forms.unload(skytally::prodtest::Test::kName);
  (void)p.gps().Comm1.setPortOpen(false);
  port.clearOutputs();
  port.clearJournal();
}

inline void HeadlessProgram::playRecording(const std::string& gps) {
  skytally::Program& p = *program_;
  skytally::commands::ReplayChosen(p, gps);
  p.rec.ReplayStepDelay = 0;
  loop.callAfter(1, [&p] { p.nav().NavReplayControl.press(forms::ReplayBar::Button::Play); });
  p.nav().MnuFileTypeRun[0].click();
}

}  // namespace testsupport
