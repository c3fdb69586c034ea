// The "@@" decoder: each message goes over the serial port as the timing
// receiver sends it, through the "@@" framer into the decoder. The Ea
// message's labels, channel table and list; the replies' boxes, their
// titles, the menu check marks and flags they set. Payloads are built in
// code from their fields.
#include "decode/keldor_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "link/receive_loop.h"
#include "tests/support/program_fixture.h"
#include "tools/sim/keldor.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace skytally::decode {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The high byte goes first: 2003 is 0x07D3 and is stored as 07 D3. The index is not checked, so
// the caller must have sized b to hold at + 1.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
  b[at] = static_cast<std::uint8_t>(v >> 8);
  b[at + 1] = static_cast<std::uint8_t>(v);
}
// Also high byte first. The value comes in as 64 bits so that one helper takes both negative
// numbers and unsigned ones above the int32 range; the cast keeps the low 32 bits. So -1000
// becomes FF FF FC 18, and 0x80000000 goes out unchanged.
void put32(Bytes& b, std::size_t at, std::int64_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(u >> (24 - 8 * i));
}

// The payload of an Ea message (bytes 5 to 73), its fields by byte number.
struct Ea {
  // One channel's four bytes, declared in the order they are sent, so a test can fill them with a
  // brace list such as {17, 8, 45, 0x82}.
  struct Channel {
    std::uint8_t prn = 0, mode = 0, level = 0, status = 0;
  };
  std::uint8_t month = 3, day = 7;
  std::uint16_t year = 2003;
  std::uint8_t hours = 9, minutes = 5, seconds = 3;
  // Angles are in thousandths of an arc second, 3600000 to the degree: 120645000 / 3600000 =
  // 33.5125 and -424530000 / 3600000 = -117.925. Height is in centimetres, so 12345 reads 123.45
  // meters.
  std::int32_t latMas = 120645000, lonMas = -424530000, altCm = 12345;
  // Speed is in centimetres per second (150 reads 1.50 m/s) and course in tenths of a degree (3599
  // reads 359.9).
  std::uint16_t speedCms = 150, courseDecideg = 3599;
  std::uint8_t visible = 9, used = 7;
  std::array<Channel, 8> channels{};
  // Bit 0x20 alone gives the status text "3D Fix".
  std::uint8_t status = 0x20;

  // Builds the message in a buffer indexed by byte number, so the offsets here can be compared
  // directly with the decoder's. Bytes with no field in this struct (12 to 15, 28 to 31 and 36 to
  // 38) stay zero.
  Bytes payload() const {
    Bytes b(74, 0);  // indexed by byte number; 0 to 4 dropped below
    b[5] = month;
    b[6] = day;
    put16(b, 7, year);
    b[9] = hours;
    b[10] = minutes;
    b[11] = seconds;
    put32(b, 16, latMas);
    put32(b, 20, lonMas);
    put32(b, 24, altCm);
    put16(b, 32, speedCms);
    put16(b, 34, courseDecideg);
    b[39] = visible;
    b[40] = used;
    for (std::size_t c = 1; c <= 8; ++c) {
      const Channel& ch = channels[c - 1];
      // Channel 1 starts at byte 41 and channel 8 at 69, ending at 72, right before the receiver
      // status in byte 73.
      const std::size_t at = 37 + 4 * c;
      b[at] = ch.prn;
      b[at + 1] = ch.mode;
      b[at + 2] = ch.level;
      b[at + 3] = ch.status;
    }
    b[73] = status;
    // Bytes 1 to 4 are the "@@Ea" that frame() puts in front, and byte 0 is unused, so the payload
    // proper is the 69 bytes from 5 to 73.
    return Bytes(b.begin() + 5, b.end());
  }
};

Bytes frame(std::string_view letters, const Bytes& payload) { return sim::keldorMessage(letters, payload); }

class KeldorDecoderTest : public testsupport::ProgramTest {
 protected:
  // The decoder is reached through the program's own settings: the Keldor option, the two option
  // buttons and an open port have to be in place before a test sends its first bytes.
  KeldorDecoderTest() : ProgramTest(skytally::Config{.keldorOption = true}) {
    p.nav();
    p.options().IO_Mode[0].setValue(true);
    p.options().GPSDataType[1].setValue(true);
    (void)p.gps().Comm1.setPortOpen(true);
    // Format 1 shows positions as decimal degrees, for example "33.512500d". A test that wants
    // another format sets it before it calls receive.
    p.ui.LatLonFormat = 1;
  }

  // Runs the receive loop in the same call that delivers the bytes, so labels and tables can be
  // checked as soon as it returns. A message that opens a box does so inside this call, which is
  // why tests queue the answer or the expected text beforehand.
  void receive(std::string_view letters, const Bytes& payload) {
    port().arrive(frame(letters, payload));
    link::ReceiveLoop(p);
  }
  void receive(const Ea& ea) { receive("Ea", ea.payload()); }

  std::vector<std::string> listRows() { return p.channels().Channel_List.items(); }
  ui::NavigationFm& nav() { return p.nav(); }
};

// ---------------------------------------------------------------------------
// Ea: position, status and channels.

TEST_F(KeldorDecoderTest, EaFillsTheNavigationLabels) {
  // The default Ea carries one-digit month, day, hour, minute and second, so the expected date and
  // time also show the padding to two digits. West longitude keeps its minus sign and gets the W
  // as well.
  receive(Ea{});
  EXPECT_EQ(nav().NavUTCDate.caption(), "UTC Date:  03-07-2003");
  EXPECT_EQ(nav().NavTimeOfDay.caption(), "UTC Time:  09:05:03");
  EXPECT_EQ(nav().NavLat.caption(), "Latitude: 33.512500d  N");
  EXPECT_EQ(nav().NavLon.caption(), "Longitude: -117.925000d  W");
  // The stored height has a leading space where a minus sign would stand; the label, which is
  // formatted separately, has none. The edge test below shows the same split with -5.2 stored and
  // -5.20 on the label.
  EXPECT_EQ(p.tables.NavText[3], " 123.45");
  EXPECT_EQ(nav().NavAlt.caption(), "Altitude: 123.45 meters");
  EXPECT_EQ(nav().NavSpeed.caption(), "Speed Over Ground: 1.50 m/s");
  EXPECT_EQ(nav().NavCourse.caption(), "Course Over Ground: 359.9 deg");
  EXPECT_EQ(nav().NavTotSatVisible.caption(), "Total Satellites Visible: 9");
  EXPECT_EQ(nav().NavTotSatUsed.caption(), "Total Satellites Used in Solution: 7");
  EXPECT_EQ(nav().NavStat.caption(), "NavStatus: 3D Fix");
  EXPECT_EQ(p.tables.NavText[15], "03-07-2003");
  EXPECT_EQ(p.tables.NavText[7], "09:05:03");
  EXPECT_TRUE(prompts().log().empty());
}

// Sends values at the ends of their ranges. Zero degrees counts as north and east, and a height of
// -520 cm is stored without its trailing zero but shown with two decimals.
TEST_F(KeldorDecoderTest, EaEdgesOfItsFields) {
  Ea ea;
  ea.month = 12;
  ea.day = 31;
  ea.year = 999;  // not padded
  ea.hours = 23;
  ea.latMas = 0;
  ea.lonMas = 0;
  ea.altCm = -520;
  // 65535 / 100 = 655.35 m/s. Read as a signed number, the same two bytes would give -0.01.
  ea.speedCms = 0xFFFF;  // two-byte fields are unsigned
  ea.courseDecideg = 0;
  // 0x21 is 0x01 plus 0x20, so two names appear, the one for the lower bit first.
  ea.status = 0x21;
  receive(ea);
  EXPECT_EQ(nav().NavUTCDate.caption(), "UTC Date:  12-31-999");
  EXPECT_EQ(nav().NavTimeOfDay.caption(), "UTC Time:  23:05:03");
  EXPECT_EQ(nav().NavLat.caption(), "Latitude: 0.000000d  N");
  EXPECT_EQ(nav().NavLon.caption(), "Longitude: 0.000000d  E");
  EXPECT_EQ(p.tables.NavText[3], "-5.2");
  EXPECT_EQ(nav().NavAlt.caption(), "Altitude: -5.20 meters");
  EXPECT_EQ(nav().NavSpeed.caption(), "Speed Over Ground: 655.35 m/s");
  EXPECT_EQ(nav().NavCourse.caption(), "Course Over Ground: 0.0 deg");
  EXPECT_EQ(nav().NavStat.caption(), "NavStatus: Bad Almanac 3D Fix");
}

// With no bit set the label ends at the colon, without a trailing space. With all eight set, the
// names follow the bits from the lowest up, in line with 0x01 giving the first name and 0x20 the
// sixth in the other tests. The second message replaces the first one's text instead of adding to
// it.
TEST_F(KeldorDecoderTest, EaReceiverStatusBitsInOrder) {
  Ea ea;
  ea.status = 0;
  receive(ea);
  EXPECT_EQ(nav().NavStat.caption(), "NavStatus:");
  ea.status = 0xFF;
  receive(ea);
  EXPECT_EQ(nav().NavStat.caption(),
            "NavStatus: Bad Almanac < 3 SAT's vis Diff Fix Acq SAT's 2D Fix 3D Fix Poor Geo (DOP>12) Pos Prop Mode");
}

// Format 3 splits 33.5125 degrees into 33 degrees and 30.75 minutes, then into 30 minutes and 45
// seconds.
TEST_F(KeldorDecoderTest, EaPositionInTheOtherFormats) {
  p.ui.LatLonFormat = 3;
  receive(Ea{});
  EXPECT_EQ(nav().NavLat.caption(), "Latitude:  33d  30m 45.000000s  N");
  // A format outside 1 to 3 keeps the text and follows the hemisphere.
  p.ui.LatLonFormat = 4;
  // The same latitude with its sign turned, so the hemisphere letter is what changes between the
  // two captions while the degrees text stays.
  Ea south;
  south.latMas = -120645000;
  receive(south);
  EXPECT_EQ(nav().NavLat.caption(), "Latitude:  33d  30m 45.000000s  S");
}

// Each channel picks a different mix of mode and status bits. 0x82 holds 0x80 and 0x02 and reads
// POSITION, while 0x02 alone reads TIME, so position wins when both are set. 0x30 fills the SPOOF
// and HEALTH columns at once, since they are separate columns.
TEST_F(KeldorDecoderTest, EaChannelColumns) {
  Ea ea;
  ea.channels[0] = {17, 8, 45, 0x82};
  ea.channels[1] = {5, 0, 30, 0x02};
  ea.channels[2] = {9, 9, 38, 0x58};
  ea.channels[3] = {22, 4, 7, 0x30};
  ea.channels[4] = {1, 5, 0, 0x00};
  receive(ea);
  const auto& t = p.tables;
  EXPECT_EQ(t.ChanLine[1], "17\tAv4Pos\t----\t----\tPOSITION\t    45");
  EXPECT_EQ(t.ChanLine[2], "5\tCdSrch\t----\t----\tTIME\t    30");
  // Mode 9 has no name; MOMEMTUM wins over HEALTH and INAC.
  EXPECT_EQ(t.ChanLine[3], "9\t\t----\tMOMEMTUM\t------ -- ------\t    38");
  EXPECT_EQ(t.ChanLine[4], "22\tBitSyn\tSPOOF\tHEALTH\t------ -- ------\t    7");
  EXPECT_EQ(t.ChanLine[5], "1\tMsgSyn\t----\t----\t------ -- ------\t    0");
  // A channel left at zero still gets its table line, with PRN 0 and the name of mode 0. The list
  // leaves such channels out, as the next test shows.
  EXPECT_EQ(t.ChanLine[6], "0\tCdSrch\t----\t----\t------ -- ------\t    0");
  // The PRN and the level are also kept joined by a colon, which is the form the channel list code
  // in lists_test.cpp takes apart.
  EXPECT_EQ(t.ChanText[1], "17:45");
  EXPECT_EQ(t.ChanPRN[4], "22");
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(),
            "MODE      FLAGS                     USING FOR             C/No");
}

// Rows appear in channel order, not sorted by PRN: 17, 5, 9. The second message checks the merge
// with the rows already there: a satellite still tracked keeps its row, one no longer tracked
// loses it, and a new one is added at the end.
TEST_F(KeldorDecoderTest, EaKeepsOneListRowPerTrackedSatelliteInItsOwnLayout) {
  Ea ea;
  ea.channels[0] = {17, 8, 45, 0x82};
  ea.channels[1] = {5, 8, 30, 0x82};
  ea.channels[2] = {9, 7, 38, 0x00};
  receive(ea);
  EXPECT_EQ(listRows(), (std::vector<std::string>{"17\tAv4Pos\t----\t----\tPOSITION\t    45",
                                                  "5\tAv4Pos\t----\t----\tPOSITION\t    30",
                                                  "9\tEphAcq\t----\t----\t------ -- ------\t    38"}));
  // Next second: 17 rewritten in place, 5 and 9 gone (two rows in a row),
  // 12 and 120 new; the idle channels get no row.
  ea.channels[0] = {17, 8, 46, 0x82};
  // PRN 12 is the beginning of 120, so both rows survive only if the whole number before the tab
  // is compared. Removing 5 and 9, which are neighbours, would leave one behind if the walk
  // skipped a row after each removal.
  ea.channels[1] = {12, 3, 20, 0x00};
  ea.channels[2] = {120, 2, 25, 0x00};
  receive(ea);
  EXPECT_EQ(listRows(), (std::vector<std::string>{"17\tAv4Pos\t----\t----\tPOSITION\t    46",
                                                  "12\tPreAcq\t----\t----\t------ -- ------\t    20",
                                                  "120\tAgcSet\t----\t----\t------ -- ------\t    25"}));
}

// Ea brings eight channels while the table has room for more, so slot 9 must keep its old text.
// The satellite table and an unrelated navigation text are checked for the same reason.
TEST_F(KeldorDecoderTest, EaLeavesTheOtherTablesAndChannelsNineToTwelve) {
  p.tables.ChanLine[9] = "kept";
  p.tables.NavText[9] = "NAV";
  p.tables.SatLine[1] = "3\t40\t100\t\t44";
  receive(Ea{});
  EXPECT_EQ(p.tables.ChanLine[9], "kept");
  EXPECT_EQ(p.tables.NavText[9], "NAV");
  EXPECT_EQ(p.tables.SatLine[1], "3\t40\t100\t\t44");
}

// Calls the decoder directly, because the byte array is an argument the test has to look at
// afterwards. It must come back as all zeros, so nothing of this message is left in it.
TEST_F(KeldorDecoderTest, EaEmptiesItsBytes) {
  link::KeldorByteArray bytes{};
  const Bytes f = frame("Ea", Ea{}.payload());
  // The array is indexed by byte number from 1, so the frame starts one place in and its first "@"
  // lands in byte 1.
  std::copy(f.begin(), f.end(), bytes.begin() + 1);
  // The identifier is passed in capitals. The mixed-case "Ea" in the next test matches no branch.
  DecodeKeldorMsg(p, "EA", bytes);
  EXPECT_EQ(bytes, link::KeldorByteArray{});
  EXPECT_EQ(nav().NavTimeOfDay.caption(), "UTC Time:  09:05:03");
}

// A good Ea comes first so that there are labels and rows to lose. The array is then filled with
// 0x33, so a branch taken by mistake would write visibly different values.
TEST_F(KeldorDecoderTest, MessagesWithoutABranchChangeNothing) {
  receive(Ea{});
  const std::string stat = nav().NavStat.caption();
  const auto rows = listRows();
  link::KeldorByteArray bytes{};
  bytes.fill(0x33);
  for (const char* id : {"BB", "BJ", "", "Ea", "XX"}) DecodeKeldorMsg(p, id, bytes);
  // These two go through the port and the framer as well.
  receive("Bb", Bytes(85, 0x01));
  receive("Bj", {0x12});
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(nav().NavStat.caption(), stat);
  EXPECT_EQ(listRows(), rows);
  // The last frame's letters on the form show that it did arrive, so the unchanged labels are not
  // just the result of a lost frame.
  EXPECT_EQ(nav().NavRxData.text(), "@@Bj");
}

// ---------------------------------------------------------------------------
// Replies shown in boxes: a table of messages and their texts.

struct ReplyCase {
  // Becomes the last part of the test's name, so it has to be unique and made of letters and
  // digits.
  const char* name;
  const char* letters;
  Bytes payload;
  const char* title;
  std::string text;
};

class KeldorReplies : public KeldorDecoderTest, public ::testing::WithParamInterface<ReplyCase> {};

// The expected text and title are set before the message is sent, because the box opens during
// receive. The log size then proves that the reply opened exactly one box.
TEST_P(KeldorReplies, ShowTheirBox) {
  prompts().expect(GetParam().text, std::string(GetParam().title));
  receive(GetParam().letters, GetParam().payload);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].buttons, platform::MsgButtons::Ok);
}

// Signed values in units of the message, ready to be used as a payload or joined to other bytes
// with cat.
Bytes be32(std::int64_t v) {
  Bytes b(4);
  put32(b, 0, v);
  return b;
}
// Joins fields to one payload, for replies whose value is followed by further bytes, such as the
// four zero bytes after the height in Af.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const char* const kReceived = "Keldor Message Received";

// The thirteen lines before the antenna line, which is added per case because its wording changes
// with the result. Cases with a failure cut this text by length, so changing the first or last
// line means changing those numbers too.
const std::string kAllPassed =
    "CH1 Correlation Test\tPASSED\rCH2 Correlation Test\tPASSED\rCH3 Correlation Test\tPASSED\r"
    "CH4 Correlation Test\tPASSED\rCH5 Correlation Test\tPASSED\rCH6 Correlation Test\tPASSED\r"
    "CH7 Correlation Test\tPASSED\rCH8 Correlation Test\tPASSED\r1kHz Presence Test\tPASSED\r"
    "ROM Test\t\tPASSED\rRAM Test\t\tPASSED\rTemp Sensor Test\t\tPASSED\rRTC Comm & Time Test\tPASSED\r";

// The Fa word is sent high byte first: 00 01 fails channel 1 and 20 00 the clock test. Substr(27)
// skips "CH1 Correlation Test" (20), the tab and "PASSED" (6); cutting 7 at the end removes
// "PASSED" and its CR. With both antenna bits set, the short is what gets reported. A mode without
// a name leaves the text after the colon empty. Angles and heights are signed: 07 27 0E 00 is
// 120000000, or 33.333333 degrees, and FF FF FF 06 is -250 cm, or -2.50 meters.
INSTANTIATE_TEST_SUITE_P(
    Frames, KeldorReplies,
    ::testing::Values(
        ReplyCase{"AtDisabled", "At", {0x00}, "Keldor Position Hold Mode", "Position Hold Mode: Disabled"},
        ReplyCase{"AtSurvey", "At", {0x02}, "Keldor Position Hold Mode",
                  "Position Hold Mode: Automatic Site Survey in Progress..."},
        ReplyCase{"AtUnknown", "At", {0x03}, "Keldor Position Hold Mode", "Position Hold Mode: "},
        ReplyCase{"AwGps", "Aw", {0x00}, "Keldor Time Mode", "Time Mode: GPS"},
        ReplyCase{"AwUtc", "Aw", {0x01}, "Keldor Time Mode", "Time Mode: UTC"},
        ReplyCase{"AwUnknown", "Aw", {0x02}, "Keldor Time Mode", "Time Mode: "},
        ReplyCase{"Bo13", "Bo", {0x0D}, "Keldor UTC Offset Status Message", "UTC Offset =  13 seconds"},
        ReplyCase{"Bo0", "Bo", {0x00}, "Keldor UTC Offset Status Message", "UTC Offset =  0 seconds"},
        ReplyCase{"AdNorth", "Ad", {0x07, 0x27, 0x0E, 0x00}, kReceived, "Latitude: 33.333333d  N"},
        ReplyCase{"AdSouth", "Ad", be32(-120645000), kReceived, "Latitude: -33.512500d  S"},
        ReplyCase{"AdZero", "Ad", be32(0), kReceived, "Latitude: 0.000000d  N"},
        ReplyCase{"AeWest", "Ae", be32(-422100000), kReceived, "Longitude: -117.250000d  W"},
        ReplyCase{"AeZero", "Ae", be32(0), kReceived, "Longitude: 0.000000d  E"},
        ReplyCase{"AfBelowSeaLevel", "Af", cat({{0xFF, 0xFF, 0xFC, 0x18}, Bytes(4, 0)}), kReceived,
                  "Height: -10.00 meters"},
        ReplyCase{"AfFraction", "Af", cat({be32(12345), Bytes(4, 0)}), kReceived, "Height: 123.45 meters"},
        ReplyCase{"AgTen", "Ag", {0x0A}, kReceived, "Mask Angle: 10 deg"},
        ReplyCase{"FaAllPassed", "Fa", {0x00, 0x00}, "Keldor Self Test Results",
                  kAllPassed + "Antenna Properly Connected\tPASSED\r"},
        ReplyCase{"FaBit11IsNotShown", "Fa", {0x08, 0x00}, "Keldor Self Test Results",
                  kAllPassed + "Antenna Properly Connected\tPASSED\r"},
        ReplyCase{"FaChannel1Failed", "Fa", {0x00, 0x01}, "Keldor Self Test Results",
                  "CH1 Correlation Test\tFAILED" + kAllPassed.substr(27) + "Antenna Properly Connected\tPASSED\r"},
        ReplyCase{"FaRtcFailed", "Fa", {0x20, 0x00}, "Keldor Self Test Results",
                  kAllPassed.substr(0, kAllPassed.size() - 7) + "FAILED\rAntenna Properly Connected\tPASSED\r"},
        ReplyCase{"FaAntennaShorted", "Fa", {0x40, 0x00}, "Keldor Self Test Results",
                  kAllPassed + "Antenna SHORTED!\tFAILED\r"},
        ReplyCase{"FaAntennaOpen", "Fa", {0x80, 0x00}, "Keldor Self Test Results",
                  kAllPassed + "Antenna OPEN!\tFAILED\r"},
        ReplyCase{"FaAntennaBoth", "Fa", {0xC0, 0x00}, "Keldor Self Test Results",
                  kAllPassed + "Antenna SHORTED!\tFAILED\r"},
        ReplyCase{"Cf", "Cf", {}, kReceived, "@@Cf\r\rReceiver has been Set to Defaults\r"},
        ReplyCase{"Az", "Az", {0x00, 0x00, 0xC3, 0x50}, kReceived, "@@Az\r\r1PPS Cable Delay = 50000\r"},
        ReplyCase{"AzNegative", "Az", {0xFF, 0xFF, 0xFF, 0xFF}, kReceived, "@@Az\r\r1PPS Cable Delay = -1\r"},
        ReplyCase{"As", "As", cat({{0x07, 0x30, 0xE5, 0x88, 0xE6, 0xD7, 0x43, 0xE0, 0x00, 0x00, 0x30, 0x39}, {0x00}}),
                  kReceived,
                  "@@As\r\rLatitude: 33.512500d  N\rLongitude: -117.250000d  W\rHeight: 123.45 meters\r"},
        ReplyCase{"AsBelowSeaLevel", "As", cat({Bytes(8, 0), {0xFF, 0xFF, 0xFF, 0x06, 0x00}}), kReceived,
                  "@@As\r\rLatitude: 0.000000d  N\rLongitude: 0.000000d  E\rHeight: -2.50 meters\r"}),
    [](const auto& info) { return std::string(info.param.name); });

// The mode byte is the index of the menu entry to check: At has entries 0 to 2, Aw has 0 and 1.
// Moving the mark includes clearing the others, so each entry is looked at.
TEST_F(KeldorDecoderTest, AtAndAwMoveTheCheckMarksOfTheirChangeMenus) {
  auto& at = nav().mnuKeldorTypeATChg;
  auto& aw = nav().mnuKeldorTypeAWChg;
  prompts().answer(platform::MsgAnswer::Ok).answer(platform::MsgAnswer::Ok);
  receive("At", {0x01});
  receive("Aw", {0x01});
  EXPECT_FALSE(at[0].checked());
  EXPECT_TRUE(at[1].checked());
  EXPECT_FALSE(at[2].checked());
  EXPECT_FALSE(aw[0].checked());
  EXPECT_TRUE(aw[1].checked());
  // A mode the menus do not have moves no mark.
  prompts().answer(platform::MsgAnswer::Ok).answer(platform::MsgAnswer::Ok);
  // 3 and 2 lie one past the end of their menus. The box still opens, hence the two answers, but
  // the earlier marks stay where they were.
  receive("At", {0x03});
  receive("Aw", {0x02});
  EXPECT_TRUE(at[1].checked());
  EXPECT_TRUE(aw[1].checked());
  EXPECT_FALSE(at[0].checked() || at[2].checked() || aw[0].checked());
}

// The stored texts differ from what the boxes show: -1000 cm is stored as "-10" but shown as
// "-10.00 meters", and the latitude is stored without its hemisphere.
TEST_F(KeldorDecoderTest, SettingRepliesStoreTheirTexts) {
  prompts().answer(platform::MsgAnswer::Ok).answer(platform::MsgAnswer::Ok).answer(platform::MsgAnswer::Ok);
  receive("Ad", {0x07, 0x27, 0x0E, 0x00});
  receive("Af", cat({{0xFF, 0xFF, 0xFC, 0x18}, Bytes(4, 0)}));
  receive("Ag", {0x0A});
  EXPECT_EQ(p.tables.NavText[1], "33.333333d ");
  EXPECT_EQ(p.tables.NavText[3], "-10");
  EXPECT_EQ(p.tables.SatText[1], "10");
  prompts().answer(platform::MsgAnswer::Ok).answer(platform::MsgAnswer::Ok);
  receive("Af", cat({be32(10000), Bytes(4, 0)}));
  EXPECT_EQ(p.tables.NavText[3], "100");
  // Format 4: the last text with the reply's hemisphere.
  p.ui.LatLonFormat = 4;
  // -1000 is a tiny southern angle, yet the box repeats the 33.333333 stored by the first reply.
  // That separates the kept text from the new hemisphere letter.
  receive("Ad", be32(-1000));
  EXPECT_EQ(prompts().log().back().text, "Latitude: 33.333333d  S");
}

// En arrives whether or not the user asked for it, so a request flag decides if a box is shown.
// The payload index is the byte number less 5.
TEST_F(KeldorDecoderTest, EnIsShownOnlyWhenAskedForAndClearsTheFlagAfterTheBox) {
  Bytes en(62, 0);
  en[0] = 1;                // rate
  en[1] = 1;                // algorithm
  en[2] = 0x0B;             // alarm limit 3000
  en[3] = 0xB8;
  en[4] = 4;                // 1PPS control: none of the four
  en[15] = 1;               // pulse status
  en[16] = 0;               // pulse sync
  en[17] = 2;               // solution status
  en[18] = 1;               // RAIM status
  put16(en, 19, 25);        // accuracy
  en[21] = 7;               // time error
  for (std::size_t k = 0; k < 8; ++k) {
    // Each satellite takes five bytes, its number and a four-byte fraction, so the eighth starts
    // at 57 and ends at 61, the last byte of the payload. Its fraction has the top bit set and
    // must print as 2147483648, not as a negative number.
    en[22 + 5 * k] = static_cast<std::uint8_t>(k + 1);
    put32(en, 23 + 5 * k, k == 7 ? 0x80000000LL : 100 * static_cast<std::int64_t>(k));
  }
  // Without the request nothing is shown and the flag stays 0.
  receive("En", en);
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(p.rx.KeldorEnShow, 0);

  p.rx.KeldorEnShow = 1;
  // Checks the order inside the decoder: the flag is still 1 while the box is open and is cleared
  // once it has been answered.
  prompts().answer(platform::MsgAnswer::Ok).whileOpen([this] { EXPECT_EQ(p.rx.KeldorEnShow, 1); });
  receive("En", en);
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].title, "Keldor Message Received");
  EXPECT_EQ(prompts().log()[0].text,
            "@@En\r\r"
            "RAIM Output Msg Rate: \t1 sec\r"
            "RAIM Algorithm: \t\tON\r"
            "RAIM Alarm Limit: \t\t3000nS\r"
            "1PPS Control: \t\t\r"
            "Pulse Status: \t\tON\r"
            "1PPS Pulse Sync: \t\tReferenced to GPS time\r"
            "Time RAIM Solution Status: \tUNKNOWN: Threshold too low/RAIM Off/Insufficient Sat's\r"
            "Time RAIM Status: \t\tDetection Only Possible\r"
            "Est Time Solution Accuracy: \t25nS\r"
            "Time Error of 1PPS: \t7nS\r"
            "SAT ID: 1\t\t\tFractional GPS: 0nS\r"
            "SAT ID: 2\t\t\tFractional GPS: 100nS\r"
            "SAT ID: 3\t\t\tFractional GPS: 200nS\r"
            "SAT ID: 4\t\t\tFractional GPS: 300nS\r"
            "SAT ID: 5\t\t\tFractional GPS: 400nS\r"
            "SAT ID: 6\t\t\tFractional GPS: 500nS\r"
            "SAT ID: 7\t\t\tFractional GPS: 600nS\r"
            "SAT ID: 8\t\t\tFractional GPS: 2147483648nS\r");
  EXPECT_EQ(p.rx.KeldorEnShow, 0);

  // Only the first reply after the request.
  receive("En", en);
  EXPECT_EQ(prompts().log().size(), 1u);
}

// With zeros throughout, rate 0 reads "Polled" instead of a number of seconds, and 1PPS control 0
// has a name, unlike the 4 above. The comparison stops there because the test above covers the
// remaining lines.
TEST_F(KeldorDecoderTest, EnPolledRate) {
  Bytes en(62, 0);
  p.rx.KeldorEnShow = 1;
  prompts().answer(platform::MsgAnswer::Ok);
  receive("En", en);
  EXPECT_TRUE(prompts().log()[0].text.starts_with(
      "@@En\r\rRAIM Output Msg Rate: \tPolled\rRAIM Algorithm: \t\tOFF\r"
      "RAIM Alarm Limit: \t\t0nS\r1PPS Control: \t\tAlways OFF\r"))
      << prompts().log()[0].text;
}

// The text contains what a plain copy could mishandle: line breaks, two bytes above 0x7F and a
// zero byte at 40. The box must go on past the zero to the end of the message.
TEST_F(KeldorDecoderTest, CjShowsTheWholeMessageAsText) {
  Bytes id(287, ' ');
  const std::string text = "KELDOR TIMING RECEIVER V1.2\r\n\xE9\xE9";
  std::copy(text.begin(), text.end(), id.begin());
  id[40] = 0x00;
  prompts().answer(platform::MsgAnswer::Ok);
  receive("Cj", id);
  const auto& box = prompts().log().at(0);
  EXPECT_EQ(box.title, "Keldor Receiver ID Msg");
  EXPECT_TRUE(box.text.starts_with("@@CjKELDOR TIMING RECEIVER V1.2\r\n\xC3\xA9\xC3\xA9 ")) << box.text;
  // The checksum character (0x47), then CR LF.
  EXPECT_TRUE(box.text.ends_with("   G\r\n")) << box.text;
  // 4 letters, 287 payload bytes, the checksum, CR and LF make 294. A zero byte that ended or
  // shortened the text would show up here.
  EXPECT_EQ(box.text.size(), 294u + 2u);  // each é takes two bytes
}

// While the box is open the framer must still be reading "@@" messages, so the flag is checked
// from inside the box and again after it closes.
TEST_F(KeldorDecoderTest, WbSwitchesTheFramerOnlyOnceItsBoxIsClosed) {
  prompts().expect("@@Wb\r\rReceiver has been set to Tessaron Protocol\r", "Keldor Message Received")
      .whileOpen([this] { EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 0); });
  receive("Wb", {0x01});
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
}

}  // namespace
}  // namespace skytally::decode
