// A USB Run through the real USB control on the fake HID bus: a receiver that
// cannot be opened (missing, or no permission) is reported in a box and the
// reason shows where the data would; a receiver unplugged during the run
// ends it as Stop does, and plugged back in it runs again; with BINARY
// selected a receiver is heard in binary unless it talks NMEA at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "link/binary_frame.h"
#include "tests/support/usb_receiver.h"
#include "tests/ui/live_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

using skytally::sim::Protocol;

class UsbRun : public uitest::UiTest {
 protected:
  void SetUp() override {
    writeIni("[COM]\r\nPORT= 1\r\n[DATA]\r\nTYPE=NMEA\r\n[SERIAL]\r\nMODE=USB\r\n");
    start();
    options.start = skytally::sim::parseUtc("2024-03-05T10:20:30");
  }

  void clickRun() { p.nav().MnuFileTypeRun[0].click(); }
  // Chooses Stop after ms of the run.
  void stopAfter(std::uint32_t ms) {
    loop().callAfter(ms, [this] { clickRun(); });
  }

  void expectStopped() {
    skytally::ui::NavigationFm& nav = p.nav();
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(nav.Timer1.enabled());
    EXPECT_EQ(nav.dataRx.backColor(), forms::color::kRed);
    EXPECT_EQ(p.gps().LED.backColor(), forms::color::kRed);
    EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Run");
    EXPECT_FALSE(realUsb().enabled());
    EXPECT_FALSE(realUsb().portOpen());
  }

  // Input reports as a receiver sends them: a sequence number and the count
  // in the second byte, then at most 15 bytes.
  void say(platform::FakeHidDevice& receiver, const std::vector<std::uint8_t>& bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += 15) {
      const std::size_t n = std::min<std::size_t>(15, bytes.size() - at);
      std::vector<std::uint8_t> report(17, 0);
      sequence_ = static_cast<std::uint8_t>(sequence_ % 15 + 1);
      report[1] = static_cast<std::uint8_t>(sequence_ << 4 | n);
      std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, report.begin() + 2);
      receiver.queueInput(report);
    }
  }

  // A message on the wire: its words low byte first.
  static std::vector<std::uint8_t> wire(std::uint16_t id, const std::vector<std::uint16_t>& data) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : skytally::link::buildBinaryMsg(id, 0, data)) {
      bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    return bytes;
  }

  skytally::sim::Options options;

 private:
  std::uint8_t sequence_ = 0;
};

TEST_F(UsbRun, AMissingPermissionIsReportedWithItsReasonAndTheRunGoesOn) {
  hid().plugIn("/dev/hidraw0", 0x1240, 0x1000).failOpen(platform::Status::fail(EACCES, "Permission denied (/dev/hidraw0)"));
  prompts().expect("error opening USB port", "Skytally");
  std::string shown;
  bool runningMeanwhile = false;
  loop().callAfter(300, [&] {
    shown = p.nav().NavRxData.text();
    runningMeanwhile = p.running();
    clickRun();
  });
  clickRun();
  EXPECT_TRUE(runningMeanwhile);
  EXPECT_EQ(shown,
            "USB receiver 1240:1000 cannot be opened: Permission denied (/dev/hidraw0) - install the udev rule (see "
            "the README)");
  expectStopped();
}

TEST_F(UsbRun, ANoReceiverRunSaysWhichOneItLookedFor) {
  prompts().expect("error opening USB port");
  std::string shown;
  loop().callAfter(300, [&] {
    shown = p.nav().NavRxData.text();
    clickRun();
  });
  clickRun();
  EXPECT_EQ(shown, "no USB receiver 1240:1000 is plugged in");
}

TEST_F(UsbRun, AReceiverUnpluggedEndsTheRunAndRunsAgainWhenBack) {
  auto receiver = std::make_unique<testsupport::UsbReceiver>(hid(), loop(), options, *options.start);
  loop().callAfter(3000, [&] { hid().unplug("/dev/hidraw0"); });
  // Should the unplugging not end it, Stop does (and the checks below fail).
  loop().callAfter(60000, [&] {
    if (p.running()) clickRun();
  });
  clickRun();
  // Back from the polling without anyone choosing Stop.
  EXPECT_GE(loop().elapsed(), 3000u);
  EXPECT_LT(loop().elapsed(), 3100u);
  expectStopped();
  EXPECT_TRUE(p.nav().NavRxData.text().starts_with("the USB receiver stopped answering")) << p.nav().NavRxData.text();
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_TRUE(p.nav().NavTimeOfDay.caption().starts_with("UTC Time:  10:20:3")) << p.nav().NavTimeOfDay.caption();

  // Plugged back in: File > Run works again.
  receiver = std::make_unique<testsupport::UsbReceiver>(hid(), loop(), options, *options.start);
  bool openMeanwhile = false;
  loop().callAfter(1000, [&] {
    openMeanwhile = realUsb().portOpen() && receiver->powered();
    clickRun();
  });
  clickRun();
  EXPECT_TRUE(openMeanwhile);
  expectStopped();
  EXPECT_TRUE(prompts().log().empty());
}

// BINARY selected: the silence rule's switch leaves the control cutting
// packets, so a receiver that talks binary from its power-up, or that starts
// in NMEA later than the sixth silent tick (and is switched), is heard in
// binary and BINARY stays selected; one that talks NMEA at once is followed
// to NMEA and left talking it.
struct HeardCase {
  const char* name;
  Protocol protocol;             // the receiver's at power-up
  std::uint32_t powerUpDelayMs;  // before its first output
  bool binaryKept;
};

class UsbRunBinarySelected : public uitest::UiTest, public ::testing::WithParamInterface<HeardCase> {
 protected:
  void SetUp() override {
    writeIni("[COM]\r\nPORT= 1\r\n[DATA]\r\nTYPE=BINARY\r\n[SERIAL]\r\nMODE=USB\r\n");
    start();
    p.rx.KeldorSwitchedToBinary = 1;
    options.start = skytally::sim::parseUtc("2024-03-05T10:20:30");
    options.protocol = GetParam().protocol;
    // When each protocol was first decoded (virtual ms since the Run).
    auto binary = p.hooks.DecodeBinaryMsg;
    p.hooks.DecodeBinaryMsg = [this, binary](std::int16_t id, skytally::link::WordArray& words) {
      if (!firstBinary) firstBinary = loop().elapsed();
      ++binaryDecoded;
      binary(id, words);
    };
    auto nmea = p.hooks.DecodeNMEAMsg;
    p.hooks.DecodeNMEAMsg = [this, nmea](std::string_view kind, skytally::decode::NmeaFields& fields) {
      if (!firstNmea) firstNmea = loop().elapsed();
      nmea(kind, fields);
    };
  }

  skytally::sim::Options options;
  std::optional<std::uint64_t> firstBinary, firstNmea;
  int binaryDecoded = 0;
};

TEST_P(UsbRunBinarySelected, TheReceiverIsHeardInBinaryUnlessItTalksNmeaAtOnce) {
  testsupport::UsbReceiver receiver(hid(), loop(), options, *options.start);
  receiver.setPowerUpDelayMs(GetParam().powerUpDelayMs);
  bool binarySelected = false;
  std::string controlType;
  std::optional<Protocol> receiverTalks;
  std::string timeShown;
  loop().callAfter(10000, [&] {
    binarySelected = p.options().GPSDataType[1].value();
    controlType = realUsb().dataType();
    receiverTalks = receiver.receiver()->protocol();
    timeShown = p.nav().NavTimeOfDay.caption();
    p.nav().MnuFileTypeRun[0].click();
  });
  p.nav().MnuFileTypeRun[0].click();
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(timeShown, "UTC Time:  10:20:39");
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  if (GetParam().binaryKept) {
    EXPECT_TRUE(binarySelected);
    EXPECT_EQ(controlType, "BINARY");
    EXPECT_EQ(receiverTalks, Protocol::Binary);
    ASSERT_TRUE(firstBinary);
    EXPECT_LE(*firstBinary, 3000u);
    EXPECT_FALSE(firstNmea) << "at " << *firstNmea;
    // Every second's five messages from then on.
    EXPECT_GE(binaryDecoded, 5 * 7);
  } else {
    EXPECT_FALSE(binarySelected);
    EXPECT_EQ(controlType, "NMEA");
    EXPECT_EQ(receiverTalks, Protocol::Nmea);
    ASSERT_TRUE(firstNmea);
    EXPECT_LE(*firstNmea, 1000u);
    EXPECT_FALSE(firstBinary);
  }
}

// A Run after one that switched the control to packets starts it cutting
// sentences again, as at the first Run: a receiver that powers up talking
// NMEA is followed, never read as packets.
class UsbRunTwice : public UsbRunBinarySelected {};

TEST_P(UsbRunTwice, EachRunStartsTheControlCuttingSentences) {
  testsupport::UsbReceiver receiver(hid(), loop(), options, *options.start);
  // Run 1: followed to NMEA, then Set Rcvr > "...to Binary" and Stop.
  loop().callAfter(3000, [&] { p.nav().MnuSetRcvr[1].click(); });
  loop().callAfter(8000, [&] { p.nav().MnuFileTypeRun[0].click(); });
  p.nav().MnuFileTypeRun[0].click();
  ASSERT_TRUE(firstBinary);
  ASSERT_TRUE(p.options().GPSDataType[1].value());
  // Run 2: the receiver powers up talking NMEA again.
  firstNmea.reset();
  const std::uint64_t run2 = loop().elapsed();
  loop().callAfter(5000, [&] { p.nav().MnuFileTypeRun[0].click(); });
  p.nav().MnuFileTypeRun[0].click();
  ASSERT_TRUE(firstNmea);
  EXPECT_LE(*firstNmea - run2, 1000u);
  EXPECT_FALSE(p.options().GPSDataType[1].value());
}

// BINARY selected: until the silence rule's switch the control cuts
// sentences, so a "$" and a later LF in the receiver's binary output reach
// the data event as a text that is no packet. A recording takes the packets
// and nothing of such a text.
TEST_F(UsbRun, WithBinarySelectedARecordingHoldsThePacketsOnly) {
  p.options().GPSDataType[1].click();
  platform::FakeHidDevice& receiver = hid().plugIn("/dev/hidraw0", 0x1240, 0x1000);
  const std::vector<std::uint8_t> packetBytes = wire(1012, {1, 2, 3});
  const std::string gps = (dir() / "packets.gps").string();
  prompts().answerFile(gps);
  p.nav().MnuOptionsType[1].click();
  ASSERT_EQ(p.rec.RecordActive(), 1);

  std::string controlType;
  // Binary data with a "$" in it, and an LF further on.
  loop().callAfter(50, [&] { say(receiver, {0x24, 0x9C, 0x02, 0x81, 0x0D, 0x0A}); });
  // Silent since: the silence rule has switched the control to packets.
  loop().callAfter(1500, [&] {
    controlType = realUsb().dataType();
    say(receiver, packetBytes);
  });
  stopAfter(2500);
  clickRun();
  EXPECT_EQ(controlType, "BINARY");
  EXPECT_TRUE(p.options().GPSDataType[1].value());

  std::ifstream in(gps, std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  std::vector<std::string> lines;
  std::istringstream split(whole.str());
  for (std::string line; std::getline(split, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  const std::string shown = livetest::usbPacket(1012, {1, 2, 3});
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
            std::vector<std::string>{shown.substr(0, shown.size() - 4)})
      << whole.str();
}

INSTANTIATE_TEST_SUITE_P(Table, UsbRunBinarySelected,
                         ::testing::Values(HeardCase{"BinaryFromPowerUp", Protocol::Binary, 0, true},
                                           HeardCase{"NmeaFirstAfter800ms", Protocol::Nmea, 800, true},
                                           HeardCase{"NmeaAtOnce", Protocol::Nmea, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(Table, UsbRunTwice, ::testing::Values(HeardCase{"NmeaAtOnce", Protocol::Nmea, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A packet cut by File > Stop is no part of the next run: its first packet is
// read whole, and nothing is counted bad.
TEST_F(UsbRun, APacketCutByAStopIsNoneOfTheNextRunsFirst) {
  p.options().GPSDataType[1].click();
  p.rx.KeldorSwitchedToBinary = 1;
  platform::FakeHidDevice& receiver = hid().plugIn("/dev/hidraw0", 0x1240, 0x1000);
  std::vector<std::string> decoded;
  auto binary = p.hooks.DecodeBinaryMsg;
  p.hooks.DecodeBinaryMsg = [&](std::int16_t id, skytally::link::WordArray& words) {
    decoded.push_back(std::to_string(id));
    binary(id, words);
  };
  // Silent long enough for the control to cut packets, then half a packet.
  const std::vector<std::uint8_t> cut = wire(1000, {0x1111, 0x2222});
  loop().callAfter(1500, [&] { say(receiver, {cut.begin(), cut.begin() + 12}); });
  stopAfter(2000);
  clickRun();
  ASSERT_FALSE(p.running());
  const std::uint64_t run2 = loop().elapsed();
  loop().callAfter(1500, [&] { say(receiver, wire(1003, {0x0A05})); });
  stopAfter(3000);
  clickRun();
  EXPECT_GE(loop().elapsed(), run2 + 3000);
  EXPECT_EQ(decoded, std::vector<std::string>{"1003"});
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

}  // namespace
