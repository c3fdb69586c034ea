// The native binary decoder: each message's texts, captions, tables and list
// merges, the production test's checks, the reply boxes, and the faults
// mended on the way. Words are built in code from their fields.
#include "decode/binary_decoder.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/binary_dispatch.h"
#include "prodtest/forms.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace skytally::decode {
namespace {

using link::Word;
using link::WordArray;

// A received message: its ID, data words by number and its data word count.
struct Msg {
  std::int16_t id;
  // Kept in the order they were set. A word number may occur twice, and then the later value wins,
  // which lets a test take a complete message and change one word of it.
  std::vector<std::pair<std::size_t, std::uint16_t>> words;
  std::int16_t count = -1;  // -1: the highest word set

  Msg& w(std::size_t k, std::uint16_t v) {
    words.emplace_back(k, v);
    return *this;
  }
  // A two-word field: word k the low half, k + 1 the high half.
  Msg& l(std::size_t k, std::int32_t v) {
    // The value goes through unsigned so that the split is the same for negative numbers: -100 is
    // 0xFFFFFF9C, giving 0xFF9C in word k and 0xFFFF in word k + 1.
    const auto u = static_cast<std::uint32_t>(v);
    return w(k, static_cast<std::uint16_t>(u & 0xFFFF)).w(k + 1, static_cast<std::uint16_t>(u >> 16));
  }
  // Sets the count the receiver would report, independently of the words present, for decoding
  // that goes by the count.
  Msg& n(std::int16_t c) {
    count = c;
    return *this;
  }
};

// Also true for an empty array, so a caller that means "erased but still sized" has to check the
// size as well.
bool allUnreadable(const WordArray& words) {
  for (const auto& w : words) {
    if (w.valid) return false;
  }
  return true;
}

class BinaryDecoderTest : public testsupport::ProgramTest {
 protected:
  // The main window is up before the receiver talks.
  BinaryDecoderTest() {
    p.nav();
    // Format 2 shows degrees and minutes; the expected latitude and longitude texts of the field
    // table depend on it.
    p.ui.LatLonFormat = 2;
  }

  // The message's word array as its reader leaves it (sized for the ID, the
  // rest unreadable), in the program's own array for the ID.
  WordArray& arrayOf(const Msg& m) {
    const link::BinaryMsgRow* row = link::FindBinaryMsgRow(m.id);
    WordArray& words = row != nullptr && row->words != nullptr ? p.rx.*row->words : other_;
    // An ID without a row gets 64 words in the fixture's spare array. A row fixes the size at its
    // last index plus one, and a test that sets a word past that ends in the exception of at()
    // below.
    words.assign(row != nullptr ? static_cast<std::size_t>(row->lastIndex) + 1 : 64, Word{});
    std::size_t highest = 0;
    for (const auto& [k, v] : m.words) {
      words.at(k) = link::wordOf(v);
      highest = std::max(highest, k);
    }
    // The decoder receives the ID as an argument too, but the count has no other way in: message
    // 1003 takes its number of satellites from it.
    p.rx.RxMsgId = m.id;
    p.rx.RxWordCount = m.count >= 0 ? m.count : static_cast<std::int16_t>(highest);
    return words;
  }

  // Decodes the message; returns its array as the decoder leaves it.
  WordArray& decode(const Msg& m) {
    WordArray& words = arrayOf(m);
    DecodeBinaryMsg(p, m.id, words);
    return words;
  }

  // Writes the two state fields directly, without starting a test. A running value of 0 leaves
  // just the step set, 1 is the full test and 2 is the mode that checks the speed alone.
  void runTest(int step, int running = 1) {
    p.test.TestRunning = static_cast<std::int16_t>(running);
    p.test.TestStep = static_cast<std::int16_t>(step);
  }
  bool testWindowLoaded() const { return p.forms.isLoaded(prodtest::Test::kName); }

  // The list hooks replaced by recorders of their calls.
  void recordListHooks() {
    // Replacing the hook keeps the list as the decoder itself leaves it, because the real update
    // rewrites C/No values and reorders lines. The copy taken inside the call shows whether the
    // table was already complete at that moment.
    p.hooks.UpdateChannelList = [this] {
      calls.push_back("UpdateChannelList");
      channelTableAtUpdate = p.tables.ChanLine;
    };
    p.hooks.PlotSatellites = [this] {
      calls.push_back("PlotSatellites");
      // Copied during the call, so a test can tell that the list was merged and sorted before the
      // plot was asked for.
      satellitesAtPlot = p.satellites().Satellite_List.items();
    };
  }

  std::vector<std::string> calls;
  std::array<std::string, 13> channelTableAtUpdate{};
  std::vector<std::string> satellitesAtPlot;

 private:
  WordArray other_;
};

// ---- frame -------------------------------------------------------------------

TEST_F(BinaryDecoderTest, UnhandledIdsYieldOnceAndChangeNothing) {
  for (std::int16_t id : {999, 1001, 1110, 1191, 1338, -1000}) {
    WordArray words(12, link::wordOf(0x1234));
    // The navigation status stands in for the visible state here. The words are readable, so an ID
    // that was decoded by mistake would have data to work on.
    const std::string status = p.nav().NavStat.caption();
    const auto before = loop().yields();
    DecodeBinaryMsg(p, id, words);
    EXPECT_EQ(loop().yields(), before + 1) << id;
    EXPECT_EQ(words, WordArray(12, link::wordOf(0x1234))) << id;
    EXPECT_EQ(p.nav().NavStat.caption(), status) << id;
  }
  EXPECT_TRUE(prompts().log().empty());
}

// Which branches empty their word array, and when.
struct EraseCase {
  const char* name;
  std::int16_t id;
  // The test step at the time of the decode; it matters for 1100 and 1136, which empty their array
  // at their own step alone.
  int step;
  bool erased;
};

class BinaryErase : public BinaryDecoderTest, public ::testing::WithParamInterface<EraseCase> {};

TEST_P(BinaryErase, ArrayAfterTheDecode) {
  const EraseCase& c = GetParam();
  runTest(c.step);
  // The step stays set while the test counts as not running, so the branches that look at the step
  // are reached without a running test.
  p.test.TestRunning = 0;
  // These two IDs open a reply box during the decode, so its answer has to be queued beforehand.
  if (c.id == 1138 || c.id == 1190) prompts().answer(platform::MsgAnswer::Ok);
  Msg m{c.id, {}};
  // Ten readable words make sure that an array found unreadable afterwards was emptied by the
  // decoder and not left that way by the fixture.
  for (std::size_t k = 1; k <= 10; ++k) m.w(k, 0x0001);
  const WordArray& after = decode(m);
  EXPECT_EQ(allUnreadable(after), c.erased);
  EXPECT_GT(after.size(), 1u);  // the bounds stay
}

// 1100 and 1136 appear twice, once at the step that handles them and once at a neighbouring step
// where the words survive. 1135, 1170 and 1171 leave their words readable.
INSTANTIATE_TEST_SUITE_P(
    Branches, BinaryErase,
    ::testing::Values(EraseCase{"Nav1000", 1000, 0, true}, EraseCase{"Channels1002", 1002, 0, true},
                      EraseCase{"Satellites1003", 1003, 0, true}, EraseCase{"Identity1011", 1011, 0, true},
                      EraseCase{"MaskAngle1012", 1012, 0, true}, EraseCase{"Bit1100AtStep3", 1100, 3, true},
                      EraseCase{"Bit1100Otherwise", 1100, 4, false}, EraseCase{"Temperature1102", 1102, 0, true},
                      EraseCase{"UtcOffset1108", 1108, 0, true}, EraseCase{"Nothing1135", 1135, 0, false},
                      EraseCase{"FreqStatus1136AtStep9", 1136, 9, true},
                      EraseCase{"FreqStatus1136Otherwise", 1136, 8, false}, EraseCase{"Serial1138", 1138, 0, true},
                      EraseCase{"DrHeading1170", 1170, 0, false}, EraseCase{"DrSpeed1171", 1171, 0, false},
                      EraseCase{"Error1190", 1190, 0, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BinaryDecoderTest, ReadsTheWordsOnlyAfterLettingPendingEventsRun) {
  // A handler that runs at the decoder's yield rewrites the altitude.
  WordArray& words = arrayOf(Msg{1000, {}}.l(26, 12345));
  // The event is only queued here and runs inside the decoder's yield. Had the words been read
  // before it, the caption would show 123.45; with the low word replaced by 1 it shows 0.01.
  loop().post([&] { words[26] = link::wordOf(0x0001); });
  DecodeBinaryMsg(p, 1000, words);
  EXPECT_EQ(p.nav().NavAlt.caption(), "Altitude: 0.01 meters");
}

TEST_F(BinaryDecoderTest, WordConversions) {
  WordArray w(8);
  w[1] = link::wordOf(0x7FFF);
  w[2] = link::wordOf(0x8000);
  w[3] = link::wordOf(0xFFFF);
  w[4] = link::wordOf(0x3039);
  // The digits are plausible but the flag is off, and the flag decides: the conversion gives no
  // value instead of 0x1234.
  w[5] = Word{0x1234, false};  // not four hex digits
  EXPECT_EQ(HexWordValue(w, 1), 32767);
  EXPECT_EQ(HexWordValue(w, 2), -32768);  // two's complement
  EXPECT_EQ(HexWordValue(w, 3), -1);
  EXPECT_EQ(HexWordValue(w, 5), std::nullopt);
  EXPECT_EQ(HexWordValue(w, 8), std::nullopt);  // past the array
  EXPECT_EQ(HexLongValue(w, 3), 0x3039FFFF);  // word 3 low, word 4 high
  // Word 2 is the low half and word 3 the high half, 0xFFFF8000, which is -32768. The sign comes
  // from the high word.
  EXPECT_EQ(HexLongValue(w, 2), static_cast<std::int32_t>(0xFFFF8000));
  // A pair with one unreadable half has no value at all; here the bad half is word 5. In the next
  // line the missing half is word 8, one past the end.
  EXPECT_EQ(HexLongValue(w, 4), std::nullopt);
  EXPECT_EQ(HexLongValue(w, 7), std::nullopt);
}

// ---- 1000: navigation solution ------------------------------------------------

struct StatusCase {
  const char* name;
  std::uint16_t word5;
  std::uint16_t word6;
  const char* shown;
};

class NavStatus : public BinaryDecoderTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(NavStatus, Caption) {
  const auto& c = GetParam();
  decode(Msg{1000, {}}.w(5, c.word5).w(6, c.word6));
  EXPECT_EQ(p.nav().NavStat.caption(), std::string("NavStatus: ") + c.shown);
  // The stored text keeps just the first three characters, "NAV" or "ACQ", while the caption also
  // shows the letter in brackets.
  EXPECT_EQ(p.tables.NavText[9], std::string(c.shown).substr(0, 3));
  EXPECT_FALSE(testWindowLoaded());
}

// Bit 0 of word 5 chooses ACQ over NAV, and its other bits do not count, as 0x0002 shows. The low
// byte of word 6 must match one known bit exactly: 0x0010 gives G, but 0x0003 has two bits set and
// gives a dash. The high byte is masked off, so 0x0110 is still G.
INSTANTIATE_TEST_SUITE_P(
    Words5And6, NavStatus,
    ::testing::Values(StatusCase{"GpsNavigation", 0x0000, 0x0010, "NAV (G)"}, StatusCase{"Propagated", 0x0000, 0x0001, "NAV (P)"},
                      StatusCase{"Altitude", 0x0000, 0x0002, "NAV (A)"}, StatusCase{"Initialised", 0x0000, 0x0004, "NAV (I)"},
                      StatusCase{"Restart", 0x0000, 0x0008, "NAV (R)"}, StatusCase{"Code", 0x0000, 0x0020, "NAV (C)"},
                      StatusCase{"Differential", 0x0000, 0x0040, "NAV (D)"}, StatusCase{"NoStatus", 0x0000, 0x0000, "NAV (-)"},
                      StatusCase{"TwoBits", 0x0000, 0x0003, "NAV (-)"}, StatusCase{"UnknownBit", 0x0000, 0x0080, "NAV (-)"},
                      StatusCase{"HighByteIgnored", 0x0000, 0x0110, "NAV (G)"}, StatusCase{"Acquiring", 0x0001, 0x0010, "ACQ (G)"},
                      StatusCase{"AllFlagsAcquiring", 0xFFFF, 0x0008, "ACQ (R)"}, StatusCase{"OtherFlagBit", 0x0002, 0x0010, "NAV (G)"}),
    [](const auto& info) { return std::string(info.param.name); });

// One field of message 1000: its words, the caption it shows and the text
// it keeps.
struct NavFieldCase {
  const char* name;
  // Sets just the words of this field. The rest of the message stays unreadable, so the other
  // fields are skipped.
  std::function<void(Msg&)> words;
  // Has to return the program's own label by reference, and is called after the decode.
  std::function<forms::Label&(Program&)> label;
  const char* caption;
  std::function<std::string(Program&)> stored;
  const char* text;
};

class NavField : public BinaryDecoderTest, public ::testing::WithParamInterface<NavFieldCase> {};

TEST_P(NavField, CaptionAndStoredText) {
  const auto& c = GetParam();
  Msg m{1000, {}};
  c.words(m);
  decode(m);
  EXPECT_EQ(c.label(p).caption(), c.caption);
  EXPECT_EQ(c.stored(p), c.text);
}

// The two halves are passed as raw words, low first; 0xD74E and 0xFC83 make 0xFC83D74E, which is
// -58468530 or about -33.5 degrees.
Msg& latitude(Msg& m, std::uint16_t low, std::uint16_t high) { return m.w(22, low).w(23, high); }

// Wraps a member expression of the program in a lambda, because the table is built before any
// fixture exists. The spelled-out return type keeps the result a reference; a deduced one would
// try to copy the label.
#define NAV_LABEL(expr) [](Program& q) -> forms::Label& { return q.expr; }
#define NAV_TEXT(expr) [](Program& q) -> std::string { return q.expr; }

// Distances and speeds come in hundredths, so 12345 is 123.45 and -100 is -1 with no padding. The
// clock bias does keep two decimals, 50 giving "0.50". Angles are in 10^-8 radian: -204639855 is
// -2.04639855 rad or -117.25 degrees, shown as -117d 15m with the W added in the caption alone.
// The course is in thousandths, 0x1888 being 6280 and so 6.28. The date takes its month from word
// 15 and its day from word 14.
INSTANTIATE_TEST_SUITE_P(
    Fields, NavField,
    ::testing::Values(
        NavFieldCase{"Altitude", [](Msg& m) { m.w(26, 0x3039).w(27, 0x0000); }, NAV_LABEL(nav().NavAlt),
                     "Altitude: 123.45 meters", NAV_TEXT(tables.NavText[3]), "123.45"},
        NavFieldCase{"AltitudeNegative", [](Msg& m) { m.w(26, 0xFF9C).w(27, 0xFFFF); }, NAV_LABEL(nav().NavAlt),
                     "Altitude: -1 meters", NAV_TEXT(tables.NavText[3]), "-1"},
        NavFieldCase{"LatitudeSouth", [](Msg& m) { latitude(m, 0xD74E, 0xFC83); }, NAV_LABEL(nav().NavLat),
                     "Latitude: -33d 30.000002m  S", NAV_TEXT(tables.NavText[1]), "-33d 30.000002m "},
        NavFieldCase{"LatitudeZeroIsNorth", [](Msg& m) { latitude(m, 0, 0); }, NAV_LABEL(nav().NavLat),
                     "Latitude:  0d 0.000000m  N", NAV_TEXT(tables.NavText[1]), " 0d 0.000000m "},
        NavFieldCase{"LongitudeWest", [](Msg& m) { m.l(24, -204639855); }, NAV_LABEL(nav().NavLon),
                     "Longitude: -117d 15.000007m  W", NAV_TEXT(tables.NavText[2]), "-117d 15.000007m "},
        NavFieldCase{"LongitudeEast", [](Msg& m) { m.l(24, 58490347); }, NAV_LABEL(nav().NavLon),
                     "Longitude:  33d 30.750015m  E", NAV_TEXT(tables.NavText[2]), " 33d 30.750015m "},
        NavFieldCase{"Speed", [](Msg& m) { m.l(29, 200); }, NAV_LABEL(nav().NavSpeed), "Speed Over Ground: 2 m/s",
                     NAV_TEXT(tables.NavText[4]), "2"},
        NavFieldCase{"SpeedNegative", [](Msg& m) { m.l(29, -1234); }, NAV_LABEL(nav().NavSpeed),
                     "Speed Over Ground: -12.34 m/s", NAV_TEXT(tables.NavText[4]), "-12.34"},
        NavFieldCase{"Course", [](Msg& m) { m.w(31, 0x1888); }, NAV_LABEL(nav().NavCourse),
                     "Course Over Ground: 6.28 rad", NAV_TEXT(tables.NavText[5]), "6.28"},
        NavFieldCase{"Time", [](Msg& m) { m.w(17, 7).w(18, 5).w(19, 0); }, NAV_LABEL(nav().NavTimeOfDay),
                     "UTC Time:  07:05:00", NAV_TEXT(tables.NavText[7]), "07:05:00"},
        NavFieldCase{"TimeTwoDigitsAsTheyCome", [](Msg& m) { m.w(17, 23).w(18, 59).w(19, 100); },
                     NAV_LABEL(nav().NavTimeOfDay), "UTC Time:  23:59:100", NAV_TEXT(tables.NavText[7]), "23:59:100"},
        NavFieldCase{"Date", [](Msg& m) { m.w(15, 6).w(14, 18).w(16, 2000); }, NAV_LABEL(nav().NavUTCDate),
                     "UTC Date:  06-18-2000", NAV_TEXT(tables.NavText[15]), "06-18-2000"},
        NavFieldCase{"DateYearAsItComes", [](Msg& m) { m.w(15, 12).w(14, 1).w(16, 92); }, NAV_LABEL(nav().NavUTCDate),
                     "UTC Date:  12-01-92", NAV_TEXT(tables.NavText[15]), "12-01-92"},
        NavFieldCase{"Week", [](Msg& m) { m.w(9, 1024); }, NAV_LABEL(nav().NavWeek), "GPS Week: 1024",
                     NAV_TEXT(tables.NavText[8]), "1024"},
        NavFieldCase{"WeekFromTheTopHalfIsNegative", [](Msg& m) { m.w(9, 0xFFFF); }, NAV_LABEL(nav().NavWeek),
                     "GPS Week: -1", NAV_TEXT(tables.NavText[8]), "-1"},
        NavFieldCase{"GpsSeconds", [](Msg& m) { m.w(10, 0x0005).w(11, 0x0001); }, NAV_LABEL(nav().NavGpsSec),
                     "GPS Sec: 65541", NAV_TEXT(tables.NavText[16]), "65541"},
        NavFieldCase{"SatellitesUsed", [](Msg& m) { m.w(7, 8); }, NAV_LABEL(nav().NavTotSatUsed),
                     "Total Satellites Used in Solution: 8", NAV_TEXT(tables.NavText[11]), "8"},
        NavFieldCase{"Ehpe", [](Msg& m) { m.l(35, 1234); }, NAV_LABEL(errors().ErrEHPE_Disp),
                     "EHPE (Expected Horizontal Position Error): 12.34 m", NAV_TEXT(tables.ErrText[1]), "12.34"},
        NavFieldCase{"Evpe", [](Msg& m) { m.l(37, 70000); }, NAV_LABEL(errors().ErrEVPE_Disp),
                     "EVPE (Expected Vertical Position Error): 700 m", NAV_TEXT(tables.ErrText[2]), "700"},
        NavFieldCase{"Ete", [](Msg& m) { m.l(39, 50); }, NAV_LABEL(errors().ErrETE_Disp),
                     "ETE (Expected Time Error): 0.5 m", NAV_TEXT(tables.ErrText[3]), "0.5"},
        NavFieldCase{"ClockBias", [](Msg& m) { m.l(42, 50); }, NAV_LABEL(errors().ErrCB_Disp),
                     "CB (Clock Bias): 0.50 m", NAV_TEXT(tables.ErrText[5]), "0.50"},
        NavFieldCase{"ClockBiasNegative", [](Msg& m) { m.l(42, -123456); }, NAV_LABEL(errors().ErrCB_Disp),
                     "CB (Clock Bias): -1234.56 m", NAV_TEXT(tables.ErrText[5]), "-1234.56"},
        NavFieldCase{"ClockDriftFormattedOnlyInTheLabel", [](Msg& m) { m.l(46, 300); },
                     NAV_LABEL(errors().ErrCD_Disp), "CD (Clock Drift): 3.00 m", NAV_TEXT(tables.ErrText[6]), "3"}),
    [](const auto& info) { return std::string(info.param.name); });

#undef NAV_LABEL
#undef NAV_TEXT

TEST_F(BinaryDecoderTest, LatitudeInEachFormat) {
  struct Case {
    std::int16_t format;
    const char* caption;
  };
  // Format 3 must come last: the checks after this loop expect its text to be still there.
  for (const Case& c : {Case{1, "Latitude: -33.500000d  S"}, Case{2, "Latitude: -33d 30.000002m  S"},
                        Case{3, "Latitude: -33d  30m 0.000120s  S"}}) {
    p.ui.LatLonFormat = c.format;
    decode(Msg{1000, {}}.w(22, 0xD74E).w(23, 0xFC83));
    EXPECT_EQ(p.nav().NavLat.caption(), c.caption) << c.format;
  }
  // Any other format keeps the text; the caption still follows the sign.
  for (std::int16_t format : {0, 4}) {
    p.ui.LatLonFormat = format;
    // The new value is north, +33.5125 degrees, so the kept southern text and the new letter N
    // come from two different messages.
    decode(Msg{1000, {}}.l(22, 58490347));
    EXPECT_EQ(p.tables.NavText[1], "-33d  30m 0.000120s ") << format;
    EXPECT_EQ(p.nav().NavLat.caption(), "Latitude: -33d  30m 0.000120s  N") << format;
  }
}

TEST_F(BinaryDecoderTest, AnUnreadableWordSkipsOnlyItsField) {
  // Gives the fields known contents first, so that a skipped field can be told from an empty one.
  decode(Msg{1000, {}}.l(26, 12345).w(9, 1000).w(17, 1).w(18, 2).w(19, 3));
  // Builds the array without decoding it, which leaves room to spoil single words before the
  // decoder runs.
  WordArray& words = arrayOf(Msg{1000, {}}.l(26, 500).w(9, 1024).w(17, 4).w(18, 5).w(19, 6).l(35, 100));
  words[27] = Word{0x0000, false};  // altitude's high half
  words[18] = Word{0x0005, false};  // the minutes
  DecodeBinaryMsg(p, 1000, words);
  EXPECT_EQ(p.nav().NavAlt.caption(), "Altitude: 123.45 meters");
  EXPECT_EQ(p.tables.NavText[3], "123.45");
  // The hours and seconds of the second message were readable, yet the time stays as it was: all
  // three parts are needed before any of it changes.
  EXPECT_EQ(p.tables.NavText[7], "01:02:03");
  EXPECT_EQ(p.nav().NavWeek.caption(), "GPS Week: 1024");
  EXPECT_EQ(p.errors().ErrEHPE_Disp.caption(), "EHPE (Expected Horizontal Position Error): 1 m");
}

TEST_F(BinaryDecoderTest, MessagesThatStopShortLeaveTheMissingFields) {
  const std::string drift = p.errors().ErrCD_Disp.caption();
  // This array bypasses the fixture's sizing, so the decoder has to treat a word past the end like
  // an unreadable one. The drift, at words 46 and 47, therefore keeps its old caption.
  WordArray words(8);  // a short array: words 1..7 only
  words[7] = link::wordOf(9);
  DecodeBinaryMsg(p, 1000, words);
  EXPECT_EQ(p.nav().NavTotSatUsed.caption(), "Total Satellites Used in Solution: 9");
  EXPECT_EQ(p.errors().ErrCD_Disp.caption(), drift);
}

// ---- 1000: production test ------------------------------------------------------

// Latitude and longitude in the message's units (10^-8 radian).
std::int32_t angleWords(double degrees) {
  // Rounds to the nearest unit, so 33.5 degrees becomes 58468530. The angle decoded again may
  // differ from the original in the last digits, which matters for cases that sit right on a
  // limit.
  return static_cast<std::int32_t>(std::llround(degrees * 2 * 3.14159265358979 / 360 * 1e8));
}

TEST_F(BinaryDecoderTest, TestMirrorsTheSolutionOnTheTestWindow) {
  // Step 1 has none of the position or date checks exercised below; the mirroring depends on the
  // test running.
  runTest(1);
  decode(Msg{1000, {}}
             .w(5, 0x0000)
             .w(6, 0x0010)
             .l(26, 12345)
             .l(22, 58490347)
             .l(24, -204639855)
             .l(29, 150)
             .w(15, 6)
             .w(14, 30)
             .w(16, 2000)
             .l(35, 100)
             .l(37, 200)
             .l(39, 300));
  auto& t = p.testForm();
  // The test window shows the bare values, without the headings that the main window puts in front
  // of them.
  EXPECT_EQ(t.TstNavMode.caption(), "NAV (G)");
  EXPECT_EQ(t.TstPosHgt.caption(), "123.45");
  EXPECT_EQ(t.TstPosLat.caption(), " 33d 30.750015m  N");
  EXPECT_EQ(t.TstPosLon.caption(), "-117d 15.000007m  W");
  EXPECT_EQ(t.TstSpeedCur.caption(), "1.5");
  EXPECT_EQ(t.TstDate.caption(), "06-30-2000");
  EXPECT_EQ(t.TstEHPE.caption(), "1");
  EXPECT_EQ(t.TstEVPE.caption(), "2");
  EXPECT_EQ(t.TstETE.caption(), "3");
  EXPECT_EQ(p.test.TestFailed, 0);
}

TEST_F(BinaryDecoderTest, NoTestNoTestWindow) {
  // Latitude 40 would count as a failure at step 8 of a running test. Without one it must not be
  // judged at all.
  decode(Msg{1000, {}}.w(6, 0x0010).l(22, angleWords(40)).w(15, 1).w(14, 1).w(16, 1999));
  EXPECT_FALSE(testWindowLoaded());
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestGotPosition, 0);
}

struct WindowCase {
  const char* name;
  double lat;
  double lon;
  std::int32_t speed;  // cm/s
  const char* failures;
};

class PositionWindow : public BinaryDecoderTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(PositionWindow, AtStepEight) {
  const auto& c = GetParam();
  runTest(8);
  decode(Msg{1000, {}}
             .l(22, angleWords(c.lat))
             .l(24, angleWords(c.lon))
             .l(29, c.speed)
             .w(15, 6)
             .w(14, 30)
             .w(16, 2000));
  // The list holds one text at most: each of these checks replaces what stood there instead of
  // adding to it. The report columns are filled whether the position passes or not.
  EXPECT_EQ(p.test.TestFailList, c.failures);
  EXPECT_EQ(p.test.TestFailed, std::string(c.failures).empty() ? 0 : 1);
  EXPECT_EQ(p.test.TestGotPosition, 1);
  EXPECT_EQ(p.test.TestReport[17], "06-30-2000");
  EXPECT_EQ(p.test.TestReport[14], p.testForm().TstPosLat.caption());
  EXPECT_EQ(p.test.TestReport[15], p.testForm().TstPosLon.caption());
  EXPECT_EQ(p.test.TestReport[16], p.tables.NavText[4]);
}

// Latitudes of 32 up to but not including 35 pass: 34.9 is accepted, 35.0 and 31.99 are not.
// Longitudes -116.5 and -118.5 pass, -115.5 and -119.5 fail. Speed may reach 2.00 either way, and
// 201 hundredths is already too much. Latitude, longitude and speed are checked in that order, so
// with two faults the later one stays in the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionWindow,
    ::testing::Values(WindowCase{"Inside", 33.5, -117.5, 0, ""}, WindowCase{"LatJustBelow35", 34.9, -117.5, 0, ""},
                      WindowCase{"Lat35", 35.0, -117.5, 0, "LAT"}, WindowCase{"Lat31_99", 31.99, -117.5, 0, "LAT"},
                      WindowCase{"Lat32_5", 32.5, -117.5, 0, ""}, WindowCase{"LonMinus116_5", 33.5, -116.5, 0, ""},
                      WindowCase{"LonMinus115_5", 33.5, -115.5, 0, "LON"},
                      WindowCase{"LonMinus118_5", 33.5, -118.5, 0, ""},
                      WindowCase{"LonMinus119_5", 33.5, -119.5, 0, "LON"},
                      WindowCase{"SpeedPlus2", 33.5, -117.5, 200, ""},
                      WindowCase{"SpeedMinus2", 33.5, -117.5, -200, ""},
                      WindowCase{"SpeedPlus2_01", 33.5, -117.5, 201, "SPD"},
                      WindowCase{"SpeedMinus2_01", 33.5, -117.5, -201, "SPD"},
                      WindowCase{"LatAndSpeedTheLastWins", 36.5, -117.5, 500, "SPD"},
                      WindowCase{"LatAndLonTheLastWins", 36.5, -110.5, 0, "LON"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BinaryDecoderTest, SecondRunningModeChecksOnlyTheSpeed) {
  runTest(8, 2);
  // Latitude 50.5 lies far outside the window of the full test, but this mode passes over it. The
  // speed of 3 exceeds 2, is reported in column 16 and is the sole failure.
  decode(Msg{1000, {}}.l(22, angleWords(50.5)).l(29, 300));
  EXPECT_EQ(p.test.TestFailList, "SPD");
  EXPECT_EQ(p.test.TestReport[14], "");
  EXPECT_EQ(p.test.TestReport[16], "3");
  EXPECT_EQ(p.test.TestGotPosition, 0);
}

TEST_F(BinaryDecoderTest, DateStepsOfTheTest) {
  // Takes the message by value and returns a copy with the date set; month and day stay June 18,
  // so the cases differ in the year alone.
  const auto date = [](Msg m, int year) { return m.w(15, 6).w(14, 18).w(16, static_cast<std::uint16_t>(year)); };

  // The date after the restart is the report's EPOCH column (11), never its
  // FW-VER (10).
  runTest(4);
  decode(date(Msg{1000, {}}, 2000));
  EXPECT_EQ(p.test.TestReport[11], "06-18-2000");
  EXPECT_EQ(p.test.TestReport[10], "");
  EXPECT_EQ(p.test.TestGotEpochDate, 1);
  p.test.TestGotRmc = 1;  // the date already reported by another sentence
  decode(date(Msg{1000, {}}, 2001));
  EXPECT_EQ(p.test.TestReport[11], "06-18-2000");

  // At this step 1992 is the year that passes. The report column is rewritten even though
  // TestGotRmc is still set from the step before.
  runTest(5);
  decode(date(Msg{1000, {}}, 1992));
  EXPECT_EQ(p.test.TestReport[11], "06-18-1992");
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestGotEpochYear, 1);

  // Clears the mark so that the step checks the year once more. The failure text then replaces
  // "earlier" rather than following it.
  p.test.TestGotEpochYear = 0;
  p.test.TestFailList = "earlier";
  decode(date(Msg{1000, {}}, 2000));
  EXPECT_EQ(p.test.TestFailList, "EPOCH DATE");
  EXPECT_EQ(p.test.TestFailed, 1);
  // Once the epoch year was seen, the step no longer checks.
  p.test.TestFailList.clear();
  // A wrong year ends the check as well as a right one does: after the failed 2000, the date of
  // 2001 changes neither the list nor the report.
  decode(date(Msg{1000, {}}, 2001));
  EXPECT_EQ(p.test.TestFailList, "");
  EXPECT_EQ(p.test.TestReport[11], "06-18-2000");
}

TEST_F(BinaryDecoderTest, ThreeDimensionalNavigationAtStepSix) {
  runTest(6);
  // Both conditions are needed together. The first message has the G status but is still
  // acquiring, the second navigates with status I, and the third alone has NAV and G at once.
  decode(Msg{1000, {}}.w(5, 0x0001).w(6, 0x0010));
  EXPECT_EQ(p.test.TestGot3DNav, 0);
  EXPECT_EQ(p.testForm().TstNavMode.caption(), "ACQ (G)");
  decode(Msg{1000, {}}.w(5, 0x0000).w(6, 0x0004));
  EXPECT_EQ(p.test.TestGot3DNav, 0);
  decode(Msg{1000, {}}.w(5, 0x0000).w(6, 0x0010));
  EXPECT_EQ(p.test.TestGot3DNav, 1);
  EXPECT_EQ(p.testForm().TstNavMode.caption(), "NAV (G)");
}

// ---- 1002: channel summary --------------------------------------------------------

// Channel i (1..12): status, PRN and C/No at words 3i+7, 3i+8, 3i+9.
Msg& channel(Msg& m, std::size_t i, std::uint16_t status, std::uint16_t prn, std::uint16_t cno) {
  // Channel 1 lies at words 10 to 12 and channel 12 at words 43 to 45, so a full message has 45
  // data words.
  return m.w(3 * i + 7, status).w(3 * i + 8, prn).w(3 * i + 9, cno);
}

// Places the PRNs from channel 1 upwards and fills the remaining channels with zeros, so that all
// twelve are readable. A later call of channel() on the result overrides one of them.
Msg channels(std::initializer_list<std::uint16_t> prns, std::uint16_t cno = 40) {
  Msg m{1002, {}};
  std::size_t i = 1;
  for (std::uint16_t prn : prns) channel(m, i++, 0x0000, prn, cno);
  for (; i <= 12; ++i) channel(m, i, 0x0000, 0, 0);
  return m;
}

TEST_F(BinaryDecoderTest, ChannelFlagsFromTheLowFourStatusBits) {
  recordListHooks();
  struct Case {
    std::uint16_t status;
    const char* flags;  // ChanFlag1..4
  };
  // Bits 0 to 3 set flags 1 to 4 in that order: 0x0005 has bits 0 and 2 and gives YNYN. Higher
  // bits are ignored, so 0xFFF6 counts as 6 and gives NYYN.
  for (const Case& c : {Case{0x000F, "YYYY"}, Case{0x0001, "YNNN"}, Case{0x0010, "NNNN"}, Case{0x0005, "YNYN"},
                        Case{0x0008, "NNNY"}, Case{0xFFF6, "NYYN"}}) {
    Msg m = channels({});
    channel(m, 4, c.status, 9, 40);
    decode(m);
    const auto& t = p.tables;
    EXPECT_EQ(t.ChanFlag1[4] + t.ChanFlag2[4] + t.ChanFlag3[4] + t.ChanFlag4[4], c.flags) << c.status;
    // A flag that clears shows "N" at once.
    EXPECT_EQ(t.ChanFlag1[3] + t.ChanFlag4[3], "NN");
  }
}

TEST_F(BinaryDecoderTest, ChannelTableAndLine) {
  recordListHooks();
  Msg m = channels({});
  channel(m, 1, 0x0005, 0x0011, 0x002D);
  decode(m);
  EXPECT_EQ(p.tables.ChanPRN[1], "17");
  // The "PRN:C/No" form is what message 1003 later searches to find a satellite's C/No.
  EXPECT_EQ(p.tables.ChanText[1], "17:45");
  // Flags 1 to 4 are Y, N, Y, N here but the line reads N, Y, N, Y, so its columns do not follow
  // the flag numbers. An idle channel gets a line in this table too, yet none in the list.
  EXPECT_EQ(p.tables.ChanLine[1], "17\tN\tY\tN\t\tY\t       45");
  EXPECT_EQ(p.tables.ChanLine[2], "0\tN\tN\tN\t\tN\t       0");
  EXPECT_EQ(p.channels().Channel_List.items(), std::vector<std::string>{"17\tN\tY\tN\t\tY\t       45"});
  // The list update comes once, with the whole table, before the array goes.
  EXPECT_EQ(calls, std::vector<std::string>{"UpdateChannelList"});
  EXPECT_EQ(channelTableAtUpdate, p.tables.ChanLine);
  EXPECT_TRUE(allUnreadable(p.rx.Msg1002Words));
}

TEST_F(BinaryDecoderTest, ChannelListMerge) {
  recordListHooks();
  auto& list = p.channels().Channel_List;
  // The zero in the middle leaves a gap in the table but not in the list, which takes the lines of
  // channels 1 and 3 next to each other.
  decode(channels({5, 0, 12}));
  EXPECT_EQ(list.items(), (std::vector<std::string>{p.tables.ChanLine[1], p.tables.ChanLine[3]}));

  // A listed PRN is replaced in place; a departed one goes; a new one joins at the end.
  Msg m = channels({7, 0, 12, 5});
  // PRN 5 has moved from channel 1 to channel 4. Its line keeps the first place because the merge
  // goes by PRN, not by channel.
  channel(m, 4, 0x000F, 5, 44);
  decode(m);
  EXPECT_EQ(list.items(), (std::vector<std::string>{"5\tY\tY\tY\t\tY\t       44", "12\tN\tN\tN\t\tN\t       40",
                                                    "7\tN\tN\tN\t\tN\t       40"}));

  // No line for an idle channel or one that reports a PRN below 1.
  decode(channels({0xFFFF, 3}));
  EXPECT_EQ(list.items(), std::vector<std::string>{"3\tN\tN\tN\t\tN\t       40"});
}

TEST_F(BinaryDecoderTest, ChannelListKeysOnTheWholePrn) {
  recordListHooks();
  // "120" starts with "12", so a merge that compared only the beginning of a line would let one
  // replace the other.
  decode(channels({12, 120}));
  EXPECT_EQ(p.channels().Channel_List.items(),
            (std::vector<std::string>{"12\tN\tN\tN\t\tN\t       40", "120\tN\tN\tN\t\tN\t       40"}));
}

// The one channel list case without recorders. The hook turns the C/No of PRN 3 into n/a because
// the satellite list does not contain it, and puts 3 ahead of 17 although the channels came the
// other way round.
TEST_F(BinaryDecoderTest, ChannelListThroughTheRealUpdate) {
  // The channel view shows a C/No only for satellites the satellite list shows.
  p.satellites().Satellite_List.addItem("17\t45\t90\t\t45");
  decode(channels({17, 3}, 45));
  EXPECT_EQ(p.channels().Channel_List.items(),
            (std::vector<std::string>{"3\tN\tN\tN\t\tN\t       n/a", "17\tN\tN\tN\t\tN\t       45"}));
}

TEST_F(BinaryDecoderTest, ChannelListingOnTheTestWindow) {
  recordListHooks();
  runTest(6);
  decode(channels({17, 5}, 45));
  const auto& items = p.testForm().TstSatList.items();
  // The test window lists all twelve channels, idle ones included, unlike the main list. Their
  // C/No of 0 would fail the level check, but step 6 does not make it.
  ASSERT_EQ(items.size(), 12u);
  EXPECT_EQ(items[0], " 1\t17\t45");
  EXPECT_EQ(items[1], " 2\t5\t45");
  EXPECT_EQ(items[11], " 12\t0\t0");
  EXPECT_EQ(p.test.TestGotCNo, 0);
  EXPECT_EQ(p.test.TestFailed, 0);
}

TEST_F(BinaryDecoderTest, ChannelsLeaveTheTestWindowAloneAtOtherSteps) {
  recordListHooks();
  decode(channels({17}));
  EXPECT_FALSE(testWindowLoaded());
  // These steps lie on either side of 6 and 7, the two that list the channels. The planted row
  // would vanish if the listing were rebuilt.
  for (int step : {5, 8}) {
    runTest(step);
    p.testForm().TstSatList.addItem("kept");
    decode(channels({17}));
    EXPECT_EQ(p.testForm().TstSatList.items(), std::vector<std::string>{"kept"}) << step;
    p.testForm().TstSatList.clear();
  }
}

struct CnoCase {
  const char* name;
  std::vector<std::uint16_t> cno;  // channels 1..12
  const char* failures;
};

class CnoCheck : public BinaryDecoderTest, public ::testing::WithParamInterface<CnoCase> {};

TEST_P(CnoCheck, AtStepSeven) {
  const auto& c = GetParam();
  recordListHooks();
  runTest(7);
  Msg m{1002, {}};
  for (std::size_t i = 1; i <= 12; ++i) channel(m, i, 0x0000, static_cast<std::uint16_t>(i), c.cno[i - 1]);
  decode(m);
  EXPECT_EQ(p.test.TestFailList, c.failures);
  EXPECT_EQ(p.test.TestFailed, std::string(c.failures).empty() ? 0 : 1);
  EXPECT_EQ(p.test.TestGotCNo, 1);
  EXPECT_EQ(p.testForm().TstSatList.listCount(), 12);
}

// The limits 35 and 46 are themselves allowed; 34 and 47 are not. All twelve channels are judged,
// so one idle channel with C/No 0 fails the step. With 47 in channel 1 and 20 in channel 12, a
// single text remains, the one for the low value.
INSTANTIATE_TEST_SUITE_P(
    Levels, CnoCheck,
    ::testing::Values(CnoCase{"AllWithin", {35, 36, 40, 41, 42, 43, 44, 45, 46, 46, 35, 40}, ""},
                      CnoCase{"OneAt47", {40, 40, 40, 47, 40, 40, 40, 40, 40, 40, 40, 40}, "C/No > 46"},
                      CnoCase{"OneAt34", {40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 34}, "C/No < 35"},
                      CnoCase{"AnIdleChannelFails", {40, 40, 40, 40, 40, 0, 40, 40, 40, 40, 40, 40}, "C/No < 35"},
                      CnoCase{"BothTheLowWins", {47, 40, 40, 40, 40, 40, 40, 40, 40, 40, 40, 20}, "C/No < 35"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- 1003: visible satellites ----------------------------------------------------

// Satellite i (1..12): PRN, azimuth and elevation (10^-4 radian) at words 3i+7..3i+9.
Msg& satellite(Msg& m, std::size_t i, std::uint16_t prn, std::uint16_t azimuth, std::uint16_t elevation) {
  return m.w(3 * i + 7, prn).w(3 * i + 8, azimuth).w(3 * i + 9, elevation);
}

// 10^-4 radian of whole degrees.
std::uint16_t angle(double degrees) {
  // 90 degrees becomes 15708 and 360 becomes 62832, which still fits in 16 bits. Values above
  // about 187 degrees pass 32767, so the decoder has to read these words as unsigned.
  return static_cast<std::uint16_t>(std::llround(degrees * 2 * 3.14159265358979 / 360 * 1e4));
}

TEST_F(BinaryDecoderTest, SatelliteSummaryTexts) {
  recordListHooks();
  Msg m{1003, {}};
  // The GDOP comes in hundredths and is shown without a leading zero, 85 as ".85".
  m.w(4, 85).w(9, 9);
  satellite(m, 1, 17, 15708, 7854);
  decode(m.n(12));
  EXPECT_EQ(p.satellites().SatGDOP.caption(), "GDOP (Dillution of Precision): .85 Theoretical");
  EXPECT_EQ(p.tables.NavText[14], ".85");
  EXPECT_EQ(p.nav().NavTotSatVisible.caption(), "Total Satellites Visible: 9");
  EXPECT_EQ(p.tables.NavText[10], "9");
  EXPECT_EQ(p.tables.SatAzim[1], "90");
  EXPECT_EQ(p.tables.SatElev[1], "45");
  EXPECT_EQ(p.tables.SatLine[1], "17\t45\t90\t\tn/a");  // no channel tracks it
  EXPECT_EQ(calls, std::vector<std::string>{"PlotSatellites"});
  EXPECT_TRUE(allUnreadable(p.rx.Msg1003Words));
}

TEST_F(BinaryDecoderTest, AFullMessageShowsAllTwelveSatellites) {
  recordListHooks();
  Msg m{1003, {}};
  for (std::size_t i = 1; i <= 12; ++i) {
    const auto d = static_cast<double>(i);
    satellite(m, i, static_cast<std::uint16_t>(i), angle(30.0 * d), angle(5.0 * d));
  }
  // Satellite 12 is the highest, so it heads the list although it came last. An azimuth of 360
  // stays 360 and is not turned into 0.
  decode(m.n(45));
  EXPECT_EQ(p.tables.SatLine[12], "12\t60\t360\t\tn/a");
  ASSERT_EQ(p.satellites().Satellite_List.listCount(), 12);
  EXPECT_EQ(p.satellites().Satellite_List.list(0), "12\t60\t360\t\tn/a");
}

TEST_F(BinaryDecoderTest, SlotsFollowTheWordCount) {
  recordListHooks();
  struct Case {
    std::int16_t count;
    std::size_t slots;
  };
  // The slots are the whole groups of three words after the first nine: (44 - 9) / 3 is 11, and 14
  // leaves one. Counts below 12 give none, and 0 must not lead to a negative number.
  for (const Case& c : {Case{45, 12}, Case{44, 11}, Case{15, 2}, Case{14, 1}, Case{12, 1}, Case{11, 0}, Case{0, 0}}) {
    // Emptied for each count, since lines left from the previous one would be counted as slots.
    p.tables.SatLine = {};
    Msg m{1003, {}};
    m.w(4, 100).w(9, 12);
    // All twelve satellites are readable whatever the count, so a decoder that went by the words
    // instead of the count would show too many.
    for (std::size_t i = 1; i <= 12; ++i) satellite(m, i, static_cast<std::uint16_t>(i + 1), 0, angle(10));
    decode(m.n(c.count));
    std::size_t slots = 0;
    for (std::size_t i = 1; i <= 12; ++i) slots += p.tables.SatLine[i].empty() ? 0 : 1;
    EXPECT_EQ(slots, c.slots) << c.count;
    EXPECT_EQ(static_cast<std::size_t>(p.satellites().Satellite_List.listCount()), c.slots) << c.count;
    EXPECT_EQ(p.tables.NavText[14], "1.00") << c.count;
  }
}

TEST_F(BinaryDecoderTest, SatelliteListMergePruneAndOrder) {
  recordListHooks();
  auto& list = p.satellites().Satellite_List;
  list.addItem("30\t10\t100\t\t33");  // a satellite no longer in view
  Msg m{1003, {}};
  satellite(m, 1, 5, angle(100), angle(12));
  satellite(m, 2, 0, angle(200), angle(80));  // PRN 0: no line
  satellite(m, 3, 9, angle(300), angle(65));
  satellite(m, 4, 21, angle(10), angle(40));
  satellite(m, 5, 7, angle(20), angle(40));
  // 24 words make five slots. Sorting is by elevation, highest first, and the two satellites at 40
  // degrees keep the order of the message, 21 before 7. PRN 30 was planted in the list and is
  // dropped because the message does not name it.
  decode(m.n(24));
  EXPECT_EQ(list.items(), (std::vector<std::string>{"9\t65\t300\t\tn/a", "21\t40\t10\t\tn/a",
                                                    "7\t40\t20\t\tn/a", "5\t12\t100\t\tn/a"}));
  EXPECT_EQ(satellitesAtPlot, list.items());
}

TEST_F(BinaryDecoderTest, SatelliteCNoFromTheChannels) {
  recordListHooks();
  // Written here in the form that message 1002 leaves behind, so no channel message is needed. PRN
  // 5 stands in two channels to show which of them is taken.
  p.tables.ChanText[3] = "5:41";
  p.tables.ChanText[7] = "5:43";
  p.tables.ChanText[8] = "9";  // no colon: no match
  p.tables.SatCNo[2] = "38";   // the C/No of the satellite that stood in slot 2 before
  Msg m{1003, {}};
  satellite(m, 1, 5, 0, angle(10));
  satellite(m, 2, 9, 0, angle(20));
  decode(m.n(15));
  EXPECT_EQ(p.tables.SatCNo[1], "41");  // the first channel with the PRN
  EXPECT_EQ(p.tables.SatCNo[2], "n/a");  // none: no C/No, not another satellite's
  EXPECT_EQ(p.tables.SatLine[2], "9\t20\t0\t\tn/a");
}

// When a satellite sets and the others move up a slot, the slots above the
// new count still name satellites that are in view: they must not overwrite
// those satellites' lines, nor make the prune drop them.
TEST_F(BinaryDecoderTest, ASatelliteThatMovesUpASlotStaysListed) {
  recordListHooks();
  auto& list = p.satellites().Satellite_List;
  Msg before{1003, {}};
  satellite(before, 1, 5, angle(100), angle(12));
  satellite(before, 2, 9, angle(200), angle(30));
  satellite(before, 3, 21, angle(300), angle(50));
  decode(before.n(18));
  ASSERT_EQ(list.listCount(), 3);

  Msg after{1003, {}};
  satellite(after, 1, 9, angle(201), angle(31));
  satellite(after, 2, 21, angle(301), angle(51));
  // Two slots now, while slot 3 belonged to PRN 21 at 50 degrees. The new angles are one degree
  // off, so a line taken from the old slot would show at once.
  decode(after.n(15));
  EXPECT_EQ(list.items(), (std::vector<std::string>{"21\t51\t301\t\tn/a", "9\t31\t201\t\tn/a"}));
  EXPECT_EQ(satellitesAtPlot, list.items());
}

TEST_F(BinaryDecoderTest, SatelliteListMirroredOnTheTestWindowOnlyDuringATest) {
  recordListHooks();
  Msg m{1003, {}};
  satellite(m, 1, 5, 0, angle(10));
  satellite(m, 2, 9, 0, angle(20));
  decode(m.n(15));
  EXPECT_FALSE(testWindowLoaded());
  runTest(4);
  p.testForm().TstSatList.addItem("old");
  // The same message a second time does not double the lines of the main list. On the test window
  // the planted row disappears, because that list is rebuilt rather than merged.
  decode(m.n(15));
  // In the test window's columns: row, PRN and C/No, highest first.
  EXPECT_EQ(p.testForm().TstSatList.items(), (std::vector<std::string>{" 1\t9\tn/a", " 2\t5\tn/a"}));
  EXPECT_EQ(p.satellites().Satellite_List.items(), (std::vector<std::string>{"9\t20\t0\t\tn/a", "5\t10\t0\t\tn/a"}));
}

TEST_F(BinaryDecoderTest, MaskAngleAndUtcOffsetChangeOnlyTheirTexts) {
  const auto tables = p.tables;
  // The angle is in thousandths of a radian: 0.087 rad is 4.98 degrees.
  decode(Msg{1012, {}}.w(7, 87));
  EXPECT_EQ(p.satellites().SatMaskAngDisp.caption(), "Mask Angle: 4.98 deg");
  decode(Msg{1108, {}}.w(11, 13).w(12, 0x00FA).w(13, 0x0000));
  EXPECT_EQ(p.nav().NavUTC.caption(), "UTC Time Offset:  13s 250ns");
  auto expected = tables;
  expected.SatText[1] = "4.98";
  expected.NavText[17] = "13s 250ns";
  EXPECT_EQ(p.tables.SatText, expected.SatText);
  EXPECT_EQ(p.tables.NavText, expected.NavText);
  EXPECT_EQ(p.tables.SatLine, expected.SatLine);
  // The seconds are read as unsigned and the nanoseconds as signed, so all-ones words give 65535
  // and -1.
  decode(Msg{1108, {}}.w(11, 0xFFFF).w(12, 0xFFFF).w(13, 0xFFFF));
  EXPECT_EQ(p.tables.NavText[17], "65535s -1ns");
}

// ---- 1011: identity ---------------------------------------------------------------

// Software version "12345" and date "06/19/00", packed as the receiver packs them.
Msg identity() {
  // Each word holds two characters, the low byte first. Words 16, 15 and 14 give "1", "23" and
  // "45", and the zero byte adds nothing. In the date, words 27 and 24 hold the month and year,
  // the day is split over the high byte of word 25 and the low byte of word 26, and the decoder
  // adds the slashes. Words 44 to 47 hold the values that step 2 accepts.
  return Msg{1011, {}}
      .w(16, 0x0031)
      .w(15, 0x3332)
      .w(14, 0x3534)
      .w(27, 0x3630)
      .w(25, 0x3100)
      .w(26, 0x0039)
      .w(24, 0x3030)
      .w(44, 416)
      .w(45, 12)
      .w(46, 23)
      .w(47, 1997);
}

TEST_F(BinaryDecoderTest, IdentityCaption) {
  decode(identity());
  EXPECT_EQ(p.options().GPS_Rx_SW.caption(), "GPS Rcvr Software Version:  12345      Date: 06/19/00");
  EXPECT_EQ(p.test.TestGotOem, 1);  // also when no test runs
  EXPECT_EQ(p.test.TestFailed, 0);
  // Bytes are characters of the ANSI code page.
  decode(identity().w(16, 0x00B0).w(14, 0x8034));
  // Captions are UTF-8, so byte 0xB0 becomes two bytes and 0x80 becomes the three of the euro
  // sign. The literal is broken after \xB0 because the digits that follow would otherwise be taken
  // as part of the escape.
  EXPECT_EQ(p.options().GPS_Rx_SW.caption(),
            "GPS Rcvr Software Version:  \xC2\xB0"
            "234\xE2\x82\xAC      Date: 06/19/00");
}

TEST_F(BinaryDecoderTest, IdentityChecksAtStepTwo) {
  struct Case {
    std::function<void(Msg&)> change;
    const char* failures;
  };
  for (const Case& c : {Case{[](Msg&) {}, ""}, Case{[](Msg& m) { m.w(44, 417); }, " OEM_SubVer"},
                        Case{[](Msg& m) { m.w(45, 11).w(47, 1998); }, " OEM_Month OEM_Year"},
                        Case{[](Msg& m) { m.w(44, 0).w(45, 0).w(46, 0).w(47, 0); },
                             " OEM_SubVer OEM_Month OEM_Day OEM_Year"}}) {
    runTest(2);
    // These checks add to the list, each with a space in front, and the X shows that earlier
    // entries survive. The position checks of message 1000 replace the list instead.
    p.test.TestFailList = "X";
    p.test.TestFailed = 0;
    Msg m = identity();
    c.change(m);
    decode(m);
    EXPECT_EQ(p.test.TestFailList, std::string("X") + c.failures);
    EXPECT_EQ(p.test.TestFailed, std::string(c.failures).empty() ? 0 : 1);
  }
  // Other steps do not check.
  runTest(3);
  p.test.TestFailList.clear();
  decode(identity().w(44, 1));
  EXPECT_EQ(p.test.TestFailList, "");
}

// ---- 1100: built-in test ------------------------------------------------------------

Msg selfTest(std::uint16_t rom, std::uint16_t ram, std::uint16_t eep, std::uint16_t dpr, std::uint16_t dsp,
             std::uint16_t version) {
  // A result of zero means that the part passed; any of the non-zero values used below counts as a
  // failure.
  return Msg{1100, {}}.w(4, rom).w(5, ram).w(6, eep).w(7, dpr).w(8, dsp).w(14, version);
}

TEST_F(BinaryDecoderTest, SelfTestOnlyAtStepThree) {
  for (int step : {0, 2, 4}) {
    runTest(step);
    const WordArray& words = decode(selfTest(1, 1, 1, 1, 1, 1));
    EXPECT_EQ(p.test.TestFailList, "") << step;
    EXPECT_EQ(p.test.TestGotBit, 0) << step;
    EXPECT_EQ(p.test.TestReport[2], "") << step;
    EXPECT_TRUE(words[4].valid) << step;
  }
}

TEST_F(BinaryDecoderTest, SelfTestPasses) {
  runTest(3);
  // 230 is the version the step accepts. It is shown with two digits before the point, as "02.30".
  decode(selfTest(0, 0, 0, 0, 0, 230));
  EXPECT_EQ(p.test.TestFailed, 0);
  EXPECT_EQ(p.test.TestFailList, "");
  EXPECT_EQ(p.test.TestGotBit, 1);
  EXPECT_EQ(p.testForm().TstFWrev.caption(), "02.30");
  EXPECT_EQ(p.test.TestReport[7], "02.30");
}

TEST_F(BinaryDecoderTest, SelfTestFailuresInOrderAndTheReport) {
  runTest(3);
  p.test.TestFailList = "PWR";
  // The failures follow the order of the words, ROM before RAM, while the report has RAM in column
  // 2 and ROM in column 3. The report keeps the raw results as four hex digits.
  decode(selfTest(0x0001, 0x00A2, 0x0003, 0xB004, 0x0005, 231));
  EXPECT_EQ(p.test.TestFailList, "PWR ROM BIT RAM BIT EEP BIT DPR BIT DSP BIT SW-VER");
  EXPECT_EQ(p.test.TestFailed, 1);
  const auto& r = p.test.TestReport;
  EXPECT_EQ(r[2], "00A2");  // RAM
  EXPECT_EQ(r[3], "0001");  // ROM
  EXPECT_EQ(r[4], "0003");
  EXPECT_EQ(r[5], "B004");
  EXPECT_EQ(r[6], "0005");
  EXPECT_EQ(r[7], "02.31");
}

TEST_F(BinaryDecoderTest, SelfTestWithoutARunningTestLeavesTheTestWindow) {
  runTest(3, 0);
  decode(selfTest(0, 0, 0, 0, 0, 230));
  EXPECT_FALSE(testWindowLoaded());
  // The step alone decides whether the results are evaluated; the running flag decides whether the
  // test window is touched.
  EXPECT_EQ(p.test.TestGotBit, 1);
}

TEST_F(BinaryDecoderTest, SelfTestResultsThatCannotBeReadFail) {
  runTest(3);
  WordArray& words = arrayOf(selfTest(0, 0, 0, 0, 0, 230));
  words[6] = Word{0x0000, false};
  words[14] = Word{0x0230, false};
  DecodeBinaryMsg(p, 1100, words);
  // An unreadable result counts as a failure here, while an unreadable navigation field is merely
  // skipped. Otherwise a damaged message could pass the self test.
  EXPECT_EQ(p.test.TestFailList, " EEP BIT SW-VER");
}

// ---- 1102, 1135, 1136 -----------------------------------------------------------------

TEST_F(BinaryDecoderTest, Temperature) {
  struct Case {
    std::uint16_t count;
    const char* text;
  };
  // A thousand counts more means 7.8 degrees less: 47000 is 23.0 and 50000 is 23.0 - 3 * 7.8 =
  // -0.4. The counts are above 32767 and have to be read as unsigned.
  for (const Case& c : {Case{47000, "23.0"}, Case{46000, "30.8"}, Case{48000, "15.2"}, Case{50000, "-0.4"}}) {
    decode(Msg{1102, {}}.w(18, c.count));
    EXPECT_EQ(p.tables.ErrText[7], c.text) << c.count;
    EXPECT_EQ(p.errors().ErrTemp_Disp.caption(), std::string("Temperature:  ") + c.text + "\xC2\xB0 C") << c.count;
  }
}

TEST_F(BinaryDecoderTest, Message1135ChangesNothing) {
  const auto tables = p.tables;
  const WordArray& words = decode(Msg{1135, {}}.w(1, 0x1234).w(9, 0x0001));
  EXPECT_EQ(p.tables.NavText, tables.NavText);
  EXPECT_EQ(p.tables.ErrText, tables.ErrText);
  EXPECT_TRUE(words[1].valid);
}

TEST_F(BinaryDecoderTest, FrequencyStatusAtStepNine) {
  runTest(9);
  p.test.TestFailList = " ROM BIT";
  decode(Msg{1136, {}}.w(12, 0x0100));
  EXPECT_EQ(p.test.TestFailList, " ROM BIT");
  EXPECT_EQ(p.test.TestGotFreqStat, 1);
  // 0xFEFF has all bits set except 0x0100, the one that must be present. The failure replaces the
  // ROM entry instead of joining it.
  decode(Msg{1136, {}}.w(12, 0xFEFF));
  EXPECT_EQ(p.test.TestFailList, "FREQ STAT BIT");
  EXPECT_EQ(p.test.TestFailed, 1);

  runTest(8);
  p.test.TestFailList.clear();
  p.test.TestGotFreqStat = 0;
  decode(Msg{1136, {}}.w(12, 0x0000));
  EXPECT_EQ(p.test.TestFailList, "");
  EXPECT_EQ(p.test.TestGotFreqStat, 0);
}

// ---- 1138 and 1190: reply boxes --------------------------------------------------------

TEST_F(BinaryDecoderTest, SerialNumberBox) {
  // Word 5 is the low half of the number: 0x12345678 is 305419896. The date words hold two
  // characters each, low byte first, so 0x3231 is "12". Here the slashes come from the receiver.
  const Msg serial = Msg{1138, {}}.w(4, 0x0001).w(5, 0x5678).w(6, 0x1234).w(7, 0x3231).w(8, 0x322F).w(9, 0x2F35).w(
      10, 0x3330);
  // The box opens during the decode, so the expected text must be registered before it.
  prompts().expect("DATA IS: VALID\r\n\r\nSN:  305419896\r\n\r\nMFG DATE: 12/25/03", "Msg 1138 Response");
  decode(serial);
  EXPECT_EQ(prompts().last()->buttons, platform::MsgButtons::Ok);

  Msg invalid = serial;
  // Clears just the lowest bit and sets all others, so a merely non-zero word is not enough for
  // "VALID".
  invalid.w(4, 0xFFFE);
  prompts().expect("DATA IS: * INVALID *\r\n\r\nSN:  305419896\r\n\r\nMFG DATE: 12/25/03", "Msg 1138 Response");
  decode(invalid);
}

TEST_F(BinaryDecoderTest, SerialNumbersAreUnsigned) {
  prompts().expect("DATA IS: VALID\r\n\r\nSN:  4294967295\r\n\r\nMFG DATE: 12/25/03");
  decode(Msg{1138, {}}.w(4, 1).w(5, 0xFFFF).w(6, 0xFFFF).w(7, 0x3231).w(8, 0x322F).w(9, 0x2F35).w(10, 0x3330));
}

TEST_F(BinaryDecoderTest, ReplyBoxIsModal) {
  // While the box is open, timers and posted events wait.
  bool ran = false;
  // The callback runs while the box is open. Its own doEvents call must not deliver the event
  // either, so that no second message is handled in the middle of this one.
  prompts().whileOpen([&] {
    loop().post([&] { ran = true; });
    loop().doEvents();
    EXPECT_FALSE(ran);
  });
  prompts().answer(platform::MsgAnswer::Ok);
  // Words 5 to 10 are unreadable here, and the box opens all the same.
  decode(Msg{1138, {}}.w(4, 1));
  loop().doEvents();
  EXPECT_TRUE(ran);
}

TEST_F(BinaryDecoderTest, ErrorReportBox) {
  prompts().expect(
      "SET TIME:  305419896\r\n\r\nSEQ NUM:  5\r\n\r\nERROR CLASS: Trap\r\n\r\nERR NUM:  65535\r\n\r\n"
      "CODE ENV:  0\r\n\r\nPROG CNTR:  4660",
      "Msg 1190 ERROR");
  // The time has its high half first, in word 1, the reverse of the two-word fields in the other
  // messages. The error number is unsigned, so 0xFFFF shows as 65535.
  decode(Msg{1190, {}}.w(1, 0x1234).w(2, 0x5678).w(3, 5).w(4, 2).w(5, 0xFFFF).w(6, 0).w(7, 0x1234));
  EXPECT_EQ(prompts().last()->buttons, platform::MsgButtons::Ok);
}

TEST_F(BinaryDecoderTest, ErrorClasses) {
  const char* classes[] = {"User Mode Exception",
                           "Exec Mode Exception",
                           "Trap",
                           "Executive Error",
                           "Executive Service Routine Error",
                           "User Error",
                           "",
                           ""};
  // Classes 6 and 7 have no name; the box still shows the heading with nothing after it.
  for (std::uint16_t c = 0; c < 8; ++c) {
    prompts().answer(platform::MsgAnswer::Ok);
    decode(Msg{1190, {}}.w(1, 0xFFFF).w(2, 0xFFFE).w(3, 0).w(4, c).w(5, 0).w(6, 0).w(7, 0));
    const std::string& text = prompts().last()->text;
    // The time is signed: 0xFFFF and 0xFFFE make -2. The minus sign takes the place of the blank
    // that stands before a positive number.
    EXPECT_EQ(text.substr(0, 14), "SET TIME: -2\r\n") << c;
    EXPECT_NE(text.find(std::string("\r\nERROR CLASS: ") + classes[c] + "\r\n"), std::string::npos) << c;
  }
}

// ---- 1170 and 1171: dead reckoning ---------------------------------------------------

TEST_F(BinaryDecoderTest, DeadReckoningCaptions) {
  decode(Msg{1170, {}}.w(4, 1).w(5, 12345));
  EXPECT_EQ(p.nav().NavDRHeading.caption(), "DR Heading: 123.45\xC2\xB0 Valid");
  // Word 4 holds the validity, and the heading is shown even when it is invalid. Word 5 counts
  // hundredths, so 5 gives 0.05.
  decode(Msg{1170, {}}.w(4, 2).w(5, 5));
  EXPECT_EQ(p.nav().NavDRHeading.caption(), "DR Heading: 0.05\xC2\xB0 Invalid");
  // The sign of the speed has a word of its own: 1 in word 6 makes 123 hundredths negative. The
  // amount is therefore unsigned and reaches 655.35.
  decode(Msg{1171, {}}.w(4, 123).w(6, 1));
  EXPECT_EQ(p.nav().NavDRSpeed.caption(), "DR Speed: -1.23 m/s");
  decode(Msg{1171, {}}.w(4, 65535).w(6, 0));
  EXPECT_EQ(p.nav().NavDRSpeed.caption(), "DR Speed: 655.35 m/s");
}

// ---- wiring -------------------------------------------------------------------------

TEST_F(BinaryDecoderTest, TheProgramDecodesThroughItsHooks) {
  // Asserted rather than expected, because calling an empty std::function below would throw. The
  // other cases call the decoder directly and would not notice a hook left unset.
  ASSERT_TRUE(p.hooks.DecodeBinaryMsg);
  ASSERT_TRUE(p.hooks.PlotSatellites);
  WordArray& words = arrayOf(Msg{1000, {}}.w(7, 6));
  p.hooks.DecodeBinaryMsg(1000, words);
  EXPECT_EQ(p.nav().NavTotSatUsed.caption(), "Total Satellites Used in Solution: 6");
}

}  // namespace
}  // namespace skytally::decode
