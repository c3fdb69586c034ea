// The serial receive path on a real terminal device: a pseudo-terminal pair
// stands in for the cable, the receiver writes to its far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "link/receive_loop.h"
#include "platform/termios_serial_port.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "state/program.h"
#include "tests/link/link_fixture.h"
#include "tests/support/fake_usb_io.h"
#include "tests/support/program_fixture.h"
#include "tests/support/scripted_prompts.h"
#include "ui/navigation_fm.h"

namespace {

// Used both as the port number and in the name of the environment variable SKYTALLY_COM9, so the
// two must agree.
constexpr int kComNumber = 9;

// Runs a whole Program over a real terminal device. The test holds the master end and plays the
// receiver; the program's serial port opens the other end.
class PtyReceive : public ::testing::Test {
 protected:
  void SetUp() override {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process. The
    // other end can be opened only after grantpt and unlockpt.
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    char name[128];
    ASSERT_EQ(::ptsname_r(master_, name, sizeof name), 0);
    ::setenv(("SKYTALLY_COM" + std::to_string(kComNumber)).c_str(), name, 1);
    program_ = std::make_unique<skytally::Program>(loop_, prompts_, port_, settings_, platform::Paths(dir_.path()),
                                                   usb_, skytally::Config{.keldorOption = false});
    program_->wire();
    skytally::Program& p = *program_;
    p.nav();
    // Both hooks record one short text for each decoded message, so a single list shows content
    // and order. The first data word is at index 1, and fields[2] is the item after the sentence
    // name, here the time.
    p.hooks.DecodeBinaryMsg = [this](std::int16_t id, skytally::link::WordArray& words) {
      decoded.push_back(std::to_string(id) + " " + linktest::shown(words[1]));
    };
    p.hooks.DecodeNMEAMsg = [this](std::string_view kind, skytally::decode::NmeaFields& fields) {
      decoded.push_back(std::string(kind) + " " + fields[2]);
    };
    p.options().IO_Mode[0].setValue(true);
    ASSERT_TRUE(port_.setCommPort(kComNumber));
    // 9600 baud, no parity, eight data bits, one stop bit.
    ASSERT_TRUE(port_.setSettings("9600,n,8,1"));
    ASSERT_TRUE(port_.setPortOpen(true));
  }
  // GoogleTest calls this even when an assertion in SetUp failed, hence the check that the master
  // end was opened. The program goes first, while the device it uses still exists.
  void TearDown() override {
    program_.reset();
    if (master_ >= 0) ::close(master_);
    ::unsetenv(("SKYTALLY_COM" + std::to_string(kComNumber)).c_str());
  }

  // The receiver sends; returns once the port has all of it waiting.
  void receiverSends(const std::string& bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The kernel delivers the bytes in its own time, so this polls against the real clock for up
    // to two seconds. The count covers everything waiting, so the port must be empty before the
    // call; a failed query counts as zero.
    while (port_.inBufferCount().valueOr(0) < static_cast<int>(bytes.size())) {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the bytes did not arrive";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  skytally::Program& p() { return *program_; }

  std::vector<std::string> decoded;

 private:
  int master_ = -1;
  platform::VirtualEventLoop loop_;
  testsupport::ScriptedPrompts prompts_{&loop_};
  platform::TermiosSerialPort port_;
  platform::MemoryUserSettings settings_;
  testsupport::TempDir dir_;
  testsupport::FakeUsbIo usb_;
  // Declared last, so it is destroyed before the loop, port and settings it was built on.
  std::unique_ptr<skytally::Program> program_;
};

TEST_F(PtyReceive, BinaryMessagesAndNmeaSentencesComeThrough) {
  p().options().GPSDataType[1].setValue(true);
  const auto msg = linktest::receivedMessage(1003, {0x0A05});
  // Built from iterators, because a binary message can contain zero bytes that would end a C
  // string.
  receiverSends(std::string(msg.begin(), msg.end()));
  skytally::link::ReceiveLoop(p());
  EXPECT_EQ(decoded, std::vector<std::string>{"1003 0A05"});

  p().options().GPSDataType[0].setValue(true);
  receiverSends(linktest::sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"));
  skytally::link::ReceiveLoop(p());
  EXPECT_EQ(decoded, (std::vector<std::string>{"1003 0A05", "GGA 123519"}));
  // Binary messages and NMEA sentences share one packet count, so one of each gives 0/2.
  EXPECT_EQ(p().options().NavPktStats.caption(), "Bad Data Pkts: 0/2 = 0.00%");
}

}  // namespace
