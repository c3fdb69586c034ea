// The HID module on the fake bus: the search (first match in enumeration
// order, nothing sent without one, a missing permission said in words), the
// command reports byte for byte, refused writes and the result texts.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/fake_hid.h"
#include "platform/virtual_event_loop.h"
#include "tests/usbcontrol/usb_fixture.h"
#include "usbcontrol/velmira_sys_calls.h"

namespace {

using skytally::usbcontrol::VelmiraSysCalls;
using usbtest::Bytes;

class HidModule : public ::testing::Test {
 protected:
  platform::FakeHid hid;
  VelmiraSysCalls sys{hid};
};

TEST_F(HidModule, TheFirstMatchingDeviceInEnumerationOrderIsOpened) {
  auto& other = hid.plugIn("/dev/hidraw0", 0x046D, 0xC077);
  auto& first = hid.plugIn("/dev/hidraw1", 0x1240, 0x1000);
  auto& second = hid.plugIn("/dev/hidraw2", 0x1240, 0x1000);
  EXPECT_TRUE(sys.FindHid(0x1240, 0x1000));
  EXPECT_TRUE(sys.MyDeviceDetected());
  EXPECT_FALSE(sys.LastDevice());
  EXPECT_EQ(first.openHandles(), 1);
  EXPECT_EQ(second.opens(), 0);
  EXPECT_EQ(other.opens(), 0);  // other devices are not even opened
  EXPECT_EQ(sys.lastResult(), VelmiraSysCalls::kSuccess);
}

TEST_F(HidModule, NoMatchFindsNothingAndSendsNothing) {
  auto& mouse = hid.plugIn("/dev/hidraw0", 0x046D, 0xC077);
  EXPECT_FALSE(sys.FindHid(0x1240, 0x1000));
  EXPECT_TRUE(sys.LastDevice());
  EXPECT_FALSE(sys.MyDeviceDetected());
  EXPECT_EQ(sys.failure(), "no USB receiver 1240:1000 is plugged in");
  EXPECT_FALSE(sys.SendVelmiraUSBCmd(18, 16));
  EXPECT_TRUE(mouse.outputs().empty());
}

TEST_F(HidModule, AMissingPermissionIsSaidInWordsAndTheNextMatchIsTried) {
  hid.plugIn("/dev/hidraw3", 0x1240, 0x1000).failOpen(platform::Status::fail(EACCES, "Permission denied (/dev/hidraw3)"));
  EXPECT_FALSE(sys.FindHid(0x1240, 0x1000));
  EXPECT_EQ(sys.lastResult(), "CreateFile - Permission denied (/dev/hidraw3)");
  EXPECT_EQ(sys.failure(),
            "USB receiver 1240:1000 cannot be opened: Permission denied (/dev/hidraw3) - install the udev rule (see "
            "the README)");
  hid.plugIn("/dev/hidraw4", 0x1240, 0x1000);
  EXPECT_TRUE(sys.FindHid(0x1240, 0x1000));
  EXPECT_TRUE(sys.failure().empty());
}

TEST_F(HidModule, FindTheHidKeepsNoResultTexts) {
  sys.PutResults("earlier");
  hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  EXPECT_TRUE(sys.FindTheHid(0x1240, 0x1000));
  EXPECT_EQ(sys.lastResult(), "earlier");
}

TEST_F(HidModule, ASecondSearchGivesTheFirstHandleUp) {
  auto& d = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  EXPECT_EQ(d.opens(), 2);
  EXPECT_EQ(d.openHandles(), 1);
}

TEST_F(HidModule, ACommandFillsTheWholeOutputReport) {
  auto& d = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  sys.GetDeviceCapabilities();
  EXPECT_EQ(sys.inputReportLength(), 17u);
  EXPECT_EQ(sys.outputReportLength(), 8u);
  EXPECT_TRUE(sys.SendVelmiraUSBCmd(17, 255));
  EXPECT_TRUE(sys.VelmiraUSBReadComplete(0x13));
  const std::vector<Bytes> expected{{0x00, 0x11, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00},
                                    {0x00, 0x06, 0x13, 0x00, 0x00, 0x00, 0x00, 0x00}};
  EXPECT_EQ(d.outputs(), expected);
  EXPECT_EQ(sys.lastResult(), VelmiraSysCalls::kSuccess);
}

TEST_F(HidModule, AFailedWriteGivesItsTextAndFalse) {
  auto& d = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  sys.GetDeviceCapabilities();
  d.failWrites(platform::Status::fail(EPIPE, "Broken pipe"));
  EXPECT_FALSE(sys.SendVelmiraUSBCmd(2, 0x41));
  EXPECT_EQ(sys.lastResult(), "WriteFile - Broken pipe");
}

TEST_F(HidModule, AnOutputReportTooShortForACommandIsNeverWritten) {
  auto& d = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000, {17, 2});
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  sys.GetDeviceCapabilities();
  EXPECT_FALSE(sys.SendVelmiraUSBCmd(17, 255));
  EXPECT_TRUE(d.outputs().empty());
}

TEST_F(HidModule, UnknownReportLengthsAreKeptAsAResultAndRefuseWrites) {
  auto& d = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  d.failReportLengths(platform::Status::fail(EIO, "the report descriptor cannot be read"));
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  sys.GetDeviceCapabilities();
  EXPECT_EQ(sys.lastResult(), "HidP_GetCaps - the report descriptor cannot be read");
  EXPECT_FALSE(sys.SendVelmiraUSBCmd(18, 16));
  EXPECT_TRUE(d.outputs().empty());
}

TEST_F(HidModule, AFailedReadGivesTheDeviceUp) {
  hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  ASSERT_TRUE(sys.FindHid(0x1240, 0x1000));
  Bytes report;
  EXPECT_EQ(sys.ReadUSBReport(report), VelmiraSysCalls::ReadOutcome::Nothing);
  hid.unplug("/dev/hidraw0");
  EXPECT_EQ(sys.ReadUSBReport(report), VelmiraSysCalls::ReadOutcome::Failed);
  EXPECT_FALSE(sys.MyDeviceDetected());
  EXPECT_TRUE(sys.lastResult().starts_with("ReadFile - ")) << sys.lastResult();
  EXPECT_TRUE(sys.failure().starts_with("the USB receiver stopped answering")) << sys.failure();
}

// Behind a box the reports are taken into the module's own input up to its
// bound of data bytes; past it they are still read and acknowledged, so the
// receiver goes on, and their data bytes are counted as lost. Once the box
// has closed the passes hand over what was kept, in order, then what the
// device says next.
TEST(KeptBehindABox, UpToTheBoundThenCountedAndAcknowledged) {
  platform::VirtualEventLoop loop;
  platform::FakeHid hid;
  VelmiraSysCalls sys{hid, loop, 28};
  auto& d = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  ASSERT_TRUE(sys.OpenReceiver(0x1240, 0x1000, false));
  d.clearOutputs();
  // Ten data bytes each; the third is offered twice (a repeat is no new data).
  const std::vector<Bytes> reports{
      usbtest::inputReport(0x1A, {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}),
      usbtest::inputReport(0x2A, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'}),
      usbtest::inputReport(0x35, {'k', 'l', 'm', 'n', 'o'}),
      usbtest::inputReport(0x35, {'k', 'l', 'm', 'n', 'o'}),
      usbtest::inputReport(0x4A, {'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y'}),
      usbtest::inputReport(0x53, {'z', 'Z', 'Y'}),
  };
  for (const Bytes& r : reports) d.queueInput(r);
  loop.beginModal();
  loop.advance(10);
  loop.endModal();
  EXPECT_EQ(d.queuedInput(), 0u);
  std::vector<std::string> acks;
  for (const Bytes& out : d.outputs()) acks.push_back(usbtest::describe(out));
  EXPECT_EQ(acks, (std::vector<std::string>{"ack 1A", "ack 2A", "ack 35", "ack 35", "ack 4A", "ack 53"}));
  // 10 + 10 + 5 bytes kept; the next report did not fit, and the one after
  // it, which would, is dropped too: what is kept has no hole.
  EXPECT_EQ(sys.takeOverflowCount(), 13u);
  EXPECT_EQ(sys.takeOverflowCount(), 0u);

  // The device's next report has the sequence byte of the last one kept:
  // it is new all the same, since reports were dropped in between.
  d.queueInput(usbtest::inputReport(0x35, {'!', '?', '#', '%', '&'}));
  std::string used;
  std::uint8_t lastSeq = 0;
  for (int i = 0; i < 5; ++i) {
    (void)sys.ReceivePass(lastSeq, [&](std::span<const std::uint8_t> data) {
      used.append(data.begin(), data.end());
      used += '|';
    });
  }
  EXPECT_EQ(used, "0123456789|abcdefghij|klmno|!?#%&|");
  EXPECT_EQ(lastSeq, 0x35);
}

TEST(ReportData, TheCountIsTheLowNibbleCutToTheReport) {
  using skytally::usbcontrol::ReportData;
  using skytally::usbcontrol::ReportSequence;
  const Bytes full = usbtest::inputReport(0x13, {1, 2, 3, 4});
  EXPECT_EQ(ReportSequence(full), 0x13);
  EXPECT_EQ(Bytes(ReportData(full).begin(), ReportData(full).end()), (Bytes{1, 2, 3}));
  const Bytes shortReport{0, 0x1F, 7, 8};
  EXPECT_EQ(Bytes(ReportData(shortReport).begin(), ReportData(shortReport).end()), (Bytes{7, 8}));
  EXPECT_TRUE(ReportData(Bytes{0}).empty());
  EXPECT_EQ(ReportSequence(Bytes{0}), 0);
}

}  // namespace
