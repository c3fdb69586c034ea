/*
 * Checks who may touch hardware ports and how a driver node is found and spoken to, without
 * needing the hardware. Access is chosen by environment variables, so tests that depend on one
 * first take an EnvGuard, then set the value, then call the platform code. A simulated bus stands
 * in for real ports when the slot is tested. Refusals are checked as closely as successes: an
 * empty result, an error code, or one line on stderr.
 */
#include "platform/port_io.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/driver_channel.h"
#include "tests/support/sim_bus.h"

namespace {

using platform::PortWidth;

// Sets or clears environment variables for one test and puts them back.
class EnvGuard {
 public:
  // Keeps the pointer, not the text, so the name must outlive the guard; string literals do.
  explicit EnvGuard(const char* name) : name_(name) {
    // An unset variable leaves saved_ empty, so the destructor clears it again instead of leaving
    // an empty value behind. The text is copied because a later setenv may overwrite what getenv
    // returned.
    if (const char* v = ::getenv(name)) saved_ = v;
  }
  ~EnvGuard() {
    if (saved_) {
      ::setenv(name_, saved_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A null value unsets the variable, which is not the same as setting it to "".
  void set(const char* value) {
    if (value != nullptr) {
      ::setenv(name_, value, 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

struct EnvRow {
  const char* name;
  // Null here or in ci means the variable is unset for that row.
  const char* portio;
  const char* ci;
  bool real;
};

class RealPortIoRequested : public ::testing::TestWithParam<EnvRow> {};

TEST_P(RealPortIoRequested, OnlyWhenAskedAndNeverUnderCi) {
  EnvGuard portio("SKYTALLY_PORTIO");
  // CI is guarded and set too, since a build machine may define it and turn the "real" rows false.
  EnvGuard ci("CI");
  portio.set(GetParam().portio);
  ci.set(GetParam().ci);
  EXPECT_EQ(platform::realPortIoRequested(), GetParam().real);
}

// The word must be exactly "real" in lower case, and CI set to "false" counts as not being under
// CI.
INSTANTIATE_TEST_SUITE_P(Table, RealPortIoRequested,
                         ::testing::Values(EnvRow{"Unset", nullptr, nullptr, false},
                                           EnvRow{"Real", "real", nullptr, true},
                                           EnvRow{"RealOutsideCi", "real", "false", true},
                                           EnvRow{"RealUnderCi", "real", "true", false},
                                           EnvRow{"OtherWord", "yes", nullptr, false},
                                           EnvRow{"UpperCase", "REAL", nullptr, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PortIoSlot, AnInstalledTableWinsUntilRemoved) {
  EnvGuard portio("SKYTALLY_PORTIO");
  portio.set(nullptr);
  testsupport::SimBus bus;
  testsupport::LatchDevice latch(2);
  // Ports 0x300 and 0x301, the same range that acquire asks for below.
  bus.attach(0x300, 2, latch);
  platform::PortIoSlot slot;
  EXPECT_FALSE(slot.current().out(0x300, PortWidth::Byte, 1));  // no access by default

  slot.install(bus.ops());
  EXPECT_TRUE(slot.overridden());
  EXPECT_TRUE(slot.current().out(0x300, PortWidth::Byte, 0x5A));
  // The latch gives back the byte just written, which shows that both calls reached the simulated
  // device.
  EXPECT_EQ(slot.current().in(0x300, PortWidth::Byte), 0x5Au);
  bus.setDenied(true);
  // A denied read gives an empty optional, so it can't be mistaken for a port that holds 0.
  EXPECT_FALSE(slot.current().in(0x300, PortWidth::Byte).has_value());
  EXPECT_FALSE(slot.current().acquire(0x300, 2));

  slot.install(nullptr);
  EXPECT_FALSE(slot.overridden());
  EXPECT_FALSE(slot.current().acquire(0x300, 2));
}

TEST(RealPortIo, RefusesRangesOutsideThePortSpaceWithoutAsking) {
  platform::RealPortIo io;
  // Two ports from 0xFFFF would end at 0x10000, one past the last port.
  EXPECT_FALSE(io.acquire(0xFFFF, 2));
  EXPECT_FALSE(io.acquire(0x300, 0));
}

// Asked for real access without the right to it, the user learns why the
// hardware does not move: once, with the kernel's reason.
TEST(RealPortIo, ARefusalIsSaidOnceWithItsReason) {
  platform::RealPortIo io;
  ::testing::internal::CaptureStderr();
  const bool granted = io.acquire(0x300, 4);
  // A second, different range: its refusal must add nothing to stderr, so the text below names
  // only 0x300 to 0x300+4-1 = 0x303.
  const bool again = io.acquire(0x304, 4);
  const std::string said = ::testing::internal::GetCapturedStderr();
  // Skips only after the capture has been collected, so stderr isn't left redirected for later
  // tests.
  if (granted) GTEST_SKIP() << "this process may reach the ports";
  EXPECT_FALSE(again);
  EXPECT_TRUE(said.starts_with("skytally: the kernel refused access to I/O ports 0x300-0x303 (")) << said;
  EXPECT_TRUE(said.ends_with("); run as root or with CAP_SYS_RAWIO\n")) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
}

TEST(DeviceDriverChannel, NodePathFollowsTheEnvironment) {
  EnvGuard dev("SKYTALLY_KVTDEV");
  dev.set(nullptr);
  EXPECT_EQ(platform::DeviceDriverChannel::nodePath(0), "/dev/kvtdev0");
  // "%d" is replaced by the node number; a path without it gets the number appended, as in
  // "/dev/counter" and 3 giving "/dev/counter3".
  dev.set("/tmp/kvt%d.node");
  EXPECT_EQ(platform::DeviceDriverChannel::nodePath(12), "/tmp/kvt12.node");
  dev.set("/dev/counter");
  EXPECT_EQ(platform::DeviceDriverChannel::nodePath(3), "/dev/counter3");
}

TEST(DeviceDriverChannel, AMissingNodeFailsWithTheSystemError) {
  EnvGuard dev("SKYTALLY_KVTDEV");
  dev.set("/nonexistent/kvtdev%d");
  platform::DeviceDriverChannel channel;
  auto h = channel.open(0);
  ASSERT_FALSE(h);
  EXPECT_EQ(h.status().code, ENOENT);
  EXPECT_NE(h.status().message.find("/nonexistent/kvtdev0"), std::string::npos);
}

TEST(DeviceDriverChannel, ANodeWithoutTheDriverRefusesTheRequest) {
  // A node that opens but knows no control request: its error comes back.
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("kvtdev-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The null device opens without trouble but answers an unknown control request with ENOTTY, so
  // open succeeds and only control fails.
  fs::create_symlink("/dev/null", dir / "kvtdev0");
  EnvGuard dev("SKYTALLY_KVTDEV");
  dev.set((dir / "kvtdev%d").c_str());
  platform::DeviceDriverChannel channel;
  auto h = channel.open(0);
  ASSERT_TRUE(h) << h.status().message;
  std::uint8_t reply[12] = {};
  auto r = channel.control(*h, 0xA028640Cu, {}, reply);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.status().code, ENOTTY);
  channel.close(*h);
  fs::remove_all(dir);
}

}  // namespace
