// The NMEA dispatcher and its sentence readers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "link/nmea_dispatch.h"
#include "link/receive_loop.h"
#include "tests/link/link_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace {

using namespace skytally::link;
using linktest::sentence;
using Fields = skytally::decode::NmeaFields;

// Split at its commas this gives fields 1 to 15, the last two empty. The checksum text follows as
// field 16, so the field array has 17 entries with entry 0 unused by these tests.
const std::string kGgaBody = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,";
// Twelve fields, the last being "W". The tests below cut or extend the end of this body, so its
// checksum of 6A changes in ways that can be worked out by hand.
const std::string kRmcBody = "GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W";
// Members 1 and 2 of a group of two. A full member has four header fields and four satellites of
// four fields each, so its checksum lands in field 21. In the second, two satellites have an empty
// last field.
const std::string kGsv21 = sentence("GPGSV,2,1,08,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45");
const std::string kGsv22 = sentence("GPGSV,2,2,08,15,62,025,49,19,11,160,,22,75,290,44,28,02,301,");

// Hands sentences straight to the dispatcher without the receive loop, so each test controls
// exactly one dispatch at a time. Results are read from the logs that the base fixture's decode,
// list and record hooks fill.
class Dispatch : public linktest::LinkTest {
 protected:
  // The dispatcher behaves differently with binary data selected, so NMEA is the starting point
  // here. Tests of the other case call useBinary() themselves.
  void SetUp() override { serialNmea(); }
  void dispatch(const std::string& s) { DispatchNmeaSentence(p, s); }
  // The kinds in the order they were decoded, so comparing the whole list also catches a wrong
  // order or a second decode.
  std::vector<std::string> kinds() const {
    std::vector<std::string> k;
    for (const auto& d : nmeaDecodes) k.push_back(d.kind);
    return k;
  }
};

TEST_F(Dispatch, AStandardGgaIsSplitCheckedDecodedAndMarkedSeen) {
  port().arrive("waiting input");
  dispatch(sentence(kGgaBody));
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  const Fields& f = nmeaDecodes[0].fields;
  ASSERT_EQ(f.size(), 17u);
  EXPECT_EQ(f[1], "GPGGA");
  EXPECT_EQ(f[2], "123519");
  EXPECT_EQ(f[14], "");
  EXPECT_EQ(f[15], "");
  EXPECT_EQ(f[16], "47");
  EXPECT_EQ(nmeaDecodes[0].kind, "GGA");
  EXPECT_EQ(p.rx.NmeaSeenGGA, 1);
  // What waits behind it is the receiver's next output, left for its turn.
  EXPECT_EQ(port().waiting(), 13u);
  EXPECT_EQ(port().clearInputCalls(), 0);
  EXPECT_EQ(p.rx.DataBad, 0);
  EXPECT_EQ(p.nav().dataRx.backColor(), forms::color::kGreen);
}

// The last field of an RMC is its last character; the checksum covers what arrived.
struct RmcRow {
  const char* name;
  std::string text;
  bool good;
  // Expected for failing rows too: the field is split out before the verdict on the checksum
  // matters.
  const char* field12;
};

// WithParamInterface adds only the parameter, because Dispatch already brings the gtest test base;
// TestWithParam would bring a second one.
class RmcLastField : public Dispatch, public ::testing::WithParamInterface<RmcRow> {};

TEST_P(RmcLastField, IsTakenAndChecked) {
  dispatch(GetParam().text);
  EXPECT_EQ(p.rx.DataBad, GetParam().good ? 0 : 1);
  EXPECT_EQ(nmeaDecodes.size(), GetParam().good ? 1u : 0u);
  // Read from the receive state and not from the decode log, since a sentence that fails its check
  // never reaches the decoder.
  EXPECT_EQ(p.rx.NmeaRMCFields.at(12), GetParam().field12);
  EXPECT_EQ(p.rx.NmeaSeenRMC, GetParam().good ? 1 : 0);
}

// The checksums follow from 6A for the standard body: an added "X" (58) gives 32, dropping the "W"
// (57) gives 3D, and adding ",A" (2C and 41) gives 07. The checksum is compared as text, so "6a"
// fails where "6A" passes. The corrupted row turns the time 123519 into 123719 and keeps the old
// checksum.
INSTANTIATE_TEST_SUITE_P(
    Sentences, RmcLastField,
    ::testing::Values(RmcRow{"Standard", "$" + kRmcBody + "*6A\r\n", true, "W"},
                      RmcRow{"LowerCaseChecksum", "$" + kRmcBody + "*6a\r\n", false, "W"},
                      RmcRow{"LongLastField", "$" + kRmcBody + "X*32\r\n", true, "X"},
                      RmcRow{"EmptyLastFieldIsEmpty", "$" + kRmcBody.substr(0, kRmcBody.size() - 1) + "*3D\r\n", true,
                             ""},
                      RmcRow{"ModeFieldOfNmea23", "$" + kRmcBody + ",A*07\r\n", true, "W"},
                      RmcRow{"CorruptedCharacter", ("$" + kRmcBody + "*6A\r\n").replace(10, 1, "7"), false, "W"},
                      RmcRow{"ShortSentence", "$GPRMC,123519,A*07\r\n", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// One satellite fills fields 5 to 8. The checksum still goes to field 21 and not to 9, so a
// decoder finds it, and the empty satellites, at fixed places.
TEST_F(Dispatch, AShortLastGsvSentencePassesWithEmptyFields) {
  dispatch(sentence("GPGSV,2,2,05,15,62,025,49"));
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  const Fields& f = nmeaDecodes[0].fields;
  EXPECT_EQ(f[8], "49");
  for (int i = 9; i <= 20; ++i) EXPECT_EQ(f[static_cast<std::size_t>(i)], "") << i;
  EXPECT_EQ(f[21], "46");
}

// The two extra letters change the XOR from 47 to 50, while the sentence still carries 47. DataBad
// being set shows that it was taken as a GGA and checked, not passed over as unknown.
TEST_F(Dispatch, ASentenceWithJunkBeforeItsAddressFails) {
  // The receiver's checksum covers "GPGGA..." only; "$GPGPGGA" is not what it sent.
  dispatch("$GP" + sentence(kGgaBody).substr(1));
  EXPECT_TRUE(nmeaDecodes.empty());
  EXPECT_EQ(p.rx.DataBad, 1);
}

TEST_F(Dispatch, BuiltInTestSentencesAreReadOnlyDuringATest) {
  const std::string bit = "$PKZVBIT,0000,0000,0000,0000,0000,,,,,,02.30*4B\r\n";
  dispatch(bit);
  EXPECT_TRUE(nmeaDecodes.empty());
  // Outside a test the sentence is not even counted, so it cannot shift the bad packet percentage.
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  p.test.TestRunning = 1;
  dispatch(bit);
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  EXPECT_EQ(nmeaDecodes[0].kind, "BIT");
  EXPECT_EQ(nmeaDecodes[0].fields[12], "02.30");
}

// Field 12 keeps at most five characters, counted from the end: "V02.30" loses its "V", while
// "2.3" is shorter and stays whole.
TEST_F(Dispatch, BuiltInTestLastFieldIsItsLastFiveCharacters) {
  p.test.TestRunning = 1;
  dispatch(sentence("PKZVBIT,0000,0000,0000,0000,0000,,,,,,V02.30"));
  dispatch(sentence("PKZVBIT,0000,0000,0000,0000,0000,,,,,,2.3"));
  ASSERT_EQ(nmeaDecodes.size(), 2u);
  EXPECT_EQ(nmeaDecodes[0].fields[12], "02.30");
  EXPECT_EQ(nmeaDecodes[1].fields[12], "2.3");
}

// The second sentence carries "XYZ" as its sixth field. It passes its check with those letters
// included, yet the decoder is given an empty field.
TEST_F(Dispatch, TheIdentitySentenceLeavesItsSixthFieldEmpty) {
  dispatch("$PKZVRID,,02.30,06/19/00,,*45\r\n");
  dispatch(sentence("PKZVRID,,02.30,06/19/00,,XYZ"));
  ASSERT_EQ(nmeaDecodes.size(), 2u);
  EXPECT_EQ(nmeaDecodes[0].kind, "RID");
  EXPECT_EQ(nmeaDecodes[0].fields[3], "02.30");
  EXPECT_EQ(nmeaDecodes[0].fields[6], "");
  EXPECT_EQ(nmeaDecodes[1].fields[6], "");
}

TEST_F(Dispatch, RecognisedOnlyKindsChangeNothing) {
  for (const std::string body : {"GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", "PKZVINIT,A,,,", "GPZDA,1,2,3"}) {
    dispatch(sentence(body));
  }
  // Position 6 is the comma after "$GPGGA", so only the address becomes lower case. The kind is
  // matched with its case, and this one is not recognised.
  dispatch("$gpgga" + sentence(kGgaBody).substr(6));
  EXPECT_TRUE(nmeaDecodes.empty());
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  EXPECT_EQ(p.rx.NmeaSeenGGA + p.rx.NmeaSeenGSA + p.rx.NmeaSeenRMC + p.rx.NmeaSeenZCH, 0);
}

// A missing checksum is different from a wrong one: the sentence is neither decoded nor counted as
// bad.
TEST_F(Dispatch, AKnownKindWithoutAChecksumIsNotRead) {
  dispatch("$" + kGgaBody + "\r\n");
  EXPECT_TRUE(nmeaDecodes.empty());
  EXPECT_EQ(p.rx.NmeaSeenGGA, 0);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
}

TEST_F(Dispatch, AFailedCheckLeavesDataBadUntilTheNextCheck) {
  port().arrive("waiting input");
  // The right checksum for this body is 47, so 48 fails. The flag then stays up until another
  // sentence is actually checked, and the waiting 13 characters are not thrown away.
  dispatch("$" + kGgaBody + "*48\r\n");
  EXPECT_EQ(p.rx.DataBad, 1);
  // A sentence of no known kind leaves it so too.
  dispatch(sentence("GPVTG,054.7,T"));
  EXPECT_EQ(p.rx.DataBad, 1);
  dispatch(sentence(kRmcBody));
  EXPECT_EQ(p.rx.DataBad, 0);
  EXPECT_EQ(port().waiting(), 13u);
}

TEST_F(Dispatch, SingleGsvSentencesAreDecodedOneDispatchEach) {
  dispatch(kGsv21);
  EXPECT_EQ(kinds(), std::vector<std::string>{"GSV1"});
  // Both lists are refreshed after each single member, without waiting for the group to be
  // complete, so two members make four updates.
  EXPECT_EQ(listUpdates, (std::vector<std::string>{"UpdateSatelliteList", "UpdateChannelList"}));
  dispatch(kGsv22);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"GSV1", "GSV2"}));
  EXPECT_EQ(listUpdates.size(), 4u);
  EXPECT_EQ(p.rx.NmeaSeenGSV1, 1);
  EXPECT_EQ(p.rx.NmeaSeenGSV2, 1);
  EXPECT_EQ(p.rx.NmeaSeenGSV3, 1);  // a group of two has no third
  EXPECT_TRUE(p.rx.NmeaGSV1Line.empty() && p.rx.NmeaGSV2Line.empty() && p.rx.NmeaGSV3Line.empty());
}

TEST_F(Dispatch, AGroupOfOneMarksTheOtherTwoSeen) {
  dispatch(sentence("GPGSV,1,1,02,01,40,083,46,02,17,308,41"));
  EXPECT_EQ(p.rx.NmeaSeenGSV1 + p.rx.NmeaSeenGSV2 + p.rx.NmeaSeenGSV3, 3);
}

TEST_F(Dispatch, GsvTestFlagsWhileATestRuns) {
  p.test.TestRunning = 1;
  dispatch(kGsv21);
  dispatch(kGsv22);
  EXPECT_EQ(p.test.TestGotGsv1, 1);
  EXPECT_EQ(p.test.TestGotGsv2, 1);
  // Unlike NmeaSeenGSV3, which a group of two sets although no third member exists, the test flag
  // stands only for a member that really arrived.
  EXPECT_EQ(p.test.TestGotGsv3, 0);
}

// A member that fails its check costs only itself: the others are decoded
// in order, the lists refreshed once, and the lines emptied, so that the
// next dispatch decodes nothing of the group again.
TEST_F(Dispatch, AFailedSecondGroupLineCostsOnlyItself) {
  const std::string s1 = sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00");
  const std::string s3 = sentence("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,");
  p.rx.NmeaGSV1Line = s1;
  p.rx.NmeaGSV2Line = "$GPGSV,3,2,11,14,25,170,00*00\r\n";
  p.rx.NmeaGSV3Line = s3;
  dispatch(s1);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"GSV1", "GSV3"}));
  EXPECT_EQ(listUpdates.size(), 2u);
  EXPECT_EQ(p.rx.NmeaSeenGSV2, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 1);
  EXPECT_TRUE(p.rx.NmeaGSV1Line.empty() && p.rx.NmeaGSV2Line.empty() && p.rx.NmeaGSV3Line.empty());
  dispatch(sentence(kGgaBody));
  EXPECT_EQ(kinds(), (std::vector<std::string>{"GSV1", "GSV3", "GGA"}));
  EXPECT_EQ(listUpdates.size(), 2u);
}

// A sentence of a larger group that comes alone takes its place by its own
// number: members 1 to 3 are read, later ones are not.
TEST_F(Dispatch, MembersOfALargerGroupAreReadUpToTheThird) {
  // The last two bodies have an empty group size and a member number above the group size (3 of
  // 2). Like members 4 and 5 they are neither decoded nor counted, which leaves a total of 3.
  for (const char* body : {"GPGSV,5,1,18,01,40,083,46,02,17,308,41,03,07,344,39,04,22,228,45",
                           "GPGSV,5,2,18,05,62,025,49,06,11,160,38,07,75,290,44,08,02,301,30",
                           "GPGSV,5,3,18,09,33,045,42,10,54,120,47,11,21,200,36,12,65,010,48",
                           "GPGSV,5,4,18,13,12,260,33,14,48,330,44,15,05,100,28,16,70,180,47",
                           "GPGSV,5,5,18,17,25,040,39,18,44,290,45", "GPGSV,,1,05,15,62,025,49",
                           "GPGSV,2,3,05,15,62,025,49"}) {
    dispatch(sentence(body));
  }
  EXPECT_EQ(kinds(), (std::vector<std::string>{"GSV1", "GSV2", "GSV3"}));
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 3);
}

TEST_F(Dispatch, AChannelSentenceRefreshesTheLists) {
  dispatch(sentence("PKZVZCH,01,F,02,7,03,3,04,0,05,F,06,F,07,1,08,0,09,F,10,F,11,0,12,0"));
  EXPECT_EQ(kinds(), std::vector<std::string>{"ZCH"});
  EXPECT_EQ(listUpdates.size(), 2u);
  EXPECT_EQ(p.rx.NmeaSeenZCH, 1);
  dispatch("$PKZVZCH,01,F\r\n");  // no checksum: not read, the lists are refreshed all the same
  EXPECT_EQ(listUpdates.size(), 4u);
}

// --- recording and replay ---

TEST_F(Dispatch, RecordsTheSentenceWithOneCommaMoreBeforeTheChecksum) {
  skytally::commands::RecordingOpened(p, "test.gps", "");
  dispatch(sentence(kGgaBody));
  EXPECT_EQ(record, "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47\r\n");
}

TEST_F(Dispatch, ASentenceFailingItsCheckIsRecordedAllTheSame) {
  skytally::commands::RecordingOpened(p, "test.gps", "");
  dispatch("$" + kGgaBody + "*48\r\n");
  EXPECT_EQ(record, "$" + kGgaBody + ",*48\r\n");
}

// A sentence keeps its form whichever data type is selected (bare items
// would replay as nothing).
TEST_F(Dispatch, RecordsTheSentenceWhicheverDataTypeIsSelected) {
  // This short RMC is also recorded with just the three fields that arrived, not filled up to
  // twelve.
  useBinary();
  skytally::commands::RecordingOpened(p, "test.gps", "");
  dispatch(sentence("GPRMC,1,A"));
  EXPECT_EQ(record, "$GPRMC,1,A,*3B\r\n");
}

// A recorded sentence replays with the verdict it got live.
struct SentenceRow {
  const char* name;
  const char* text;
};

class RoundTrip : public Dispatch, public ::testing::WithParamInterface<SentenceRow> {};

// Live and replayed fields must be equal, and both checks must pass. That needs the text as it
// arrived, not the fields: for "WX*32" field 12 is only "X", and a line rebuilt from it would XOR
// to 65. The same holds for "XYZ" in the identity sentence, which its field 6 does not show.
TEST_P(RoundTrip, ARecordedSentenceReplaysAndPasses) {
  skytally::commands::RecordingOpened(p, "test.gps", "");
  dispatch(GetParam().text);
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  const Fields live = nmeaDecodes[0].fields;
  skytally::commands::EndRecording(p);
  skytally::commands::ReplayStarted(p);
  // Takes off the CR LF, so the replay gets the bare line.
  const std::string line = record.substr(0, record.size() - 2);
  p.rec.ReplayBuffer = line;
  dispatch(line);
  ASSERT_EQ(nmeaDecodes.size(), 2u) << line;
  EXPECT_EQ(nmeaDecodes[1].fields, live);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Sentences, RoundTrip,
    ::testing::Values(
        SentenceRow{"Gga", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n"},
        SentenceRow{"Rmc", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"},
        SentenceRow{"RmcWithModeField", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,A*07\r\n"},
        SentenceRow{"RmcLongLastField", "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,WX*32\r\n"},
        SentenceRow{"ShortGsv", "$GPGSV,2,2,05,15,62,025,49*46\r\n"},
        SentenceRow{"Rid", "$PKZVRID,,02.30,06/19/00,,XYZ*1E\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dispatch, ALineRecordedByEarlierVersionsReplaysAndPasses) {
  skytally::commands::ReplayStarted(p);
  const std::string line = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47";
  p.rec.ReplayBuffer = line;
  dispatch(line);
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  // The extra comma before the "*" must not count as a further field, or the checksum would move
  // from 16 to 17; nor may it enter the XOR.
  EXPECT_EQ(nmeaDecodes[0].fields[15], "");
  EXPECT_EQ(nmeaDecodes[0].fields[16], "47");
}

TEST_F(Dispatch, AReplayWithBinaryDataSelectedTakesFourCharacterItems) {
  useBinary();
  skytally::commands::ReplayStarted(p);
  // Bare items as a recording made with BINARY selected holds them, four characters each.
  // The checksum item is the two characters the line ends with: the XOR of the
  // items joined by commas ("GPGG,1234,...,AAAA").
  p.rec.ReplayBuffer = "GPGG" "1234" "5678" "ABCD" "0000" "1111" "2222" "3333" "4444" "5555" "6666" "7777" "8888"
                       "9999" "AAAA" "1B";
  // The dispatched text only selects the kind; the values come from the replay buffer, 15 items of
  // four characters and then the checksum. Items of one repeated digit and the 14 commas cancel
  // out in the XOR, leaving 17 ^ 04 ^ 0C ^ 04 = 1B. The address is cut to "GPGG" by the item
  // width, and the buffer is used up.
  dispatch("$GPGGA,replayed*00");
  ASSERT_EQ(nmeaDecodes.size(), 1u);
  EXPECT_EQ(nmeaDecodes[0].fields[1], "GPGG");
  EXPECT_EQ(nmeaDecodes[0].fields[15], "AAAA");
  EXPECT_TRUE(p.rec.ReplayBuffer.empty());
}

// --- what NMEA input cannot show ---

TEST_F(Dispatch, ValuesOnlyBinaryMessagesCarryShowNotAvailable) {
  auto& err = p.errors();
  // Enabled first, so that finding it disabled afterwards is the work of the dispatch.
  err.ErrEHPE_Entry.setEnabled(true);
  dispatch(sentence(kGgaBody));
  EXPECT_EQ(p.nav().NavWeek.caption(), "GPS Week: n/a");
  EXPECT_EQ(err.ErrEHPE_Disp.caption(), "EHPE (Expected Horizontal Position Error): n/a");
  EXPECT_EQ(err.ErrEVPE_Disp.caption(), "EVPE (Expected Vertical Position Error): n/a");
  EXPECT_EQ(err.ErrETE_Disp.caption(), "ETE (Expected Time Error): n/a");
  EXPECT_EQ(err.ErrCB_Disp.caption(), "CB (Clock Bias): n/a");
  EXPECT_EQ(err.ErrCD_Disp.caption(), "CD (Clock Drift): n/a");
  for (auto* entry : {&err.ErrEHPE_Entry, &err.ErrEVPE_Entry}) {
    EXPECT_FALSE(entry->enabled());
    EXPECT_EQ(entry->backColor(), forms::color::kGrey);
  }
}

TEST_F(Dispatch, WithBinaryDataSelectedTheDisplaysAreLeftAlone) {
  // The choice of data type decides this, not the kind of sentence: the same GGA that puts "n/a"
  // in the displays above leaves them untouched here.
  useBinary();
  p.nav().NavWeek.setCaption("GPS Week: 1234");
  dispatch(sentence(kGgaBody));
  EXPECT_EQ(p.nav().NavWeek.caption(), "GPS Week: 1234");
  EXPECT_TRUE(p.errors().ErrEHPE_Entry.enabled());
}

}  // namespace
