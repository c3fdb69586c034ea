/*
 * Checks two implementations of one serial-port interface: a termios port talking to a
 * pseudo-terminal, and an in-memory port driven by a virtual clock. Table tests first pin how
 * settings texts are parsed. A contract suite then runs the same assertions against both ports
 * through a harness that plays the far end of the line and hides whether time is real or virtual.
 * Separate fixtures cover what is particular to one port, such as device locking or scripted
 * arrivals. Tests that read input first let the bytes arrive, by polling or by advancing the
 * clock, because a read returns at once with whatever is there.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "platform/memory_serial_port.h"
#include "platform/serial_port.h"
#include "platform/termios_serial_port.h"
#include "platform/virtual_event_loop.h"
#include "tests/support/pty_pair.h"

namespace {

using platform::InputMode;
using platform::MemorySerialPort;
using platform::SerialPort;
using platform::SerialSettings;
using platform::TermiosSerialPort;
using platform::VirtualEventLoop;
namespace err = platform::err;
namespace ev = platform::comm_event;
using Bytes = std::vector<std::uint8_t>;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

Bytes allByteValues() {
  // The 256 elements run from 0 to 255. That includes newline and the XON/XOFF codes, which a line
  // left in cooked mode would translate or swallow.
  Bytes b(256);
  std::iota(b.begin(), b.end(), std::uint8_t{0});
  return b;
}

Bytes bytesOf(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Reads everything the port has, one byte a call.
Bytes drain(SerialPort& port) {
  // The loop ends at the first empty optional, which an empty input and a closed port both give.
  // Callers must let the expected bytes arrive first, or the result is short.
  Bytes got;
  while (auto b = port.readByte()) got.push_back(*b);
  return got;
}

// Waits in real time, boundedly, for something a device does on its own.
bool waitReally(const std::function<bool()>& pred) {
  // A steady clock keeps the two-second limit unaffected by changes to the wall clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The condition is tested before the deadline, so one that already holds returns at once. It may
  // run many times, so any side effect in it has to tolerate repetition.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

using testsupport::Pty;
using testsupport::ScopedComEnv;

// ---------------------------------------------------------------------------
// Settings texts

struct SettingsRow {
  const char* name;
  const char* text;
  bool ok;
  // Compared only when ok is true; refused rows leave it value-initialised.
  SerialSettings want;
};

class ParseSerialSettingsTest : public ::testing::TestWithParam<SettingsRow> {};

TEST_P(ParseSerialSettingsTest, ReadsOrRefuses) {
  const auto& row = GetParam();
  const auto got = platform::parseSerialSettings(row.text);
  // A fatal assertion is needed here, since the lines below dereference the optional.
  ASSERT_EQ(got.has_value(), row.ok) << '"' << row.text << '"';
  if (!row.ok) return;
  EXPECT_EQ(got->baud, row.want.baud);
  EXPECT_EQ(got->parity, row.want.parity);
  EXPECT_EQ(got->dataBits, row.want.dataBits);
  EXPECT_EQ(got->stopBits, row.want.stopBits);
}

// The accepted rows pin the normal form: an upper-case N or E comes back in lower case, and blanks
// around fields are ignored. The refused rows cover wrong field counts, an empty field, values out
// of the accepted set and trailing characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseSerialSettingsTest,
    ::testing::Values(SettingsRow{"Slow", "4800,n,8,1", true, {4800, 'n', 8, 1}},
                      SettingsRow{"UpperParity", "9600,N,8,1", true, {9600, 'n', 8, 1}},
                      SettingsRow{"Fast", "19200,n,8,1", true, {19200, 'n', 8, 1}},
                      SettingsRow{"EvenSevenTwo", "2400,E,7,2", true, {2400, 'e', 7, 2}},
                      SettingsRow{"OddWithBlanks", " 115200 , o , 8 , 1 ", true, {115200, 'o', 8, 1}},
                      SettingsRow{"Empty", "", false, {}},
                      SettingsRow{"SpeedOnly", "9600", false, {}},
                      SettingsRow{"FiveFields", "9600,n,8,1,x", false, {}},
                      SettingsRow{"EmptyField", "9600,,8,1", false, {}},
                      SettingsRow{"NonStandardSpeed", "9601,n,8,1", false, {}},
                      SettingsRow{"NegativeSpeed", "-9600,n,8,1", false, {}},
                      SettingsRow{"MarkParity", "9600,m,8,1", false, {}},
                      SettingsRow{"SixDataBits", "9600,n,6,1", false, {}},
                      SettingsRow{"OneAndAHalfStop", "9600,n,8,1.5", false, {}},
                      SettingsRow{"TrailingJunk", "9600x,n,8,1", false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Behaviour both ports share, run against each through a small harness.

class PortHarness {
 public:
  // Tests own the harness through a pointer to this base, so destruction has to be virtual to
  // release the port and device of the derived class.
  virtual ~PortHarness() = default;
  virtual SerialPort& port() = 0;
  // A port number that opens, and one whose device is missing.
  virtual int goodPort() const = 0;
  // Not const, because an implementation may first have to make the device missing, as the memory
  // harness does.
  virtual int missingPort() = 0;
  // The receiver sends bytes / the bytes that reached the receiver.
  virtual void deviceSends(const Bytes& b) = 0;
  // May return fewer than n bytes, so callers compare the whole result instead of assuming its
  // length.
  virtual Bytes deviceReceived(std::size_t n) = 0;
  // Waits (really or virtually) until pred holds; false on time-out.
  virtual bool waitUntil(const std::function<bool()>& pred) = 0;
  // The most input the port keeps.
  virtual void setInputBound(std::size_t bytes) = 0;
};

// Runs the contract against the real driver interface. Environment entries map port 7 to the slave
// end of a pseudo-terminal and port 8 to a path that does not exist, while the harness acts as the
// device on the master end.
class TermiosHarness : public PortHarness {
 public:
  TermiosHarness() : env_(7, pty_.slavePath()), missingEnv_(8, "/nonexistent/skytally-tty") {}
  SerialPort& port() override { return port_; }
  int goodPort() const override { return 7; }
  int missingPort() override { return 8; }
  void deviceSends(const Bytes& b) override { pty_.send(b); }
  Bytes deviceReceived(std::size_t n) override { return pty_.receive(n); }
  bool waitUntil(const std::function<bool()>& pred) override { return waitReally(pred); }
  void setInputBound(std::size_t bytes) override { port_.setInputBound(bytes); }

 private:
  // Declaration order matters: env_ takes the slave path from pty_, so pty_ must be built first.
  // Destruction runs in reverse, so the port goes before the environment entries and the terminal.
  Pty pty_;
  ScopedComEnv env_;
  ScopedComEnv missingEnv_;
  TermiosSerialPort port_;
};

// Runs the contract in virtual time. Nothing a device sends arrives until the loop runs, which
// happens inside waitUntil.
class MemoryHarness : public PortHarness {
 public:
  SerialPort& port() override { return port_; }
  int goodPort() const override { return 2; }
  int missingPort() override {
    port_.setAvailable(5, false);
    return 5;
  }
  // The short delay makes bytes arrive through the loop, as on a real line, instead of during this
  // call. It lies well inside the limit of 1000 that waitUntil allows.
  void deviceSends(const Bytes& b) override { port_.arriveAfter(3, b); }
  Bytes deviceReceived(std::size_t n) override {
    // This is a copy of the whole output record, so a second call starts again from the first byte
    // instead of continuing where the last one stopped.
    Bytes w = port_.written();
    if (w.size() > n) w.resize(n);
    return w;
  }
  bool waitUntil(const std::function<bool()>& pred) override { return loop_.runUntil(pred, 1000); }
  void setInputBound(std::size_t bytes) override {
    // A driver's buffer in front, as on a real line: what the program's
    // input has no room for is dropped as it is taken from there.
    port_.setDriverBufferSize(4096);
    // The driver buffer of 4096 can hold the 1000-byte burst of the bound test whole, so the
    // excess is dropped at the program's input, where that test counts it.
    port_.setInBufferSize(bytes);
  }

 private:
  // Must stay ahead of port_, which is constructed from the loop and has to be destroyed before
  // it.
  VirtualEventLoop loop_;
  MemorySerialPort port_{loop_};
};

using HarnessFactory = std::function<std::unique_ptr<PortHarness>()>;

// The parameter is a factory, not a harness, so each test gets a fresh port and device and no
// state passes from one test to the next.
class SerialPortContract : public ::testing::TestWithParam<HarnessFactory> {
 protected:
  void SetUp() override {
    // The harness must exist before port() is called, as port() goes through h_.
    h_ = GetParam()();
    ASSERT_EQ(port().setCommPort(h_->goodPort()).code, err::kNone);
  }
  SerialPort& port() { return h_->port(); }
  // A fatal assertion leaves only this helper: a failed open marks the test as failed, but the
  // test body carries on.
  void open() {
    const auto st = port().setPortOpen(true);
    ASSERT_TRUE(st.isOk()) << st.code << " " << st.message;
  }
  void sendAndWait(const Bytes& b) {
    // The target is relative to what already waits: with 90 bytes in the input and 10 sent, the
    // wait ends at 100. It would time out if the port dropped any of them, so a test that provokes
    // an overflow must send through the harness directly.
    const int before = port().inBufferCount().valueOr(0);
    h_->deviceSends(b);
    ASSERT_TRUE(h_->waitUntil(
        [&] { return port().inBufferCount().valueOr(0) >= before + static_cast<int>(b.size()); }));
  }

  std::unique_ptr<PortHarness> h_;
};

TEST_P(SerialPortContract, EveryOperationOnAClosedPortFailsAndPropertiesStillSet) {
  ASSERT_FALSE(port().portOpen());
  EXPECT_EQ(port().inBufferCount().status().code, err::kPortNotOpen);
  EXPECT_EQ(port().clearInput().code, err::kPortNotOpen);
  // readByte and commEvent have no way to return an error, so a closed port looks to them like one
  // with no input and no event.
  EXPECT_EQ(port().readByte(), std::nullopt);
  EXPECT_EQ(port().output(std::string_view("x")).code, err::kPortNotOpen);
  EXPECT_EQ(port().commEvent(), ev::kNone);
  EXPECT_TRUE(port().setPortOpen(false).isOk());  // closing a closed port is no error

  // The program configures a closed port before opening it.
  EXPECT_TRUE(port().setSettings("4800,n,8,1").isOk());
  EXPECT_EQ(port().settings(), "4800,n,8,1");
  EXPECT_TRUE(port().setInputMode(InputMode::Binary).isOk());
  EXPECT_EQ(port().inputMode(), InputMode::Binary);
}

TEST_P(SerialPortContract, OpeningAnOpenPortFails8005AndLeavesItOpen) {
  open();
  const auto again = port().setPortOpen(true);
  EXPECT_EQ(again.code, err::kPortAlreadyOpen);
  EXPECT_TRUE(port().portOpen());
  // The next number up is itself valid, so the refusal can only come from the port being open.
  EXPECT_EQ(port().setCommPort(h_->goodPort() + 1).code, err::kPortAlreadyOpen);
  EXPECT_EQ(port().commPort(), h_->goodPort());
  // Closing then opening again works: the retry the program does after 8005.
  EXPECT_TRUE(port().setPortOpen(false).isOk());
  open();
}

TEST_P(SerialPortContract, InvalidPortNumbersAreRefused) {
  // Zero and one past the maximum are the nearest invalid values on either side of the range. A
  // refusal must also leave the earlier number in place.
  for (int n : {0, -1, platform::kMaxCommPort + 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(port().setCommPort(n).code, err::kInvalidPortNumber);
    EXPECT_EQ(port().commPort(), h_->goodPort());
  }
}

TEST_P(SerialPortContract, AMissingDeviceFails68WithTheReason) {
  // Selecting the number succeeds even though the device is missing; the failure shows only on
  // opening.
  ASSERT_TRUE(port().setCommPort(h_->missingPort()).isOk());
  const auto st = port().setPortOpen(true);
  EXPECT_EQ(st.code, err::kDeviceUnavailable);
  EXPECT_FALSE(st.message.empty());
  EXPECT_FALSE(port().portOpen());
}

TEST_P(SerialPortContract, InvalidSettingsAreRefusedAndTheOldOnesKept) {
  ASSERT_TRUE(port().setSettings("19200,n,8,1").isOk());
  // The first pass runs on a closed port and the second opens it, so a refused text is shown to
  // leave the stored settings alone in both states.
  for (bool opened : {false, true}) {
    if (opened) open();
    for (const char* bad : {"", "9600", "9600,x,8,1", "14400,n,8,1"}) {
      SCOPED_TRACE(std::string(bad) + (opened ? " open" : " closed"));
      EXPECT_EQ(port().setSettings(bad).code, err::kInvalidProperty);
      EXPECT_EQ(port().settings(), "19200,n,8,1");
    }
  }
}

TEST_P(SerialPortContract, ReceivedBytesAreReadOneAtATimeInOrder) {
  open();
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 0);
  EXPECT_EQ(port().readByte(), std::nullopt);

  const Bytes sent = allByteValues();
  sendAndWait(sent);
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 256);
  ASSERT_EQ(port().readByte(), std::uint8_t{0});
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 255);
  // Starts with the zero already read above, so that adding the rest gives the full sequence to
  // compare.
  Bytes got{0};
  const Bytes rest = drain(port());
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, sent);
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 0);
}

TEST_P(SerialPortContract, ARunOfBytesIsReadThroughItsStopByteAndNoFurther) {
  open();
  // The text already in the string shows that readThrough appends instead of overwriting.
  std::string out = "$";
  EXPECT_EQ(port().readThrough('\n', 100, out), 0u);
  sendAndWait(Bytes{'A', 'B', '\n', 'C', 'D', 'E', 'F'});
  EXPECT_EQ(port().readThrough('\n', 100, out), 3u);
  EXPECT_EQ(out, "$AB\n");
  // Three limits end a run. The first call stopped at the newline, which it included; this one
  // stops at its maximum of 2, giving CD; the next takes EF and stops because the input is empty,
  // although no newline came.
  EXPECT_EQ(port().readThrough('\n', 2, out), 2u);
  EXPECT_EQ(out, "$AB\nCD");
  EXPECT_EQ(port().readThrough('\n', 100, out), 2u);
  EXPECT_EQ(out, "$AB\nCDEF");
  EXPECT_EQ(port().readByte(), std::nullopt);
  ASSERT_TRUE(port().setPortOpen(false).isOk());
  EXPECT_EQ(port().readThrough('\n', 100, out), 0u);
}

TEST_P(SerialPortContract, WaitingBytesAreReadInOneStepUpToTheRoomGiven) {
  open();
  // The array's size is the limit: of five waiting bytes the first call takes four and the second
  // takes one, which lands at the start of the array again.
  std::uint8_t room[4] = {};
  EXPECT_EQ(port().readBytes(room), 0u);
  sendAndWait(Bytes{0x81, 0xFF, 0x00, 0x0A, 0xE8});
  EXPECT_EQ(port().readBytes(room), 4u);
  EXPECT_EQ(Bytes(room, room + 4), (Bytes{0x81, 0xFF, 0x00, 0x0A}));
  EXPECT_EQ(port().readBytes(room), 1u);
  EXPECT_EQ(room[0], 0xE8);
  EXPECT_EQ(port().readByte(), std::nullopt);
  // A byte is left waiting on purpose, so the zero after closing comes from the port being closed
  // and not from an empty input.
  sendAndWait(Bytes{0x01});
  ASSERT_TRUE(port().setPortOpen(false).isOk());
  EXPECT_EQ(port().readBytes(room), 0u);
}

TEST_P(SerialPortContract, TheReceiveEventComesWithArrivalAndStays) {
  open();
  EXPECT_EQ(port().commEvent(), ev::kNone);
  h_->deviceSends(bytesOf("$GPGGA"));
  // This waits for the event, not for a count, so the steps below must not depend on how many of
  // the six bytes have arrived.
  ASSERT_TRUE(h_->waitUntil([&] { return port().commEvent() == ev::kReceive; }));
  // Reading everything or discarding it is no new event.
  (void)port().readByte();
  EXPECT_EQ(port().commEvent(), ev::kReceive);
  EXPECT_TRUE(port().clearInput().isOk());
  EXPECT_EQ(port().commEvent(), ev::kReceive);
  // A closed port has no event; opening again starts without one.
  ASSERT_TRUE(port().setPortOpen(false).isOk());
  EXPECT_EQ(port().commEvent(), ev::kNone);
  open();
  EXPECT_EQ(port().commEvent(), ev::kNone);
}

TEST_P(SerialPortContract, ClearingInputDropsWhatWaitsAndKeepsWhatComesNext) {
  open();
  // All the stale bytes must be in before the clear. Any still on the way would arrive after it
  // and be kept as new input.
  sendAndWait(bytesOf("stale bytes"));
  ASSERT_TRUE(port().clearInput().isOk());
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 0);
  EXPECT_EQ(port().readByte(), std::nullopt);

  sendAndWait(bytesOf("fresh"));
  EXPECT_EQ(drain(port()), bytesOf("fresh"));
}

TEST_P(SerialPortContract, BytesWaitingAtCloseAreGoneAfterReopening) {
  open();
  sendAndWait(bytesOf("old"));
  ASSERT_TRUE(port().setPortOpen(false).isOk());
  open();
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 0);
}

// Bytes a framer gives back can take the input past its bound (they were
// kept once already); what arrives then is dropped and counted, and what is
// kept reads in order.
TEST_P(SerialPortContract, InputPastTheBoundAfterAPutBackDropsAndCountsWhatArrives) {
  h_->setInputBound(100);
  open();
  Bytes first(100);
  for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(i);
  sendAndWait(first);
  Bytes taken;
  // The fallback 0xEE is outside the expected values 0 to 9, so a read that found nothing would
  // show in the final comparison.
  for (int i = 0; i < 10; ++i) taken.push_back(port().readByte().value_or(0xEE));
  // Ten were read, so these ten bring the input from 90 back to exactly 100, and nothing is
  // dropped yet.
  sendAndWait(Bytes{100, 101, 102, 103, 104, 105, 106, 107, 108, 109});
  ASSERT_EQ(port().inBufferCount().valueOr(-1), 100);
  // The bytes return to the front, ahead of 10 to 109. The input then holds 110 bytes with a bound
  // of 100, so there is no room for anything that arrives next.
  port().putBack(taken);
  ASSERT_EQ(port().inBufferCount().valueOr(-1), 110);

  (void)port().takeOverflowCount();
  h_->deviceSends(Bytes(1000, 0xAA));
  // takeOverflowCount hands over the drops since it was last called, so they are summed across
  // polls; the discarded call above sets the starting point. Asking for the input count in each
  // round lets the port take in what has arrived.
  std::size_t dropped = 0;
  EXPECT_TRUE(h_->waitUntil([&] {
    (void)port().inBufferCount();
    dropped += port().takeOverflowCount();
    return dropped >= 1000;
  }));
  EXPECT_EQ(dropped, 1000u);
  EXPECT_EQ(port().inBufferCount().valueOr(-1), 110);
  // The expected values 0 to 109 hold neither a gap nor an 0xAA, which proves both the order after
  // the put-back and that no byte of the burst got in.
  Bytes want(110);
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = static_cast<std::uint8_t>(i);
  EXPECT_EQ(drain(port()), want);
}

TEST_P(SerialPortContract, OutputPutsEveryByteOnTheLineInOrder) {
  open();
  const Bytes all = allByteValues();
  ASSERT_TRUE(port().output(all).isOk());
  ASSERT_TRUE(port().output(std::string_view("$PKZVINIT\r\n")).isOk());
  Bytes want = all;
  const Bytes text = bytesOf("$PKZVINIT\r\n");
  want.insert(want.end(), text.begin(), text.end());
  // Both calls are compared as one stream, so the order between calls is checked as well as the
  // order within each.
  EXPECT_EQ(h_->deviceReceived(want.size()), want);
}

// The test names come from the index, so the order of the factories and the naming function must
// change together.
INSTANTIATE_TEST_SUITE_P(Ports, SerialPortContract,
                         ::testing::Values(HarnessFactory([] { return std::make_unique<TermiosHarness>(); }),
                                           HarnessFactory([] { return std::make_unique<MemoryHarness>(); })),
                         [](const auto& info) { return info.index == 0 ? "Termios" : "Memory"; });

// ---------------------------------------------------------------------------
// The termios port on a pseudo-terminal

class TermiosPortTest : public ::testing::Test {
 protected:
  // The environment entry is built with the fixture, before this check runs; the fatal assertion
  // then keeps test bodies from running without a terminal.
  void SetUp() override { ASSERT_TRUE(pty_.ok()) << "no pseudo-terminal"; }
  void open(TermiosSerialPort& p) {
    ASSERT_TRUE(p.setCommPort(3).isOk());
    const auto st = p.setPortOpen(true);
    ASSERT_TRUE(st.isOk()) << st.message;
  }

  Pty pty_;
  // Port 3 leads to this fixture's terminal. The entry is built after pty_, whose path it uses.
  ScopedComEnv env_{3, pty_.slavePath()};
  TermiosSerialPort port_;
};

struct LineRow {
  const char* name;
  const char* text;
  // Holds a termios B constant, which is a code to compare and not necessarily the speed as a
  // number.
  speed_t speed;
  tcflag_t size;
  // Even parity is parity without odd, as in the 2400,e,7,2 row; the two flags map to PARENB and
  // PARODD.
  bool parity, odd, twoStop;
};

const LineRow kLineRows[] = {
    {"N4800", "4800,n,8,1", B4800, CS8, false, false, false},
    {"N9600Upper", "9600,N,8,1", B9600, CS8, false, false, false},
    {"N19200", "19200,n,8,1", B19200, CS8, false, false, false},
    {"E7Two", "2400,e,7,2", B2400, CS7, true, false, true},
    {"Odd", "115200,O,8,1", B115200, CS8, true, true, false},
};

// Shared by the test on a bare structure and the one on an open device, so both hold the line to
// the same raw mode, in which binary bytes pass unchanged.
void expectRaw(const termios& t) {
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  // CLOCAL makes the line ignore modem control signals, and CREAD enables the receiver, without
  // which no input would arrive.
  EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), CLOCAL | CREAD);
  // No line editing, echo, signals, flow control or output processing.
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

class TermiosLineSettings : public TermiosPortTest, public ::testing::WithParamInterface<LineRow> {};

TEST_P(TermiosLineSettings, TextBecomesTheRawLine) {
  const auto& row = GetParam();
  termios t{};
  // Start from a cooked line with hardware flow control, as a device may be left.
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  t.c_iflag = ICRNL | IXON | IXOFF;
  t.c_oflag = OPOST;
  // Parity and two stop bits start out set, so a text such as 4800,n,8,1 passes only if
  // configureLine clears them. CS5 matches no row, so the size has to be replaced too.
  t.c_cflag = CRTSCTS | PARENB | CSTOPB | CS5;
  // Works on the structure alone, with no device. Dereferencing the result relies on each text in
  // the table being one the parser accepts.
  TermiosSerialPort::configureLine(t, *platform::parseSerialSettings(row.text));
  EXPECT_EQ(::cfgetispeed(&t), row.speed);
  EXPECT_EQ(::cfgetospeed(&t), row.speed);
  EXPECT_EQ(t.c_cflag & CSIZE, row.size);
  EXPECT_EQ((t.c_cflag & PARENB) != 0, row.parity);
  EXPECT_EQ((t.c_cflag & PARODD) != 0, row.odd);
  EXPECT_EQ((t.c_cflag & CSTOPB) != 0, row.twoStop);
  expectRaw(t);
}

TEST_P(TermiosLineSettings, AreOnTheDeviceWhenSetBeforeOrAfterOpening) {
  const auto& row = GetParam();
  // A pty keeps speed and stop bits but always reports 8 bits without parity.
  auto expectLine = [&] {
    termios t{};
    ASSERT_EQ(::tcgetattr(port_.fd(), &t), 0);
    EXPECT_EQ(::cfgetispeed(&t), row.speed);
    EXPECT_EQ(::cfgetospeed(&t), row.speed);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, row.twoStop);
    expectRaw(t);
  };
  ASSERT_TRUE(port_.setSettings(row.text).isOk());
  open(port_);
  expectLine();
  ASSERT_TRUE(port_.setPortOpen(false).isOk());

  // The interim settings have a different speed from the row's: 19200 when the row uses 4800,
  // otherwise 4800. A match after the next setSettings therefore proves that the change reached
  // the open device and is not left over from the first half.
  ASSERT_TRUE(port_.setSettings(row.speed == B4800 ? "19200,n,8,2" : "4800,n,8,2").isOk());
  open(port_);
  ASSERT_TRUE(port_.setSettings(row.text).isOk());
  expectLine();
  // The text is returned as given: 9600,N,8,1 keeps its capital, although the parser folds parity
  // to lower case.
  EXPECT_EQ(port_.settings(), row.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, TermiosLineSettings, ::testing::ValuesIn(kLineRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TermiosPortTest, PortNumbersNameDevicesFromTheEnvironmentOrTtyS) {
  ::unsetenv("SKYTALLY_COM5");
  // Port numbers start at 1 and ttyS devices at 0, hence 4 for port 5. The variable is removed
  // first so that the caller's environment cannot decide the result.
  EXPECT_EQ(TermiosSerialPort::devicePathFor(5), "/dev/ttyS4");
  // The same number gives a different path right after the variable is set, so the environment is
  // consulted at each lookup.
  ScopedComEnv usb(5, "/dev/ttyUSB0");
  EXPECT_EQ(TermiosSerialPort::devicePathFor(5), "/dev/ttyUSB0");
  open(port_);
  EXPECT_EQ(port_.devicePath(), pty_.slavePath());
}

TEST_F(TermiosPortTest, ASecondOpenerOfTheDeviceFails68UntilTheFirstCloses) {
  open(port_);
  TermiosSerialPort other;
  ASSERT_TRUE(other.setCommPort(3).isOk());
  const auto st = other.setPortOpen(true);
  EXPECT_EQ(st.code, err::kDeviceUnavailable);
  EXPECT_THAT(st.message, HasSubstr(pty_.slavePath()));

  ASSERT_TRUE(port_.setPortOpen(false).isOk());
  // The number is not set again: a failed open leaves the object configured and ready for another
  // try.
  EXPECT_TRUE(other.setPortOpen(true).isOk());
}

TEST_F(TermiosPortTest, ADeviceThatIsNotATerminalFails68) {
  // The null device can be opened like a file but has no terminal attributes, so a successful open
  // of the path alone must not count as success.
  ScopedComEnv null(4, "/dev/null");
  ASSERT_TRUE(port_.setCommPort(4).isOk());
  const auto st = port_.setPortOpen(true);
  EXPECT_EQ(st.code, err::kDeviceUnavailable);
  EXPECT_THAT(st.message, HasSubstr("/dev/null"));
}

TEST_F(TermiosPortTest, BytesArrivingBetweenCallsAreCountedWithoutAnyRead) {
  open(port_);
  pty_.send(bytesOf("ab"));
  // Only the count is polled, with no read in between, so the second wait must reach 2 + 3 = 5.
  ASSERT_TRUE(waitReally([&] { return port_.inBufferCount().valueOr(0) == 2; }));
  pty_.send(bytesOf("cde"));
  ASSERT_TRUE(waitReally([&] { return port_.inBufferCount().valueOr(0) == 5; }));
  EXPECT_EQ(drain(port_), bytesOf("abcde"));
}

TEST_F(TermiosPortTest, AVanishedDeviceNeitherCrashesNorLosesWhatCameBefore) {
  open(port_);
  pty_.send(bytesOf("last"));
  // The bytes must be in the port's own input before the master closes, because the hang-up may
  // discard what the terminal still holds.
  ASSERT_TRUE(waitReally([&] { return port_.inBufferCount().valueOr(0) == 4; }));
  pty_.closeMaster();

  EXPECT_EQ(port_.commEvent(), ev::kDeviceLost);
  EXPECT_EQ(drain(port_), bytesOf("last"));
  EXPECT_EQ(port_.readByte(), std::nullopt);
  // Zero instead of -1: the count still succeeds, because losing the device does not close the
  // port. Only an explicit close does, as the last lines check.
  EXPECT_EQ(port_.inBufferCount().valueOr(-1), 0);
  const auto st = port_.output(std::string_view("$PKZV"));
  EXPECT_EQ(st.code, err::kDeviceUnavailable);
  EXPECT_TRUE(port_.clearInput().isOk());
  EXPECT_TRUE(port_.portOpen());
  EXPECT_TRUE(port_.setPortOpen(false).isOk());
  EXPECT_FALSE(port_.portOpen());
}

TEST_F(TermiosPortTest, ALongOutputWaitsForASlowLineAndLosesNothing) {
  open(port_);
  Bytes big(256 * 1024);
  // Values step by 7 and shift by one every 256 bytes: byte 0 is 0, while byte 256 is 1792 + 1,
  // which is 1 modulo 256. A lost or repeated block of 256 would therefore change the data and not
  // only its length.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 + i / 256);

  Bytes got;
  // Reading needs its own thread, since output does not return until the line has taken the bytes.
  std::thread reader([&] {
    // Far slower than the writer, so its buffer fills and it has to wait.
    while (got.size() < big.size()) {
      Bytes part = pty_.receive(std::min<std::size_t>(8192, big.size() - got.size()));
      // An empty result ends the thread, so a writer that fails part-way does not leave the join
      // below waiting for ever.
      if (part.empty()) break;
      got.insert(got.end(), part.begin(), part.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const auto st = port_.output(big);
  // The join comes before any check: got belongs to the reader until then, and destroying a thread
  // that is still joinable would terminate the program.
  reader.join();
  EXPECT_TRUE(st.isOk()) << st.message;
  // Comparing inside EXPECT_TRUE keeps a failure from printing both large buffers; the sizes are
  // reported instead.
  EXPECT_TRUE(got == big) << "received " << got.size() << " of " << big.size() << " bytes";
}

TEST_F(TermiosPortTest, OutputWrittenJustBeforeACloseStillReachesTheLine) {
  open(port_);
  // A protocol switch goes out a character at a time, then reception restarts.
  const std::string sentence = "$PKZVIPRO,0,RBIN*34\r\n";
  for (char c : sentence) ASSERT_TRUE(port_.output(std::string_view(&c, 1)).isOk());
  // Closing must let written bytes go out. The master reads only after the close, so discarded
  // output would show as missing text.
  ASSERT_TRUE(port_.setPortOpen(false).isOk());
  EXPECT_EQ(pty_.receive(sentence.size()), bytesOf(sentence));
}

TEST_F(TermiosPortTest, AnOutputNobodyTakesFailsWithTheCountSent) {
  open(port_);
  // Nobody reads the master, so the line stops taking bytes once its buffers are full; the short
  // limit keeps the test from waiting long for the failure.
  port_.setWriteStallTimeoutMs(50);
  const Bytes big(4 * 1024 * 1024, 0x55);
  const auto st = port_.output(big);
  EXPECT_EQ(st.code, err::kDeviceUnavailable);
  // Only the total, 4 * 1024 * 1024, is fixed. The number sent depends on the system's buffers and
  // is left out of the check.
  EXPECT_THAT(st.message, HasSubstr("of 4194304 bytes"));
  // Closing does not wait for the unsent rest.
  EXPECT_TRUE(port_.setPortOpen(false).isOk());
}

// ---------------------------------------------------------------------------
// The memory port in virtual time

class MemoryPortTest : public ::testing::Test {
 protected:
  // No number is chosen first, so the port opens under its default, which is the port 1 that later
  // tests mark busy or unavailable.
  void SetUp() override { ASSERT_TRUE(port_.setPortOpen(true).isOk()); }
  // The -1 keeps a failed count apart from an empty input.
  int count() { return port_.inBufferCount().valueOr(-1); }

  VirtualEventLoop loop_;
  MemorySerialPort port_{loop_};
};

TEST_F(MemoryPortTest, ScriptedBytesArriveAtTheirVirtualTime) {
  port_.arriveAfter(100, "$GP");
  port_.arriveAt(250, Bytes{0xFF, 0x81});
  // This stops one step short of the first arrival. One more reaches 100 and a further 150 reaches
  // 250, so bytes are present as soon as their time is reached.
  loop_.advance(99);
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(port_.commEvent(), ev::kNone);
  loop_.advance(1);
  EXPECT_EQ(count(), 3);
  EXPECT_EQ(port_.commEvent(), ev::kReceive);
  loop_.advance(150);
  EXPECT_EQ(drain(port_), (Bytes{'$', 'G', 'P', 0xFF, 0x81}));
}

TEST_F(MemoryPortTest, BytesArriveWhileCodeWaitsInTheLoop) {
  port_.arriveAfter(40, "$GPGGA,");
  port_.arriveAfter(80, "123\r\n");
  std::string line;
  // The condition also collects input: each time it is evaluated it moves waiting bytes into line,
  // so the text builds up over both arrivals.
  const bool done = loop_.runUntil([&] {
    while (auto b = port_.readByte()) line.push_back(static_cast<char>(*b));
    return !line.empty() && line.back() == '\n';
  });
  EXPECT_TRUE(done);
  EXPECT_EQ(line, "$GPGGA,123\r\n");
  // The loop stops at the arrival that completes the line, without running on to a later time.
  EXPECT_EQ(loop_.elapsed(), 80u);
}

TEST_F(MemoryPortTest, BytesReachingAClosedPortAreLost) {
  ASSERT_TRUE(port_.setPortOpen(false).isOk());
  // Whether bytes are lost is decided when they arrive. These four arrive now, while the port is
  // closed; the scheduled ones fall due at 10, after the port reopened at 5.
  port_.arrive("lost");
  port_.arriveAfter(10, "kept");  // lands after the port is open again
  loop_.advance(5);
  ASSERT_TRUE(port_.setPortOpen(true).isOk());
  loop_.advance(5);
  EXPECT_EQ(drain(port_), bytesOf("kept"));
  EXPECT_EQ(port_.lostBytes(), 4u);
}

TEST_F(MemoryPortTest, RecordsEachOutputCallAndEveryPropertyChange) {
  // The fixture has already opened the port, and that entry would otherwise head the list compared
  // below.
  port_.clearJournal();
  ASSERT_TRUE(port_.output(Bytes{0xFF, 0x81}).isOk());
  ASSERT_TRUE(port_.output(std::string_view("$")).isOk());
  // outputs() keeps the boundaries between calls, while written() joins the same bytes into one
  // run.
  EXPECT_THAT(port_.outputs(), ElementsAre(Bytes{0xFF, 0x81}, Bytes{'$'}));
  EXPECT_EQ(port_.written(), (Bytes{0xFF, 0x81, '$'}));

  (void)port_.setPortOpen(true);
  (void)port_.clearInput();
  (void)port_.setPortOpen(false);
  (void)port_.setSettings("9600,N,8,1");
  (void)port_.setSettings("bad");
  (void)port_.setCommPort(3);
  (void)port_.setInputMode(InputMode::Binary);
  (void)port_.setPortOpen(true);
  // Failed changes are recorded too, with their error code after an exclamation mark. Clearing the
  // input appears as InBufferCount=0, and settings appear as the text that was passed.
  EXPECT_THAT(port_.journal(), ElementsAre("PortOpen=True !8005", "InBufferCount=0", "PortOpen=False",
                                           "Settings=9600,N,8,1", "Settings=bad !380", "CommPort=3", "InputMode=1",
                                           "PortOpen=True"));
  EXPECT_EQ(port_.clearInputCalls(), 1);
}

// A long feed empties the input after every sentence: the journal keeps the
// latest entries, in order, and does not grow with the feed.
TEST_F(MemoryPortTest, ALongFeedKeepsTheJournalsLatestEntriesOnly) {
  (void)port_.setPortOpen(true);
  port_.clearJournal();
  (void)port_.setSettings("4800,n,8,1");
  // With the settings change and the close, 100002 entries are made, far more than the journal may
  // keep.
  for (int i = 0; i < 100000; ++i) (void)port_.clearInput();
  (void)port_.setPortOpen(false);
  const auto& journal = port_.journal();
  EXPECT_GE(journal.size(), 4096u);
  // The size is checked as a range, so the test does not depend on exactly when old entries are
  // removed.
  EXPECT_LT(journal.size(), 8192u);
  EXPECT_EQ(journal.front(), "InBufferCount=0") << "the oldest entries went first";
  EXPECT_EQ(journal[journal.size() - 2], "InBufferCount=0");
  EXPECT_EQ(journal.back(), "PortOpen=False");
  // The call counter is separate from the journal and keeps the full total after old entries are
  // gone.
  EXPECT_EQ(port_.clearInputCalls(), 100000);
}

TEST_F(MemoryPortTest, OtherEventsHoldUntilTheNextArrival) {
  port_.arrive("x");
  port_.injectEvent(ev::kFrame);
  EXPECT_EQ(port_.commEvent(), ev::kFrame);
  EXPECT_EQ(count(), 1);  // the bytes are still there
  // A new arrival replaces the injected event; reading the event or the count does not.
  port_.arrive("y");
  EXPECT_EQ(port_.commEvent(), ev::kReceive);
}

TEST_F(MemoryPortTest, AFullReceiveBufferDropsTheExcessWithAnOverflowEvent) {
  port_.setInBufferSize(4);
  // Six bytes meet room for four: the first four stay, e and f are counted as lost, and the
  // overflow event takes the place of the receive event.
  port_.arrive("abcdef");
  EXPECT_EQ(port_.commEvent(), ev::kRxOver);
  EXPECT_EQ(port_.lostBytes(), 2u);
  EXPECT_EQ(drain(port_), bytesOf("abcd"));
}

TEST_F(MemoryPortTest, BusyOrUnavailablePortsFail68) {
  ASSERT_TRUE(port_.setPortOpen(false).isOk());
  port_.setBusy(1);
  const auto busy = port_.setPortOpen(true);
  EXPECT_EQ(busy.code, err::kDeviceUnavailable);
  EXPECT_THAT(busy.message, HasSubstr("in use"));
  // Busy is lifted before the port is made unavailable, so the second failure has one cause. Both
  // causes share an error code, and only the message tells them apart.
  port_.setBusy(1, false);
  port_.setAvailable(1, false);
  EXPECT_EQ(port_.setPortOpen(true).code, err::kDeviceUnavailable);
  port_.setAvailable(1, true);
  EXPECT_TRUE(port_.setPortOpen(true).isOk());
}

TEST_F(MemoryPortTest, ADisconnectedDeviceStaysClosableAndWillNotReopen) {
  port_.arrive("ab");
  port_.disconnect();
  // Bytes sent after the disconnect never reach the input, while those received before it stay
  // readable.
  port_.arrive("cd");
  EXPECT_EQ(port_.commEvent(), ev::kDeviceLost);
  EXPECT_EQ(drain(port_), bytesOf("ab"));
  EXPECT_EQ(port_.output(std::string_view("x")).code, err::kDeviceUnavailable);
  // An output that fails is not recorded, so the list holds only what reached the line.
  EXPECT_TRUE(port_.outputs().empty());
  EXPECT_TRUE(port_.setPortOpen(false).isOk());
  EXPECT_EQ(port_.setPortOpen(true).code, err::kDeviceUnavailable);
  // Closing does not undo a disconnect; the number has to be made available again before it opens.
  port_.setAvailable(1, true);
  EXPECT_TRUE(port_.setPortOpen(true).isOk());
}

TEST(MemoryPort, ArrivalsScheduledForADestroyedPortAreDropped) {
  // The loop outlives both ports, so its clock can pass the arrival time of 10 after the first
  // port is gone.
  VirtualEventLoop loop;
  {
    MemorySerialPort port(loop);
    ASSERT_TRUE(port.setPortOpen(true).isOk());
    port.arriveAfter(10, "late");
  }
  // A port made afterwards (it may take the destroyed one's memory) gets
  // nothing of it, and the destroyed port is not touched (the sanitizer
  // build would report the access).
  MemorySerialPort next(loop);
  ASSERT_TRUE(next.setPortOpen(true).isOk());
  loop.advance(20);
  EXPECT_EQ(next.waiting(), 0u);
  EXPECT_EQ(next.commEvent(), ev::kNone);
  EXPECT_EQ(next.lostBytes(), 0u);
}

}  // namespace
