#pragma once
// The whole program live for the end-to-end runs: its real windows on the Qt
// front end (offscreen), the real serial port on the simulated receiver's
// pseudo-terminal as COM1, settings in a folder of its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/fake_hid.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/termios_serial_port.h"
#include "platform/user_settings.h"
#include "qt_test_util.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/support/scripted_prompts.h"
#include "tools/sim/pty_session.h"
#include "ui/startup.h"
#include "usbcontrol/usb_io_control.h"

namespace qttest {

namespace sim = skytally::sim;

// Generous: a loaded two-core machine running sanitizer builds.
inline constexpr std::uint32_t kLiveWithinMs = 60000;

// The simulated receiver on its own thread, stepping in real time.
class SimulatedReceiver {
 public:
  explicit SimulatedReceiver(sim::Protocol protocol) {
    sim::Options options;
    options.protocol = protocol;
    options.start = sim::parseUtc("2024-03-05T10:20:30");
    std::string error;
    session_ = sim::PtySession::open(options, sim::PtySession::Clock::now(), *options.start, error);
    if (!session_) {
      error_ = error;
      return;
    }
    thread_ = std::thread([this] {
      while (!stop_.load()) {
        const auto now = sim::PtySession::Clock::now();
        session_->step(now);
        session_->wait(std::min(session_->idleFor(now), std::chrono::milliseconds{50}));
      }
    });
  }
  ~SimulatedReceiver() { stop(); }
  SimulatedReceiver(const SimulatedReceiver&) = delete;
  SimulatedReceiver& operator=(const SimulatedReceiver&) = delete;

  void stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  bool ok() const { return session_ != nullptr; }
  const std::string& error() const { return error_; }
  const std::string& devicePath() const { return session_->devicePath(); }
  // Only once stopped.
  const sim::ReceiverStats& stats() const { return session_->receiver().stats(); }

 private:
  std::unique_ptr<sim::PtySession> session_;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The program on the Qt front end, its real serial port on the simulated
// receiver's pseudo-terminal as COM1.
class LiveProgram {
 protected:
  // A bench set-up on COM1 for the simulator's protocol, at 19200 baud (the
  // program polls every 350 ms and reads every sentence that waits).
  void startOn(sim::Protocol protocol, std::string_view dataType, skytally::Config config = {}) {
    receiver_ = std::make_unique<SimulatedReceiver>(protocol);
    ASSERT_TRUE(receiver_->ok()) << receiver_->error();
    ::setenv("SKYTALLY_COM1", receiver_->devicePath().c_str(), 1);
    std::ofstream(paths_.settingsIni(), std::ios::binary)
        << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=" << dataType
        << "\r\n[SERIAL]\r\nMODE=RS232\r\n[UNITS]\r\nLATLON=1\r\n";
    program_ = std::make_unique<skytally::Program>(loop_, prompts_, port_, userSettings_, paths_, usb_, config);
    program_->wire();
    view_ = std::make_unique<platform::qt::FormsView>(program_->forms);
    skytally::ui::StartProgram(*program_);
    qttest::settle();
    QDir().mkpath(QString::fromStdString(dir_));
  }

  void stopAll() {
    view_.reset();
    program_.reset();
    if (receiver_) receiver_->stop();
    ::unsetenv("SKYTALLY_COM1");
  }

  skytally::Program& p() { return *program_; }

  // A menu item as the user chooses it.
  void choose(forms::MenuItem& item) {
    QAction* action = view_->action(item);
    ASSERT_NE(action, nullptr) << item.caption();
    action->trigger();
  }

  // A picture of the window, in the build tree.
  void save(const forms::Form& form, const std::string& name) {
    const std::string path = dir_ + "/" + name + ".png";
    EXPECT_TRUE(platform::qt::saveFormPng(form, path)) << path;
  }

  std::unique_ptr<SimulatedReceiver> receiver_;
  platform::qt::QtEventLoop loop_;
  testsupport::ScriptedPrompts prompts_{&loop_};
  platform::TermiosSerialPort port_;
  platform::MemoryUserSettings userSettings_;
  testsupport::TempDir home_;
  platform::Paths paths_{home_.path()};
  platform::FakeHid hid_;
  skytally::usbcontrol::USB_IO usb_{loop_, hid_};
  std::unique_ptr<skytally::Program> program_;
  std::unique_ptr<platform::qt::FormsView> view_;
  std::string dir_ = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/live";
};

}  // namespace qttest
