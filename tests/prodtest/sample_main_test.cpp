// The USB sample application: refusals until the IDs are set, the power
// toggle's reports, opening the receiver, the timer's report reading into
// sentences and packets (keeping up with a receiver that answers a poll
// after each acknowledge), its packets beside a main-window serial run and
// in a main-window recording, the ID dialog's hex fields and modes, the
// serial port menu, and a whole session against the simulated receiver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/record.h"
#include "prodtest/sample_main.h"
#include "tests/link/link_fixture.h"
#include "tests/support/usb_receiver.h"
#include "tests/ui/live_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "tests/usbcontrol/usb_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

using skytally::prodtest::SampleMain;
using skytally::prodtest::Velmira_ID;
using usbtest::Bytes;

class Sample : public uitest::UiTest {
 protected:
  void SetUp() override {
    writeIni("[DATA]\r\nTYPE=NMEA\r\n[SERIAL]\r\nMODE=" + std::string(mainBus()) + "\r\n");
    start();
    p.hooks.DecodeNMEAMsg = [this](std::string_view kind, skytally::decode::NmeaFields&) {
      nmea.emplace_back(kind);
    };
    p.hooks.DecodeBinaryMsg = [this](std::int16_t id, skytally::link::WordArray& words) {
      // The message's ID and its first two words.
      std::string s = std::to_string(id);
      for (std::size_t i = 1; i <= 2 && i < words.size(); ++i) s.append(1, ' ').append(std::to_string(words[i].value));
      binary.push_back(s);
    };
  }

  // The main window's bus in the settings file.
  virtual const char* mainBus() const { return "USB"; }

  SampleMain& w() { return p.forms.get<SampleMain>(); }
  Velmira_ID& ids() { return p.forms.get<Velmira_ID>(); }

  // Options > Set Parameters, the IDs typed, OK.
  void configure(const std::string& vendor = "1240", const std::string& product = "1000") {
    w().mSetParameters.click();
    ids().txtHexNum[0].setText(vendor);
    ids().txtHexNum[1].setText(product);
    ids().OKButton.click();
  }

  platform::FakeHidDevice& plugReceiver() { return hid().plugIn("/dev/hidraw0", 0x1240, 0x1000); }

  // A receiver plugged in, the IDs set and the connection opened; the
  // reports of the opening are forgotten.
  platform::FakeHidDevice& openReceiver() {
    auto& d = plugReceiver();
    configure();
    w().mOpen.click();
    d.clearOutputs();
    return d;
  }

  // The text queued as input reports of up to 15 data bytes, their sequence
  // bytes counting 1 to 15 over and over; returns how many.
  std::size_t queueInReports(platform::FakeHidDevice& d, const std::string& text) {
    std::size_t reports = 0;
    for (std::size_t at = 0; at < text.size(); at += 15, ++reports) {
      const std::string piece = text.substr(at, 15);
      const auto seq = static_cast<std::uint8_t>((reports % 15 + 1) << 4 | piece.size());
      d.queueInput(usbtest::inputReport(seq, Bytes(piece.begin(), piece.end())));
    }
    return reports;
  }

  std::vector<std::string> sent(platform::FakeHidDevice& d) {
    std::vector<std::string> out;
    for (const Bytes& r : d.outputs()) out.push_back(usbtest::describe(r));
    d.clearOutputs();
    return out;
  }

  std::vector<std::string> nmea;
  std::vector<std::string> binary;
};

using Strings = std::vector<std::string>;

TEST_F(Sample, LoadsHiddenWithTheConfiguredIds) {
  EXPECT_TRUE(p.forms.isLoaded("SampleMain"));
  EXPECT_FALSE(w().visible());
  EXPECT_EQ(w().caption(), "Velmira Sample");
  EXPECT_EQ(p.sample.VendorIdHex, "1240");
  EXPECT_EQ(p.sample.ProductIdHex, "1000");
  EXPECT_FALSE(p.sample.DeviceConfigured);
}

TEST_F(Sample, EverythingIsRefusedUntilTheIdsAreSet) {
  prompts().expect("Not configured to run!");
  w().cmdRun.click();
  EXPECT_FALSE(w().Timer1.timerEnabled());
  prompts().expect("Can't turn Power ON!  Not configured!");
  w().cmdPowerControl.click();
  prompts().expect(" Systems Parameters have not been set.  Please see Options:Set Parameter");
  w().mOpen.click();
  // Stop and Close do nothing at all.
  w().cmdStop.click();
  w().mClose.click();
  EXPECT_EQ(w().Status.caption(), "");
  EXPECT_EQ(prompts().log().size(), 3u);
}

TEST_F(Sample, OpenFindsTheReceiverAndStartsIt) {
  auto& d = plugReceiver();
  configure();
  w().mOpen.click();
  EXPECT_EQ(w().Status.caption(), "True");
  EXPECT_EQ(sent(d), Strings{"start 10"});
  EXPECT_EQ(d.openHandles(), 1);
  w().mClose.click();
  EXPECT_EQ(d.openHandles(), 0);
}

TEST_F(Sample, OpenWithoutTheReceiverSaysWhyAndRunHaltsAtOnce) {
  configure("1240", "2000");
  plugReceiver();
  w().mOpen.click();
  EXPECT_EQ(w().Status.caption(), "False - no USB receiver 1240:2000 is plugged in");
  // Nothing to read: the window stays usable and says so instead of "Running".
  w().cmdRun.click();
  loop().advance(500);
  EXPECT_FALSE(w().Timer1.timerEnabled());
  EXPECT_EQ(w().Status.caption(), " Halted - no USB receiver is open");
  EXPECT_TRUE(prompts().log().empty());
  // IDs that are no 16-bit numbers find nothing either.
  configure("12345", "1000");
  w().mOpen.click();
  EXPECT_EQ(w().Status.caption(), "False - 12345:1000 are no USB IDs");
}

TEST_F(Sample, AReceiverUnpluggedWhileRunningHaltsTheWindowWithTheReason) {
  auto& d = plugReceiver();
  configure();
  w().mOpen.click();
  w().cmdRun.click();
  d.queueInput(usbtest::inputReport(0x14, usbtest::hexBytes("24 41 42 43")));
  loop().advance(100);
  EXPECT_EQ(w().Status.caption(), "Running");
  hid().unplug(usbtest::kPath);
  loop().advance(100);
  EXPECT_FALSE(w().Timer1.timerEnabled());
  EXPECT_EQ(w().Status.caption(), " Halted - the USB receiver stopped answering: No such device (/dev/hidraw0)");
}

TEST_F(Sample, PowerTogglesWithItsOwnValues) {
  auto& d = openReceiver();
  w().cmdPowerControl.click();
  EXPECT_EQ(w().Status.caption(), "Power On");
  EXPECT_EQ(d.outputs().front(), (Bytes{0, 17, 2, 0, 0, 0, 0, 0}));
  w().cmdPowerControl.click();
  EXPECT_EQ(w().Status.caption(), "Power Off");
  EXPECT_EQ(sent(d), (Strings{"power 02", "power 08"}));
}

TEST_F(Sample, RunAndStopDriveTheTimer) {
  configure();
  w().cmdRun.click();
  EXPECT_TRUE(w().Timer1.timerEnabled());
  EXPECT_EQ(w().Status.caption(), "Running");
  w().cmdStop.click();
  EXPECT_FALSE(w().Timer1.timerEnabled());
  EXPECT_EQ(w().Status.caption(), " Halted");
}

TEST_F(Sample, SentencesAreJoinedAcrossReportsAndDispatched) {
  auto& d = openReceiver();
  const std::string gga = "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000*";
  // Pieces of 15, 15, ... bytes, each a new report.
  std::string text = gga + "7B\r\n";
  std::uint8_t counter = 0;
  for (std::size_t at = 0; at < text.size(); at += 15) {
    const std::string piece = text.substr(at, 15);
    counter = static_cast<std::uint8_t>(counter % 15 + 1);
    d.queueInput(usbtest::inputReport(static_cast<std::uint8_t>(counter << 4 | piece.size()),
                                      Bytes(piece.begin(), piece.end())));
    skytally::prodtest::ReadHidReports(p);
  }
  EXPECT_EQ(p.nav().NavRxData.text(), text);
  EXPECT_EQ(d.outputs().size(), (text.size() + 14) / 15);  // every report acknowledged
  // The dispatcher checked the sentence and handed it on (or counted it bad).
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 1);
}

TEST_F(Sample, ARepeatedSequenceByteIsAcknowledgedAndNotUsedAgain) {
  auto& d = openReceiver();
  d.queueInput(usbtest::inputReport(0x14, usbtest::hexBytes("24 41 42 43")));
  d.queueInput(usbtest::inputReport(0x14, usbtest::hexBytes("24 41 42 43")));
  d.queueInput(usbtest::inputReport(0x22, usbtest::hexBytes("0D 0A")));
  for (int i = 0; i < 3; ++i) skytally::prodtest::ReadHidReports(p);
  EXPECT_EQ(sent(d), (Strings{"ack 14", "ack 14", "ack 22"}));
  EXPECT_EQ(p.nav().NavRxData.text(), "$ABC\r\n");
}

// The sample application reads its packets from its own USB path whatever
// the main window's bus: with RS232 there, a live serial stream waits on the
// main window's port and is left alone.
class SamplePacket : public Sample, public ::testing::WithParamInterface<const char*> {
 protected:
  const char* mainBus() const override { return GetParam(); }

  // Eight bytes wait on the main window's port (opened by the caller); the
  // sample application has the receiver open, its start command taken.
  platform::FakeHidDevice& openWithMainInputWaiting() {
    port().arrive("$GPGGA,1");
    return openReceiver();
  }
};

TEST_P(SamplePacket, APacketGoesToTheBinaryDispatchWithoutItsHeader) {
  p.options().GPSDataType[1].setValue(true);
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  auto& d = openWithMainInputWaiting();
  // 1003, count 1, then the next packet's sync: the body ends after its
  // count + 1 words, and the FF 81 after it starts the next header.
  d.queueInput(usbtest::inputReport(0x1F, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5 FF")));
  d.queueInput(usbtest::inputReport(0x21, usbtest::hexBytes("81")));
  skytally::prodtest::ReadHidReports(p);
  EXPECT_EQ(binary, Strings{"1003 2565 62971"});  // 0A05, F5FB
  EXPECT_EQ(p.sample.rx.RxState, 2);  // FF 81 made the next sync
  EXPECT_TRUE(p.sample.rx.UsbRxHex.empty());
  EXPECT_EQ(p.nav().NavRxData.text(), "");
  // Then the rest of a packet of an ID the program does not know (1234,
  // count 0): dropped, and nothing discarded on the main window's port.
  d.queueInput(usbtest::inputReport(0x38, usbtest::hexBytes("D2 04 00 00 00 00 2F 79")));
  d.queueInput(usbtest::inputReport(0x42, usbtest::hexBytes("00 00")));
  skytally::prodtest::ReadHidReports(p);
  EXPECT_EQ(binary, Strings{"1003 2565 62971"});
  EXPECT_EQ(p.sample.rx.RxState, 1);
  EXPECT_EQ(port().waiting(), 8u);
  EXPECT_EQ(port().clearInputCalls(), 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

// A packet that lost a byte takes the next one's FF for its checksum: it is
// counted bad, and the next packet is found in its bytes and read.
TEST_P(SamplePacket, APacketThatLostAByteCostsItselfOnly) {
  p.options().GPSDataType[1].setValue(true);
  auto& d = openReceiver();
  d.queueInput(usbtest::inputReport(0x1F, usbtest::hexBytes("FF 81 E8 03 02 00 00 00 17 7A 34 12 CD AB FF")));
  d.queueInput(usbtest::inputReport(0x2E, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5")));
  skytally::prodtest::ReadHidReports(p);
  skytally::prodtest::ReadHidReports(p);
  EXPECT_EQ(binary, Strings{"1003 2565 62971"});
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 1);
}

// While the main window records, the sample application's packets go into
// the recording whole, header and words, in the form a packet takes on the
// recording's bus (as received on USB, high byte first on RS232), and the
// replay engine decodes them again.
TEST_P(SamplePacket, ItsPacketIsRecordedWholeAndReplays) {
  p.options().GPSDataType[1].setValue(true);
  const std::string gps = (dir() / "sample.gps").string();
  prompts().answerFile(gps);
  p.hooks.RecordLiveData();
  ASSERT_EQ(p.rec.RecordActive(), 1);
  auto& d = openReceiver();
  d.queueInput(usbtest::inputReport(0x1F, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5 FF")));
  d.queueInput(usbtest::inputReport(0x21, usbtest::hexBytes("81")));
  skytally::prodtest::ReadHidReports(p);
  ASSERT_EQ(binary, Strings{"1003 2565 62971"});
  skytally::commands::ReleaseRecordSlot(p);

  std::ifstream file(gps, std::ios::binary);
  std::vector<std::string> packets;
  for (std::string line; std::getline(file, line);) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.starts_with("81FF")) packets.push_back(line);
  }
  const bool usb = std::string_view(GetParam()) == "USB";
  EXPECT_EQ(packets, Strings{usb ? "81FF03EB000100007A15050AFBF5" : "81FF03EB000100007A150A05F5FB"});

  binary.clear();
  prompts().answerFile(gps);
  p.hooks.OpenReplayFile();
  p.rec.ReplayStepDelay = 100;
  loop().callAfter(1000, [this] { p.nav().NavReplayControl.press(forms::ReplayBar::Button::Play); });
  p.nav().MnuFileTypeRun[0].click();
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "EOF");
  EXPECT_EQ(binary, Strings{"1003 2565 62971"});
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

INSTANTIATE_TEST_SUITE_P(MainBus, SamplePacket, ::testing::Values("USB", "RS232"),
                         [](const auto& info) { return std::string(info.param); });

// Its sentences, too, leave the main window's serial input alone: a good one
// is dispatched and what waits on that port stays there.
class SampleSentence : public SamplePacket {};

TEST_P(SampleSentence, AGoodSentenceLeavesTheMainWindowsSerialInputAlone) {
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  auto& d = openWithMainInputWaiting();
  queueInReports(d, livetest::sentence("GPRMC,102030.00,A,3345.0000,N,11749.8000,W,0.1,90.0,050324,,"));
  skytally::prodtest::ReadHidReports(p);
  EXPECT_EQ(nmea, Strings{"RMC"});
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(port().waiting(), 8u);
  EXPECT_EQ(port().clearInputCalls(), 0);
}

INSTANTIATE_TEST_SUITE_P(MainBus, SampleSentence, ::testing::Values("USB", "RS232"),
                         [](const auto& info) { return std::string(info.param); });

// The sample application's packets and a main-window binary run on RS232
// at once: each path keeps its own framing, so a serial packet read between
// two passes of a split sample packet leaves both whole.
class SampleBesideSerialRun : public Sample {
 protected:
  const char* mainBus() const override { return "RS232"; }

  void SetUp() override {
    Sample::SetUp();
    p.options().GPSDataType[1].setValue(true);
    p.rx.KeldorSwitchedToBinary = 1;
    p.nav().MnuFileTypeRun[0].click();  // Run: the receive timer polls the port
    ASSERT_TRUE(p.gps().Comm1.portOpen());
    port().clearOutputs();
  }
};

TEST_F(SampleBesideSerialRun, ASerialPacketBetweenTwoPassesOfASplitPacketLeavesBothWhole) {
  auto& d = openReceiver();
  // 1003 with count 1: its header and the first data byte in one pass...
  d.queueInput(usbtest::inputReport(0x1B, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05")));
  w().cmdRun.click();
  loop().advance(100);
  ASSERT_EQ(p.sample.rx.RxState, 6);
  // ...a serial 1012 read by the main window's next tick...
  port().arrive(linktest::receivedMessage(1012, {1, 2, 3}));
  loop().advance(700);
  ASSERT_EQ(port().waiting(), 0u);
  EXPECT_EQ(binary, Strings{"1012 1 2"});
  // ...and the rest of the sample's packet, then the next one's sync.
  d.queueInput(usbtest::inputReport(0x25, usbtest::hexBytes("0A FB F5 FF 81")));
  loop().advance(100);
  EXPECT_EQ(binary, (Strings{"1012 1 2", "1003 2565 62971"}));
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.GoodDataPkts, 2);
}

// A bad packet on the sample's path, framed while a serial packet is being
// read, does not make the main window's receive loop throw away the serial
// bytes that wait.
TEST_F(SampleBesideSerialRun, ABadSamplePacketLeavesTheSerialInputAlone) {
  auto& d = openReceiver();
  w().cmdRun.click();
  // 1012's header and first word just before the receive timer's tick at
  // 700 ms, the rest of it at 780: the serial reader waits for it, and the
  // sample's pass at 750 runs meanwhile.
  const Bytes serial = linktest::receivedMessage(1012, {1, 2, 3});
  loop().callAfter(690, [&] { port().arrive(std::span(serial).first(12)); });
  loop().callAfter(720, [&] {
    // 1003 with a bad header checksum, then 1003 with a bad data checksum.
    d.queueInput(usbtest::inputReport(0x1A, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7B")));
    d.queueInput(usbtest::inputReport(0x2E, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F6")));
  });
  loop().callAfter(780, [&] {
    port().arrive(std::span(serial).subspan(12));
    // The next serial packet, waiting behind it.
    port().arrive(linktest::receivedMessage(1012, {4, 5, 6}));
  });
  loop().advance(1500);
  EXPECT_EQ(binary, (Strings{"1012 1 2", "1012 4 5"}));
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 1);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 1);
  EXPECT_EQ(port().clearInputCalls(), 0);
}

// Both paths fed by simulated receivers in the native protocol for twenty
// seconds, the serial one at its line's pace: every message of each is
// decoded, none counted bad.
TEST_F(SampleBesideSerialRun, TwoReceiversAtOnceAreBothReadWhole) {
  constexpr int kSeconds = 20;
  constexpr int kBaud = 19200;
  skytally::sim::Options options;
  options.protocol = skytally::sim::Protocol::Binary;
  options.baud = kBaud;
  options.start = skytally::sim::parseUtc("2024-03-05T10:20:30");
  std::vector<skytally::sim::Bytes> serial;
  skytally::sim::Receiver serialReceiver(options, *options.start,
                                         [&](const skytally::sim::Bytes& m) { serial.push_back(m); });
  std::uint64_t lineFree = 0;
  for (int second = 0; second < kSeconds; ++second) {
    const std::size_t before = serial.size();
    serialReceiver.advanceTo(*options.start + std::chrono::seconds(second));
    for (std::size_t i = before; i < serial.size(); ++i) {
      lineFree = std::max<std::uint64_t>(lineFree, second * 1000u) + serial[i].size() * 10 * 1000 / kBaud;
      port().arriveAt(lineFree, serial[i]);
    }
  }
  testsupport::UsbReceiver usbReceiver(hid(), loop(), options, *options.start);
  usbReceiver.setAckLatencyMs(1);
  configure();
  w().mOpen.click();
  w().cmdPowerControl.click();
  w().cmdRun.click();
  loop().advance(kSeconds * 1000);

  std::size_t usbMade = 0;
  for (const auto& said : usbReceiver.said()) {
    if (said.madeAtMs < (kSeconds - 1) * 1000u) ++usbMade;
  }
  EXPECT_GE(binary.size(), serial.size() + usbMade);
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.GoodDataPkts, static_cast<std::int32_t>(binary.size()));
}

// A header whose checksum holds but whose count no message has (its body
// would be more than 253 words) is a bad packet, as the USB control has it:
// the packet after it is read whole.
struct OversizeHeader {
  const char* name;
  const char* bytes;
  friend void PrintTo(const OversizeHeader& h, std::ostream* os) { *os << h.bytes; }
};

class SampleOversizeHeader : public Sample, public ::testing::WithParamInterface<OversizeHeader> {};

TEST_P(SampleOversizeHeader, IsDiscardedAsBadAndThePacketAfterItIsRead) {
  p.options().GPSDataType[1].setValue(true);
  auto& d = openReceiver();
  d.queueInput(usbtest::inputReport(0x1A, usbtest::hexBytes(GetParam().bytes)));
  // 1003, count 1, and its body.
  d.queueInput(usbtest::inputReport(0x2E, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5")));
  skytally::prodtest::ReadHidReports(p);
  EXPECT_EQ(binary, Strings{"1003 2565 62971"});
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0) << "both headers pass their check";
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 1);
  EXPECT_EQ(p.sample.rx.RxState, 1);
  EXPECT_TRUE(p.sample.rx.UsbRxHex.empty());
  EXPECT_EQ(p.nav().NavRxData.text(), "");
}

INSTANTIATE_TEST_SUITE_P(Counts, SampleOversizeHeader,
                         ::testing::Values(OversizeHeader{"Count253", "FF 81 EB 03 FD 00 00 00 19 79"},
                                           OversizeHeader{"Count300", "FF 81 EB 03 2C 01 00 00 EA 78"},
                                           OversizeHeader{"CountFFFF", "FF 81 EB 03 FF FF 00 00 17 7A"}),
                         [](const auto& info) { return std::string(info.param.name); });

// One timer pass takes every report that waits: a stream of many reports
// arrives whole and in order within one pass.
TEST_F(Sample, AStreamLongerThanOneReportAPassArrivesWholeInOnePass) {
  std::vector<std::string> decoded;
  p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& f) {
    decoded.push_back(std::string(kind) + " " + (f.size() > 2 ? f[2] : ""));
  };
  auto& d = openReceiver();
  const std::string stream = livetest::sentence("GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,,M,,") +
                             livetest::sentence("GPGSA,A,3,01,02,03,04,,,,,,,,,2.0,1.0,1.7") +
                             livetest::sentence("GPRMC,102030.00,A,3345.0000,N,11749.8000,W,0.1,90.0,050324,,") +
                             livetest::sentence("GPGGA,102031.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,,M,,");
  const std::size_t reports = queueInReports(d, stream);
  ASSERT_GT(reports, 10u);
  w().cmdRun.click();
  loop().advance(50);  // one pass of the timer
  EXPECT_EQ(decoded, (Strings{"GGA 102030.00", "GSA A", "RMC 102030.00", "GGA 102031.00"}));
  EXPECT_EQ(d.outputs().size(), reports);  // each acknowledged
  EXPECT_EQ(p.nav().NavRxData.text(), stream.substr(stream.rfind('$')));
  EXPECT_EQ(w().Status.caption(), "Running");
}

// A receiver that offers its next report a USB poll after each acknowledge,
// 1 or 5 ms, as real ones do: each pass keeps reading, so a minute of its
// sentences is decoded whole, in order, and each within a second of the
// receiver making it (virtual time).
class SampleStream : public Sample, public ::testing::WithParamInterface<std::uint32_t> {
 protected:
  // What the decoder is handed for a sentence: its kind and first field
  // ("GGA 102030.00", "GSV2 3"); empty for one it leaves alone.
  static std::string decodedAs(const std::string& sentence) {
    const std::size_t comma = sentence.find(',');
    if (!sentence.starts_with('$') || comma == std::string::npos) return {};
    const std::string address = sentence.substr(1, comma - 1);
    const std::string rest = sentence.substr(comma + 1);
    const std::string first = rest.substr(0, rest.find_first_of(",*"));
    if (address == "GPGGA" || address == "GPGSA" || address == "GPRMC") return address.substr(2) + " " + first;
    if (address == "PKZVZCH") return "ZCH " + first;
    if (address == "GPGSV") return "GSV" + rest.substr(first.size() + 1, 1) + " " + first;
    return {};
  }
};

TEST_P(SampleStream, AMinuteOfSentencesIsDecodedWholeInOrderAndOnTime) {
  skytally::sim::Options options;
  options.start = skytally::sim::parseUtc("2024-03-05T10:20:30");
  testsupport::UsbReceiver receiver(hid(), loop(), options, *options.start);
  receiver.setAckLatencyMs(GetParam());
  std::vector<std::pair<std::string, std::uint64_t>> decoded;  // decodedAs, when
  p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& f) {
    decoded.emplace_back(std::string(kind) + " " + (f.size() > 2 ? f[2] : ""), loop().elapsed());
  };
  // Each pass leaves at least half of the timer's 50 ms to the windows.
  std::uint64_t longestPass = 0;
  w().Timer1.onTimer = [&, pass = w().Timer1.onTimer] {
    const std::uint64_t from = loop().elapsed();
    pass();
    longestPass = std::max(longestPass, loop().elapsed() - from);
  };
  configure();
  w().mOpen.click();
  w().cmdPowerControl.click();
  w().cmdRun.click();
  constexpr std::uint64_t kMinute = 60000;
  loop().advance(kMinute + 1000);
  EXPECT_EQ(w().Status.caption(), "Running");
  EXPECT_LE(longestPass, 25u);

  std::size_t n = 0;
  for (const auto& said : receiver.said()) {
    if (said.madeAtMs >= kMinute) break;
    ASSERT_FALSE(said.lost) << "made at " << said.madeAtMs;
    const std::string expected = decodedAs(std::string(said.bytes.begin(), said.bytes.end()));
    if (expected.empty()) continue;
    ASSERT_LT(n, decoded.size()) << "made at " << said.madeAtMs;
    EXPECT_EQ(decoded[n].first, expected);
    EXPECT_LT(decoded[n].second - said.madeAtMs, 1000u) << expected;
    ++n;
  }
  EXPECT_GT(n, 60u * 5);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

// A full-speed HID device polled every 1 ms to every 20 ms.
INSTANTIATE_TEST_SUITE_P(AckLatency, SampleStream, ::testing::Values(1u, 5u, 15u, 20u),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

TEST_F(Sample, TheIdFieldsTakeHexDigitsInUpperCase) {
  w().mSetParameters.click();
  forms::TextBox& vendor = ids().txtHexNum[0];
  EXPECT_EQ(vendor.text(), "1240");
  vendor.edit("1240g", 5);
  EXPECT_EQ(vendor.text(), "1240");
  vendor.edit("12a40", 3);
  EXPECT_EQ(vendor.text(), "12A40");
  EXPECT_EQ(vendor.selStart(), 3u);
  // Only the character before the caret goes.
  vendor.edit("1x2A40", 2);
  EXPECT_EQ(vendor.text(), "12A40");
  EXPECT_EQ(vendor.selStart(), 1u);
}

TEST_F(Sample, DisplayInfoShowsTheIdsReadOnlyAndChangesNothing) {
  w().mDisplayVelmiraInfo.click();
  EXPECT_TRUE(ids().visible());
  EXPECT_TRUE(ids().txtHexNum[0].locked());
  EXPECT_TRUE(ids().txtHexNum[1].locked());
  EXPECT_FALSE(ids().CancelButton.visible());
  ids().txtHexNum[1].setText("2000");
  ids().OKButton.click();
  EXPECT_FALSE(ids().visible());
  EXPECT_EQ(p.sample.ProductIdHex, "1000");
  EXPECT_FALSE(p.sample.DeviceConfigured);
  // Set Parameters then shows them editable, with Cancel.
  w().mSetParameters.click();
  EXPECT_FALSE(ids().txtHexNum[0].locked());
  EXPECT_TRUE(ids().CancelButton.visible());
  ids().txtHexNum[1].setText("2000");
  ids().CancelButton.click();
  EXPECT_EQ(p.sample.ProductIdHex, "1000");
}

TEST_F(Sample, AboutShowsItsBox) {
  prompts().expect(
      "    Tessaron Velmira.  Sample Application   \r\r        September 1, 2000  Rev 0.1A         ",
      "About Help");
  w().mAbout.click();
}

TEST_F(Sample, ExitHidesItAndShowsTheMainWindow) {
  skytally::prodtest::ShowSampleMain(p);
  p.nav().hide();
  w().mExit.click();
  EXPECT_FALSE(w().visible());
  EXPECT_TRUE(p.nav().visible());
}

TEST_F(Sample, TheSerialPortMenuChecksThePortThatOpened) {
  w().mComm2.click();
  EXPECT_TRUE(sampleComm().portOpen());
  EXPECT_EQ(sampleComm().commPort(), 2);
  EXPECT_TRUE(p.sample.PortIsOpen);
  EXPECT_TRUE(w().mComm2.checked());
  EXPECT_FALSE(w().mComm1.checked());
  // A port that cannot open leaves the checks as they were.
  sampleComm().setAvailable(1, false);
  w().mComm1.click();
  EXPECT_TRUE(w().mComm2.checked());
  EXPECT_FALSE(w().mComm1.checked());
  EXPECT_EQ(p.sample.PortIsOpen, sampleComm().portOpen());
  w().mCommNone.click();
  EXPECT_FALSE(sampleComm().portOpen());
  EXPECT_FALSE(p.sample.PortIsOpen);
  EXPECT_TRUE(w().mCommNone.checked());
  EXPECT_FALSE(w().mComm2.checked());
}

TEST_F(Sample, ASessionWithTheSimulatedReceiverShowsItsSentences) {
  skytally::sim::Options options;
  options.start = skytally::sim::parseUtc("2024-03-05T10:20:30");
  testsupport::UsbReceiver receiver(hid(), loop(), options, *options.start);
  p.hooks.DecodeNMEAMsg = nullptr;
  p.wire();
  configure();
  w().mOpen.click();
  w().cmdPowerControl.click();
  EXPECT_TRUE(receiver.powered());
  w().cmdRun.click();
  loop().advance(5000);
  EXPECT_TRUE(p.nav().NavTimeOfDay.caption().starts_with("UTC Time:  10:20:3")) << p.nav().NavTimeOfDay.caption();
  EXPECT_GT(p.stats.GoodDataPkts, 0);
  w().cmdStop.click();
  w().cmdPowerControl.click();
  EXPECT_FALSE(receiver.powered());
  EXPECT_EQ(receiver.repeats(), 0u);
}

}  // namespace
