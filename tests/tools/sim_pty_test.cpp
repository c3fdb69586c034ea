// The simulator on a real pseudo-terminal, stepped in virtual time: paced
// output, commands through the slave, a program that closes the port or
// stops reading; and the command line.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "link/binary_frame.h"
#include "tests/support/program_fixture.h"
#include "tests/tools/sim_support.h"
#include "tools/sim/pty_session.h"

namespace simtest {
namespace {

using std::chrono::milliseconds;
using Clock = PtySession::Clock;

// The program's side of the pty.
class Slave {
 public:
  // O_NOCTTY keeps the pty from becoming the test's controlling terminal, and O_NONBLOCK lets
  // read() return at once when nothing waits.
  explicit Slave(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {}
  ~Slave() { close(); }
  bool ok() const { return fd_ >= 0; }
  // Setting fd_ to -1 makes a second close do nothing, so the destructor may follow an explicit
  // call.
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  Bytes read() {
    Bytes out;
    std::array<std::uint8_t, 4096> buf{};
    // Ends on 0 or -1, so an empty pty, a hang-up and an error all simply return what was read so
    // far.
    for (ssize_t n; (n = ::read(fd_, buf.data(), buf.size())) > 0;) out.insert(out.end(), buf.begin(), buf.begin() + n);
    return out;
  }
  // What is still on its way through the pty (the kernel hands bytes over
  // a little later): reads until nothing comes for a moment.
  Bytes drain() {
    Bytes out;
    // The 50 ms are real time, not the virtual time of the steps; each arrival starts the wait
    // anew.
    for (pollfd p{fd_, POLLIN, 0}; ::poll(&p, 1, 50) > 0 && (p.revents & POLLIN);) {
      const Bytes b = read();
      // Ready but nothing to read, as can happen after a hang-up: without this the loop could
      // spin.
      if (b.empty()) break;
      out.insert(out.end(), b.begin(), b.end());
    }
    return out;
  }
  // A failed ASSERT returns from this function only; the test that called it goes on.
  void write(std::string_view text) { ASSERT_EQ(::write(fd_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void write(const Bytes& b) { ASSERT_EQ(::write(fd_, b.data(), b.size()), static_cast<ssize_t>(b.size())); }

 private:
  int fd_;
};

// Drives a session by hand. The session takes its time from the argument of step(), so minutes of
// line traffic pass as fast as the loop runs, while the pty beneath stays real and needs short
// real waits for its bytes.
class PtySessionTest : public ::testing::Test {
 protected:
  void open(Protocol protocol, int baud = 9600) {
    std::string error;
    // The simulated clock starts half a second before startTime(), so epochs fall at 500, 1500,
    // 2500 ms and so on after t0. The limits in the tests below rest on this.
    session = PtySession::open(optionsFor(protocol, 0.0, baud), t0, startTime() - milliseconds{500}, error);
    ASSERT_NE(session, nullptr) << error;
  }
  // Steps every 10 ms of virtual time up to t0 + ms, reading the slave after
  // each step; returns what arrived.
  Bytes runTo(int ms, Slave* slave) {
    Bytes got;
    // now_ carries on from the last call and the end is included: after runTo(490) the next call
    // starts at 500. Times must therefore grow within a test; an earlier one makes no step.
    for (; now_ <= ms; now_ += 10) {
      session->step(t0 + milliseconds{now_});
      if (slave) {
        const Bytes b = slave->read();
        got.insert(got.end(), b.begin(), b.end());
      }
    }
    if (slave) {
      const Bytes b = slave->drain();
      got.insert(got.end(), b.begin(), b.end());
    }
    return got;
  }
  // The program's bytes have reached the session's side.
  void arrived() { session->wait(milliseconds{500}); }

  // Read once, so that each step is an exact offset from it. Each test gets a new fixture and
  // starts again at 0 ms.
  const Clock::time_point t0 = Clock::now();
  std::unique_ptr<PtySession> session;
  int now_ = 0;
};

TEST_F(PtySessionTest, OutputIsPacedAtTheLineRateAndDecodes) {
  open(Protocol::Nmea);
  Slave slave(session->devicePath());
  ASSERT_TRUE(slave.ok());
  // The first epoch comes at 10:20:30, half a second in.
  EXPECT_TRUE(runTo(490, &slave).empty());
  const Bytes first = runTo(700, &slave);
  EXPECT_GT(first.size(), 150u);
  // From 500 to 700 ms there are 21 steps of 10 ms, so at most 960 * 21 / 100 = 201 bytes are due,
  // and 16 are allowed on top. A second sent in one burst would exceed this.
  EXPECT_LE(first.size(), 960u * 21 / 100 + 16);  // 9600 baud: 960 bytes a second
  Bytes all = first;
  const Bytes rest = runTo(2400, &slave);
  all.insert(all.end(), rest.begin(), rest.end());
  // The two parts are joined before framing, because the cut at 700 ms can fall inside a sentence.
  const auto frames = framesOf({all});
  ASSERT_FALSE(frames.empty());
  for (const Frame& f : frames) EXPECT_TRUE(f.good) << describe(f);
  EXPECT_EQ(fieldsOf(frames.front().sentence)[1], "102030.00");
  // Epochs at 500 and 1500 ms; the third would come at 2500, after the last step.
  EXPECT_EQ(session->receiver().stats().epochs, 2u);
}

TEST_F(PtySessionTest, CommandsThroughTheSlaveSwitchAndQuery) {
  open(Protocol::Nmea);
  Slave slave(session->devicePath());
  // Stops 200 ms into the first second, while NMEA output is still waiting to go out, so that the
  // switch has something to drop.
  runTo(700, &slave);
  slave.write("$PKZVIPRO,0,RBIN*34\r\n");
  arrived();
  // The bytes returned here are discarded on purpose: they may still hold the tail of the old
  // sentences.
  runTo(800, &slave);
  EXPECT_EQ(session->receiver().protocol(), Protocol::Binary);
  // Output of the old protocol still waiting is dropped: the next bytes are
  // the binary second.
  const Bytes second = runTo(1700, &slave);
  ASSERT_GE(second.size(), 2u);
  EXPECT_EQ(second[0], 0xFF);
  EXPECT_EQ(second[1], 0x81);

  runTo(2100, &slave);  // the line is idle again until 2.5 s
  slave.write(wireBytes(skytally::link::buildBinaryMsg(1011, 0x6F00, {})));
  arrived();
  // Ends before the epoch at 2500 ms, so the single frame can only be the reply to the query.
  const auto frames = framesOf({runTo(2400, &slave)});
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].id, 1011);
  EXPECT_TRUE(frames[0].good);
}

TEST_F(PtySessionTest, NothingIsSentOrKeptWhileThePortIsClosed) {
  open(Protocol::Binary);
  runTo(3000, nullptr);
  EXPECT_FALSE(session->peerPresent());
  EXPECT_EQ(session->line().queued(), 0u);
  // Three epochs, at 500, 1500 and 2500 ms, of five native messages each.
  EXPECT_EQ(session->droppedWhileClosed(), 3u * 5u);

  {
    // The inner block closes the port at its end, in the middle of the program's reading; the
    // steps that follow must notice it and empty the line.
    Slave slave(session->devicePath());
    const Bytes got = runTo(3700, &slave);
    EXPECT_TRUE(session->peerPresent());
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], 0xFF) << "no stale bytes from before the open";
    for (const Frame& f : framesOf({got})) EXPECT_TRUE(f.good) << describe(f);
  }
  runTo(3800, nullptr);
  EXPECT_FALSE(session->peerPresent());
  EXPECT_EQ(session->line().queued(), 0u);

  Slave again(session->devicePath());
  // Covers the epoch at 4500 ms. The first bytes must open a native message, not continue the one
  // cut off by the close.
  const Bytes got = runTo(4700, &again);
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], 0xFF);
  EXPECT_EQ(got[1], 0x81);
}

// A hung-up master polls ready at once; the wait must sleep instead.
TEST_F(PtySessionTest, WaitingWithThePortClosedSleeps) {
  open(Protocol::Nmea);
  // A single step, at 0 ms, lets the session find that no one has the port open.
  runTo(0, nullptr);
  ASSERT_FALSE(session->peerPresent());
  EXPECT_GE(session->idleFor(t0).count(), 1);
  const auto before = Clock::now();
  session->wait(milliseconds{40});
  // Measured in real time, with 5 ms allowed for timer rounding.
  EXPECT_GE(Clock::now() - before, milliseconds{35});
}

TEST_F(PtySessionTest, AProgramThatStopsReadingNeverBlocksTheReceiver) {
  open(Protocol::Binary, 19200);
  Slave slave(session->devicePath());
  // The slave is open but not passed on, so nothing reads it: the pty fills, then the line's
  // queue, and after that output is dropped.
  runTo(120000, nullptr);  // two minutes at 1920 bytes a second, none read
  EXPECT_LE(session->line().queued(), session->line().capacity());
  EXPECT_GT(session->line().dropped(), 0u);
  // Epochs run from 500 to 119500 ms, one a second, as if the output had been read.
  EXPECT_EQ(session->receiver().stats().epochs, 120u);
}

// ---------------------------------------------------------------------------
// The command line

struct ArgsCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  const char* name;
  std::vector<const char*> args;
  std::function<void(const Options&)> check;  // empty: an error is expected
};

// GoogleTest finds this by its name and argument type and prints the case's name instead of its
// raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* os) { *os << c.name; }

class SimArgs : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(SimArgs, Parse) {
  const auto r = parseOptions(GetParam().args);
  // An empty std::function tests as false, so a case with {} for its check expects the error text
  // instead of options.
  if (!GetParam().check) {
    ASSERT_TRUE(std::holds_alternative<std::string>(r));
    EXPECT_FALSE(std::get<std::string>(r).empty());
    return;
  }
  // The text after << is evaluated on failure alone; on success std::get would throw, as r then
  // holds no string.
  ASSERT_TRUE(std::holds_alternative<Options>(r)) << std::get<std::string>(r);
  GetParam().check(std::get<Options>(r));
}

INSTANTIATE_TEST_SUITE_P(
    Options, SimArgs,
    ::testing::Values(
        ArgsCase{"Defaults", {}, [](const Options& o) {
                   EXPECT_EQ(o.protocol, Protocol::Nmea);
                   EXPECT_EQ(o.baud, 9600);
                   EXPECT_EQ(o.noise, 0.0);
                   EXPECT_EQ(o.seconds, 0);
                   EXPECT_FALSE(o.start);
                 }},
        ArgsCase{"All", {"--protocol", "binary", "--baud=4800", "--noise", "0.05", "--seconds", "30", "--seed=9",
                         "--start", "2024-03-05T10:20:30Z", "--path-file", "/tmp/x", "--verbose"},
                 [](const Options& o) {
                   // The arguments mix "--name value" with "--name=value", so this case covers
                   // both forms.
                   EXPECT_EQ(o.protocol, Protocol::Binary);
                   EXPECT_EQ(o.baud, 4800);
                   EXPECT_DOUBLE_EQ(o.noise, 0.05);
                   EXPECT_EQ(o.seconds, 30);
                   EXPECT_EQ(o.seed, 9u);
                   EXPECT_EQ(o.start, startTime());
                   EXPECT_EQ(o.pathFile, "/tmp/x");
                   EXPECT_TRUE(o.verbose);
                 }},
        ArgsCase{"Help", {"--help"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
        ArgsCase{"ProductionBench", {"--ttff", "1100", "--bit-fault"},
                 [](const Options& o) {
                   EXPECT_EQ(o.ttff, 1100);
                   EXPECT_TRUE(o.bitFault);
                 }},
        ArgsCase{"NegativeTtff", {"--ttff=-5"}, {}},
        ArgsCase{"UnknownProtocol", {"--protocol", "sirf"}, {}},
        ArgsCase{"NoiseAboveOne", {"--noise", "1.5"}, {}},
        ArgsCase{"NoiseNotANumber", {"--noise", "lots"}, {}},
        ArgsCase{"NegativeSeconds", {"--seconds", "-1"}, {}},
        ArgsCase{"BaudNotANumber", {"--baud", "fast"}, {}},
        ArgsCase{"MissingValue", {"--seed"}, {}},
        ArgsCase{"BadStart", {"--start", "2024-02-30T10:00:00"}, {}},
        ArgsCase{"FlagWithValue", {"--verbose=1"}, {}},
        ArgsCase{"UnknownOption", {"--colour"}, {}}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return info.param.name; });

TEST(SimRun, PrintsTheDevicePathFirstAndWritesThePathFile) {
  testsupport::TempDir dir;
  Options o = optionsFor(Protocol::Nmea);
  o.pathFile = (dir.path() / "device").string();
  std::ostringstream out, err;
  // The type a signal handler may set, passed by pointer. It is already set here, so the run opens
  // the device, reports the path and ends.
  const volatile std::sig_atomic_t stop = 1;  // stops before the first step
  EXPECT_EQ(runSimulator(o, out, err, &stop), 0);
  const std::string path = out.str().substr(0, out.str().find('\n'));
  EXPECT_TRUE(path.starts_with("/dev/pts/")) << out.str();
  std::ifstream f(o.pathFile);
  std::string written;
  std::getline(f, written);
  EXPECT_EQ(written, path);
  // No temporary file may stay beside the finished one.
  EXPECT_FALSE(std::filesystem::exists(o.pathFile + ".tmp"));
  // The closing summary goes to the error stream, apart from the path that a script would read
  // from the output.
  EXPECT_NE(err.str().find("0 epochs"), std::string::npos) << err.str();
}

}  // namespace
}  // namespace simtest
