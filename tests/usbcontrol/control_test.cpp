// The USB control through its properties, methods and event: the reports it
// writes for each property, the open and close sequences, the polling loop
// on the event loop (keeping up with a receiver that answers a poll after
// each acknowledge), the saved properties, and a receiver that goes away.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/usb_receiver.h"
#include "tests/usbcontrol/usb_fixture.h"

namespace {

using skytally::usbcontrol::PropertyBag;
using skytally::usbcontrol::usbIdOfProperty;
using usbtest::Bytes;
using usbtest::UsbTest;

// Adds a record of property notifications to the USB fixture, so that tests can check which
// properties were announced, how often and in what order. The notifications are independent of
// success: a refused or failed setting is announced too.
class Control : public UsbTest {
 protected:
  Control() {
    // Copies the name into a string, as a string_view is only good for as long as the text it
    // points to.
    usb.PropertyChanged = [this](std::string_view name) { changes.emplace_back(name); };
  }
  std::vector<std::string> changes;
};

using Strings = std::vector<std::string>;

TEST_F(Control, OpeningFindsTheReceiverByItsIdsAndStartsIt) {
  (void)usb.setVendorID(1240);
  (void)usb.setProductID(1000);
  EXPECT_TRUE(usb.setPortOpen(true));
  EXPECT_TRUE(usb.portOpen());
  // Opening writes one start report. The IDs were given as decimal 1240 and 1000 but match the
  // receiver plugged in as 0x1240 and 0x1000.
  EXPECT_EQ(sent(), Strings{"start 10"});
  EXPECT_TRUE(usb.setPortOpen(false));
  EXPECT_FALSE(usb.portOpen());
  EXPECT_EQ(device->openHandles(), 0);
  // One entry for each set, so opening and closing announce PortOpen separately.
  EXPECT_EQ(changes, (Strings{"VendorID", "ProductID", "PortOpen", "PortOpen"}));
}

TEST_F(Control, OpeningTwiceKeepsOneHandle) {
  open();
  ASSERT_TRUE(usb.setPortOpen(true));
  // The second open really opens the device again, and the first handle must be released for the
  // count of open handles to stay at one.
  EXPECT_EQ(device->opens(), 2);
  EXPECT_EQ(device->openHandles(), 1);
}

TEST_F(Control, TheLetOnlyOpenRunsTheOpenSequenceOnce) {
  (void)usb.setVendorID(1240);
  (void)usb.setProductID(1000);
  // Unlike setPortOpen this call gives no status, so its effect is checked on the device: one open
  // and one start report, not a second round.
  usb.USBPortOpen(true);
  EXPECT_EQ(device->opens(), 1);
  EXPECT_EQ(sent(), Strings{"start 10"});
  EXPECT_EQ(changes.back(), "PortOpen");
}

TEST_F(Control, AReceiverNotPresentFailsWithItsReasonAndLeavesThePortClosed) {
  (void)usb.setVendorID(1240);
  (void)usb.setProductID(2000);
  const platform::Status st = usb.setPortOpen(true);
  // The search fails before anything is opened. The message names the IDs with the digits as the
  // properties hold them, and PortOpen is still announced although the port stays closed.
  EXPECT_EQ(st.code, 68);
  EXPECT_EQ(st.message, "no USB receiver 1240:2000 is plugged in");
  EXPECT_FALSE(usb.portOpen());
  EXPECT_TRUE(device->outputs().empty());
  EXPECT_EQ(changes.back(), "PortOpen");
}

TEST_F(Control, AMissingPermissionIsTheOpeningsReason) {
  device->failOpen(platform::Status::fail(EACCES, "Permission denied (/dev/hidraw0)"));
  (void)usb.setVendorID(1240);
  (void)usb.setProductID(1000);
  const platform::Status st = usb.setPortOpen(true);
  EXPECT_EQ(st.code, 68);
  // The message must carry both the system's own reason and the hint at a udev rule, which is how
  // Linux grants access to a hidraw device.
  EXPECT_NE(st.message.find("Permission denied"), std::string::npos) << st.message;
  EXPECT_NE(st.message.find("udev rule"), std::string::npos) << st.message;
}

struct IdCase {
  const char* name;
  // A signed 16-bit property, so negative values can arrive and have to be turned down.
  std::int16_t property;
  int id;  // -1: names no USB ID
};

class PropertyIds : public ::testing::TestWithParam<IdCase> {};

TEST_P(PropertyIds, DecimalDigitsAreReadAsHexDigits) {
  const auto id = usbIdOfProperty(GetParam().property);
  if (GetParam().id < 0) {
    // Tests whether there is an ID at all, not its value. Zero is a valid ID, so the Zero case
    // must yield a result that holds 0.
    EXPECT_FALSE(id);
  } else {
    ASSERT_TRUE(id);
    EXPECT_EQ(*id, GetParam().id);
  }
}

// 1234 becomes 0x1234, which is 4660, not the number 1234. Five digits would need 0x12345, more
// than the 16 bits of a USB ID, and a minus sign is no digit.
INSTANTIATE_TEST_SUITE_P(Ids, PropertyIds,
                         ::testing::Values(IdCase{"Product1000", 1000, 0x1000}, IdCase{"Zero", 0, 0},
                                           IdCase{"Vendor1234", 1234, 0x1234}, IdCase{"OneDigit", 7, 0x0007},
                                           IdCase{"FiveDigits", 12345, -1}, IdCase{"Negative", -1240, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Control, ProductIdZeroSearchesForProductZero) {
  // The second receiver has product 0, so a control that took zero as "not set" would fail to open
  // it.
  hid.plugIn("/dev/hidraw7", 0x1234, 0x0000);
  (void)usb.setVendorID(1234);
  (void)usb.setProductID(0);
  EXPECT_TRUE(usb.setPortOpen(true));
  EXPECT_EQ(hid.device("/dev/hidraw7")->openHandles(), 1);
}

TEST_F(Control, PowerSendsCommandSeventeen) {
  open();
  changes.clear();
  EXPECT_TRUE(usb.setPowerControl(true));
  EXPECT_TRUE(usb.powerControl());
  EXPECT_TRUE(usb.setPowerControl(false));
  EXPECT_FALSE(usb.powerControl());
  // Looks at the raw report before sent() is called, since sent() gives only the reports since its
  // previous call. The power report comes first here, so open() has already cleared away the start
  // report.
  EXPECT_EQ(device->outputs()[0], (Bytes{0, 17, 255, 0, 0, 0, 0, 0}));
  EXPECT_EQ(sent(), (Strings{"power FF", "power 00"}));
  usb.PwrControl(true);
  // PwrControl writes its report twice but announces the property once: the three entries below
  // are two sets and this call.
  EXPECT_EQ(sent(), (Strings{"power FF", "power FF"}));
  EXPECT_EQ(changes, (Strings{"PowerControl", "PowerControl", "PowerControl"}));
}

TEST_F(Control, PowerReadsBackOnOnlyWhenTheCommandWentOut) {
  // With the port closed the command is refused with 8012 and the property stays off. Once open, a
  // failing write gives 68 and must leave it off as well, so the flag may only change after the
  // write succeeded.
  EXPECT_EQ(usb.setPowerControl(true).code, 8012);
  EXPECT_FALSE(usb.powerControl());
  open();
  device->failWrites(platform::Status::fail(EPIPE, "Broken pipe"));
  const platform::Status st = usb.setPowerControl(true);
  EXPECT_EQ(st.code, 68);
  EXPECT_EQ(st.message, "WriteFile - Broken pipe");
  EXPECT_FALSE(usb.powerControl());
}

struct OutputCase {
  const char* name;
  const char* text;
  // The expected reports in order, in the fixture's short form.
  std::vector<std::string> reports;
};

class OutputData : public UsbTest, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(OutputData, GoesOutOneByteAReportThenTheEndMark) {
  open();
  EXPECT_TRUE(usb.setOutputData(GetParam().text));
  EXPECT_EQ(sent(), GetParam().reports);
  // The property reads back as typed, even where the odd digit was not sent or the hex was in
  // lower case.
  EXPECT_EQ(usb.outputData(), GetParam().text);
}

// All texts go through the same open(), so the text itself decides the encoding: "$AB" goes out as
// its characters 24 41 42, while "81FF" is read in pairs of hex digits. "81F" has one full pair,
// and an empty text gets no end mark either.
INSTANTIATE_TEST_SUITE_P(
    Texts, OutputData,
    ::testing::Values(OutputCase{"Sentence", "$AB", {"data 24", "data 41", "data 42", "end"}},
                      OutputCase{"HexWord", "81FF", {"data 81", "data FF", "end"}},
                      OutputCase{"LowerCaseHex", "e803", {"data E8", "data 03", "end"}},
                      OutputCase{"OddDigitLeftOut", "81F", {"data 81", "end"}},
                      OutputCase{"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Control, AnEmptyOutputDataSendsNothingAndStillSaysSo) {
  // The port is closed here and the call still succeeds, because there is nothing to send; a text
  // that is not empty would be refused.
  EXPECT_TRUE(usb.setOutputData(""));
  EXPECT_EQ(changes, Strings{"OutputData"});
}

TEST_F(Control, OutputDataIsRefusedWhileClosedOrWhenNotHex) {
  EXPECT_EQ(usb.setOutputData("81FF").code, 8012);
  open();
  // The first pair, "81", is good, yet no report goes out. The whole text must therefore be
  // checked before the first byte is written.
  EXPECT_EQ(usb.setOutputData("81GF").code, 380);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(changes.back(), "OutputData");
}

TEST_F(Control, AFailedWriteStopsTheTextWithoutAnEndMark) {
  open();
  device->failWrites(platform::Status::fail(EPIPE, "Broken pipe"));
  // An end mark after a failed byte would present a cut text as complete, so the sequence stops at
  // the failure.
  EXPECT_EQ(usb.setOutputData("81FF").code, 68);
  EXPECT_TRUE(device->outputs().empty());
}

TEST_F(Control, SavedPropertiesHaveTheirDefaultsAndOpenNothing) {
  PropertyBag bag;
  usb.WriteProperties(bag);
  EXPECT_TRUE(bag.empty());  // every value at its default
  usb.ReadProperties(bag);
  EXPECT_FALSE(usb.enabled());
  EXPECT_EQ(usb.InputBufferCount, 0);
  EXPECT_FALSE(usb.portOpen());
  EXPECT_FALSE(usb.powerControl());
  EXPECT_EQ(usb.productID(), 0);
  EXPECT_EQ(usb.vendorID(), 0);
  EXPECT_EQ(usb.dataType(), "NMEA");
  EXPECT_EQ(usb.outputData(), "");

  // Asks for an open, powered port and pending output, to show that loading only fills in values:
  // the device is neither searched for, opened nor written to.
  const PropertyBag stored{{"Enabled", "True"},     {"PortOpen", "True"},    {"PowerControl", "True"},
                           {"ProductID", "1000"},   {"VendorID", "1240"},    {"DataType", "BINARY"},
                           {"OutputData", "81FF"},  {"InputBufferCount", "7"}};
  usb.ReadProperties(stored);
  EXPECT_EQ(hid.enumerations(), 0);
  EXPECT_EQ(device->opens(), 0);
  EXPECT_TRUE(device->outputs().empty());
  // Here the property is on although no command went out: it is the loaded value, unlike the one a
  // set leaves behind.
  EXPECT_TRUE(usb.powerControl());
  EXPECT_EQ(usb.productID(), 1000);
  EXPECT_EQ(usb.dataType(), "BINARY");
  EXPECT_EQ(usb.InputBufferCount, 7);
  PropertyBag written;
  usb.WriteProperties(written);
  EXPECT_EQ(written.count("PortOpen"), 0u);  // nothing is open
  EXPECT_EQ(written.at("VendorID"), "1240");
  EXPECT_EQ(written.at("OutputData"), "81FF");
  usb.InitProperties();
  EXPECT_EQ(usb.dataType(), "NMEA");
  EXPECT_EQ(usb.vendorID(), 0);
}

TEST_F(Control, AnNmeaEventCarriesTheLastAcceptedHeader) {
  open();
  (void)usb.setDataType("BINARY");
  // Fourteen bytes, as the low half of 0x1E says. Low byte first they read 81FF 03EB 0001 0000
  // 7A15, so message 1003 with one data word 0A05, and its checksum F5FB brings the data sum to
  // zero.
  pass(0x1E, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5"));
  (void)usb.setDataType("NMEA");
  pass(0x25, usbtest::hexBytes("24 41 0D 0A 00"));
  ASSERT_EQ(events.size(), 2u);
  // The 1003 and 1 still come from the binary header before it, as a sentence has none. The zero
  // byte that ended the second report is not part of the text.
  EXPECT_EQ(events[1], "NMEA 1003 1 $A\\r\\n");
  EXPECT_EQ(usb.BufferData, "$A\r\n");
}

TEST_F(Control, SettingEnabledFromOutsideAnyLoopReturnsAtOnce) {
  EXPECT_TRUE(usb.setEnabled(false));
  // Clearing the property must not wait for a loop that is not running, so no virtual time passes.
  EXPECT_EQ(loop.elapsed(), 0u);
  EXPECT_EQ(changes, Strings{"Enabled"});
}

TEST_F(Control, TheLoopRaisesTheEventsAndEndsWhenAHandlerClearsEnabled) {
  open();
  device->queueInput(usbtest::inputReport(0x14, usbtest::hexBytes("24 41 0D 0A")));
  // Scheduled before the property is set, because setEnabled(true) runs the loop itself and
  // returns only when it has ended.
  loop.callAfter(300, [this] { device->queueInput(usbtest::inputReport(0x24, usbtest::hexBytes("24 42 0D 0A"))); });
  onEvent = [this] {
    // Clears the property from inside the second event, the way a host stops the loop; the set
    // that started it then returns success.
    if (events.size() == 2) (void)usb.setEnabled(false);
  };
  EXPECT_TRUE(usb.setEnabled(true));
  EXPECT_FALSE(usb.enabled());
  EXPECT_EQ(events, (Strings{"NMEA 0 0 $A\\r\\n", "NMEA 0 0 $B\\r\\n"}));
  EXPECT_EQ(sent(), (Strings{"ack 14", "ack 24"}));
  EXPECT_GE(loop.elapsed(), 300u);
  // Two idle polls of slack: the report at 300 ms may have to wait for the next poll before it is
  // read.
  EXPECT_LT(loop.elapsed(), 300u + 2 * skytally::usbcontrol::USB_IO::kIdlePollMs);
  // Waiting for the receiver costs a read per poll, not a spin.
  EXPECT_LE(device->reads(), 2 + 300 / static_cast<int>(skytally::usbcontrol::USB_IO::kIdlePollMs) + 2);
}

TEST_F(Control, TimersOfTheHostRunInsideTheLoop) {
  open();
  int ticks = 0;
  const platform::TimerId t = loop.startTimer(100, [&] {
    // The fifth tick falls at 5 × 100 = 500 ms, and the loop has to end at that very moment. The
    // timer refers to ticks, so it is stopped before the test goes on.
    if (++ticks == 5) (void)usb.setEnabled(false);
  });
  EXPECT_TRUE(usb.setEnabled(true));
  loop.stopTimer(t);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(loop.elapsed(), 500u);
}

TEST_F(Control, WithoutADeviceTheLoopWaitsForAHandlerToo) {
  bool stopped = false;
  loop.callAfter(1000, [&] {
    stopped = true;
    (void)usb.setEnabled(false);
  });
  EXPECT_TRUE(usb.setEnabled(true));
  EXPECT_TRUE(stopped);
  // With no port open the loop still waits for the host, but it must not read from a device.
  EXPECT_EQ(device->reads(), 0);
}

TEST_F(Control, EnabledAgainInsideTheLoopPollsInThereUntilCleared) {
  open();
  std::uint64_t innerReturnedAt = 0;
  std::size_t eventsInside = 0;
  loop.callAfter(100, [&] {
    (void)usb.setEnabled(true);
    // Notes when the inner call came back. It starts at 100 ms and must stay in its own loop until
    // the clearing at 300 ms, handling the report queued at 200 ms on the way.
    innerReturnedAt = loop.elapsed();
    eventsInside = events.size();
  });
  loop.callAfter(200, [this] { device->queueInput(usbtest::inputReport(0x14, usbtest::hexBytes("24 41 0D 0A"))); });
  loop.callAfter(300, [this] { (void)usb.setEnabled(false); });
  EXPECT_TRUE(usb.setEnabled(true));
  EXPECT_EQ(innerReturnedAt, 300u);
  EXPECT_EQ(eventsInside, 1u);
  // False ended both.
  EXPECT_LT(loop.elapsed(), 300u + 2 * skytally::usbcontrol::USB_IO::kIdlePollMs);
}

TEST_F(Control, AReceiverUnpluggedEndsTheLoopWithItsReason) {
  open();
  loop.callAfter(200, [this] { hid.unplug(usbtest::kPath); });
  // The loop runs inside this call, so its status is where the host learns of the loss. The
  // control clears Enabled and closes the port by itself, which lets the receiver be opened again.
  const platform::Status st = usb.setEnabled(true);
  EXPECT_EQ(st.code, 68);
  EXPECT_TRUE(st.message.starts_with("the USB receiver stopped answering")) << st.message;
  EXPECT_FALSE(usb.enabled());
  EXPECT_FALSE(usb.portOpen());
  EXPECT_LT(loop.elapsed(), 200u + 2 * skytally::usbcontrol::USB_IO::kIdlePollMs);
  // Plugged back, it opens again.
  device = &hid.plugIn(usbtest::kPath, 0x1240, 0x1000);
  EXPECT_TRUE(usb.setPortOpen(true));
}

TEST_F(Control, AHandlerMayCloseThePortInsideTheEvent) {
  open();
  (void)usb.setDataType("BINARY");
  // Power goes off first because the command needs an open port. After that the loop must cope
  // with the port being closed under it, in the middle of handling a report.
  onEvent = [this] {
    (void)usb.setPowerControl(false);
    (void)usb.setPortOpen(false);
    (void)usb.setEnabled(false);
  };
  // The 14-byte message from above with one more FF behind it, 15 bytes in all. The loose byte
  // must not lead to a second event.
  device->queueInput(usbtest::inputReport(0x1F, usbtest::hexBytes("FF 81 EB 03 01 00 00 00 15 7A 05 0A FB F5 FF")));
  EXPECT_TRUE(usb.setEnabled(true));
  EXPECT_EQ(events.size(), 1u);
  // The report was acknowledged before its event, then the power-off went out.
  EXPECT_EQ(sent(), (Strings{"ack 1F", "power 00"}));
  EXPECT_FALSE(usb.portOpen());
}

TEST_F(Control, AReportShorterThanItsCountGivesOnlyWhatItHolds) {
  open();
  // 0x1F announces 15 bytes but only four follow. They are handed on as they are, without reading
  // past the end of the report, and the acknowledge repeats the byte as received.
  device->queueInput(Bytes{0, 0x1F, '$', 'A', '\r', '\n'});
  usb.CheckVelmiraUSB();
  EXPECT_EQ(events, Strings{"NMEA 0 0 $A\\r\\n"});
  EXPECT_EQ(sent(), Strings{"ack 1F"});
}

TEST_F(Control, AFailedReadIsNotAcknowledged) {
  open();
  device->failReads(platform::Status::fail(EIO, "Input/output error"));
  usb.CheckVelmiraUSB();
  // Nothing arrived, so there is nothing to acknowledge; the reason stays readable as the last
  // result.
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(usb.hid().lastResult(), "ReadFile - Input/output error");
}

TEST_F(Control, TheChecksumMethodsAreTheHostsToo) {
  // Position 0 is left blank so that the words count from one. 81FF + 03E8 + 0000 + 6F00 is F4E7,
  // and its negative is 0B19, so the header agrees with its own checksum.
  const std::vector<std::string> header{"", "81FF", "03E8", "0000", "6F00", "0B19"};
  EXPECT_EQ(usb.CalcHdrChkSum(header), "0B19");
  usb.HdrChkSum(header);
  EXPECT_FALSE(usb.headerMismatch());
  EXPECT_EQ(usb.CalcDataChkSum(header, 5), "0000");
  // The sync word 81FF arrives low byte first, so FF has to come before 81 to move the packet
  // state on.
  for (const char* b : {"FF", "81"}) usb.AppendPacketByte(b);
  EXPECT_EQ(usb.packets().state(), 2);
}

// A receiver that offers its next report a USB poll after each acknowledge,
// 1 or 5 ms, as real ones do: the polling loop hands on a minute of its
// sentences whole, in order, and each within a second of the receiver making
// it (virtual time).
class ControlStream : public ::testing::TestWithParam<std::uint32_t> {
 protected:
  platform::VirtualEventLoop loop;
  platform::FakeHid hid;
  // Declared last because it is built on the loop and the HID; members are destroyed in reverse,
  // so it also goes before them.
  skytally::usbcontrol::USB_IO usb{loop, hid};
};

TEST_P(ControlStream, AMinuteOfSentencesArrivesWholeInOrderAndOnTime) {
  skytally::sim::Options options;
  options.start = skytally::sim::parseUtc("2024-03-05T10:20:30");
  testsupport::UsbReceiver receiver(hid, loop, options, *options.start);
  receiver.setAckLatencyMs(GetParam());
  std::vector<std::pair<std::string, std::uint64_t>> events;  // text, when raised
  usb.InputBufferDataEvent = [&](std::string&, std::string& text, std::int16_t&, std::int16_t&) {
    events.emplace_back(text, loop.elapsed());
  };
  (void)usb.setVendorID(1240);
  (void)usb.setProductID(1000);
  ASSERT_TRUE(usb.setPortOpen(true));
  ASSERT_TRUE(usb.setPowerControl(true));
  constexpr std::uint64_t kMinute = 60000;
  // Runs a second past the minute, so that a sentence made just before its end still has its full
  // allowance to arrive.
  loop.callAfter(kMinute + 1000, [this] { (void)usb.setEnabled(false); });
  ASSERT_TRUE(usb.setEnabled(true));

  std::size_t n = 0;
  for (const auto& said : receiver.said()) {
    // Stops at the first sentence made after the minute, which counts on said() being in the order
    // of making.
    if (said.madeAtMs >= kMinute) break;
    ASSERT_FALSE(said.lost) << "made at " << said.madeAtMs;
    // Guards the index below: a sentence that did not arrive fails here instead of reading past
    // the events.
    ASSERT_LT(n, events.size()) << "made at " << said.madeAtMs;
    EXPECT_EQ(events[n].first, std::string(said.bytes.begin(), said.bytes.end()));
    // The difference is unsigned, so an event raised before its sentence was made would wrap to a
    // huge number and fail too.
    EXPECT_LT(events[n].second - said.madeAtMs, 1000u) << events[n].first;
    ++n;
  }
  // Requires more than 360 sentences, six a second, so that a receiver that said little or nothing
  // cannot pass.
  EXPECT_GT(n, 60u * 6);
}

INSTANTIATE_TEST_SUITE_P(AckLatency, ControlStream, ::testing::Values(1u, 5u),
                         [](const auto& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
