// The system's HID devices through hidapi: report lengths from report
// descriptors, and a listing of the devices present (there may be none).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/hidapi/hidapi_hid.h"
#include "platform/hidapi/report_descriptor.h"
#include "tests/usbcontrol/usb_fixture.h"

namespace {

using platform::hidapi::parseReportDescriptor;

// One descriptor as hex text with the layout it must give. The lengths count the leading ID byte,
// even for an unnumbered device, and are 0 for a direction that has no report.
struct DescriptorCase {
  const char* name;
  const char* bytes;
  std::size_t input;
  std::size_t output;
  bool numbered;
};

class ReportDescriptor : public ::testing::TestWithParam<DescriptorCase> {};

TEST_P(ReportDescriptor, GivesTheLongestReportsWithTheirIdByte) {
  const auto layout = parseReportDescriptor(usbtest::hexBytes(GetParam().bytes));
  ASSERT_TRUE(layout);
  EXPECT_EQ(layout->lengths.input, GetParam().input);
  EXPECT_EQ(layout->lengths.output, GetParam().output);
  EXPECT_EQ(layout->numbered, GetParam().numbered);
}

// Receiver: 16 fields of 8 bits make 16 bytes, plus the ID byte 17. NumberedReports: input reports
// of 8 and 4 bytes, the longer one counts, so 9. PushAndPop: 2 x 16 bits inside the push, then 1 x
// 8 with the restored size and count, 40 bits in all, so 6. BitsRoundUp: 3 + 5 bits share one
// byte; rounding each field by itself would give 3 instead of 2.
INSTANTIATE_TEST_SUITE_P(
    Descriptors, ReportDescriptor,
    ::testing::Values(
        // Vendor page, 16 bytes in, 7 out, unnumbered: the receiver's shape.
        DescriptorCase{"Receiver", "06 00 FF 09 01 A1 01 15 00 26 FF 00 75 08 95 10 09 01 81 02 95 07 09 01 91 02 C0",
                       17, 8, false},
        DescriptorCase{"NumberedReports", "A1 01 75 08 85 01 95 08 81 02 85 02 95 04 81 02 95 02 91 02 C0", 9, 3,
                       true},
        DescriptorCase{"PushAndPop", "75 08 95 01 A4 75 10 95 02 81 02 B4 81 02", 6, 0, false},
        DescriptorCase{"BitsRoundUp", "75 01 95 03 81 02 75 05 95 01 81 03", 2, 0, false},
        DescriptorCase{"LongItemSkipped", "FE 02 00 AA BB 75 08 95 02 91 02", 0, 3, false},
        DescriptorCase{"FourByteData", "77 08 00 00 00 97 02 00 00 00 81 02", 3, 0, false},
        DescriptorCase{"Empty", "", 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportDescriptorFaults, ATruncatedOrUnbalancedDescriptorIsRefused) {
  // Item 26 announces two data bytes and one follows; the long item below announces five and has
  // one; the last is a pop with nothing pushed.
  EXPECT_FALSE(parseReportDescriptor(usbtest::hexBytes("75 08 26 FF")));
  EXPECT_FALSE(parseReportDescriptor(usbtest::hexBytes("FE 05 00 AA")));
  EXPECT_FALSE(parseReportDescriptor(usbtest::hexBytes("B4")));
  // Huge counts are capped, not overflowed.
  const auto huge = parseReportDescriptor(usbtest::hexBytes("77 FF FF FF FF 97 FF FF FF FF 81 02 81 02"));
  ASSERT_TRUE(huge);
  // Asks only for more than the ID byte, so the cap itself can change without touching this test.
  EXPECT_GT(huge->lengths.input, 1u);
}

TEST(HidapiHid, ListsThePresentDevicesWithoutError) {
  platform::hidapi::HidapiHid hid;
  const auto devices = hid.enumerate();
  ASSERT_TRUE(devices) << devices.status().message;
  for (const auto& d : *devices) EXPECT_FALSE(d.path.empty());
  // A path that is no device fails with a reason.
  const auto none = hid.open("/dev/hidraw-none");
  ASSERT_FALSE(none);
  EXPECT_NE(none.status().code, 0);
  EXPECT_FALSE(none.status().message.empty());
}

}  // namespace
