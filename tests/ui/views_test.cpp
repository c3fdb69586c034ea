// The satellite, channel and error windows: their two commands with range
// boxes, and hiding versus closing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/gps_form.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using skytally::ui::ErrorFm;
using skytally::ui::SatelliteFm;

// Fixture for tests that press the two command buttons on a running program. Each click is judged
// by what reached the port, what the settings file then holds and which box was shown, so a test
// checks that a refusal left neither output nor a stored value behind.
class Views : public uitest::UiTest {
 protected:
  // Running on RS232 in binary mode.
  void SetUp() override {
    // The settings have to be in the file before start() brings the program up. RunFlag and the
    // open port come next, because both commands are refused while the flag is clear.
    writeIni("[SERIAL]\r\nMODE=RS232\r\n[DATA]\r\nTYPE=BINARY\r\n");
    start();
    p.gps().RunFlag.setChecked(true);
    ASSERT_TRUE(p.gps().Comm1.setPortOpen(true).isOk());
  }

  // Set Thresholds with these entries, refused with the box of the entry
  // that now has the focus.
  void refusedThresholds(const char* ehpe, const char* evpe, bool ehpeRefused) {
    ErrorFm& err = p.errors();
    err.ErrEHPE_Entry.setText(ehpe);
    err.ErrEVPE_Entry.setText(evpe);
    // The box is announced before the click, since the click itself raises it. Just one box is
    // announced per call, so a click that complained about both entries would not match.
    prompts().expect(ehpeRefused ? "EHPE value must be between 0-1000 Meters!"
                                 : "EVPE value must be between 0-1000 Meters!",
                     "Data Entry Error");
    err.ErrThresholdCmd.click();
    // Compares addresses of controls: the focus must sit on the very entry that was refused, ready
    // for retyping.
    EXPECT_EQ(err.focused(), ehpeRefused ? &err.ErrEHPE_Entry : &err.ErrEVPE_Entry);
  }
};

// --- mask angle (message 1212) ---

struct MaskCase {
  const char* name;
  const char* entry;
  // The angle in milliradians as a 16-bit two's complement word, seventh in the message counting
  // from one.
  std::uint16_t word7;
  // The negated 16-bit sum of the data words. The other data word is zero, so this is simply the
  // negative of word7: 0x0623 gives 0xF9DD.
  std::uint16_t checksum;
};

class MaskAngle : public Views, public ::testing::WithParamInterface<MaskCase> {};

TEST_P(MaskAngle, SendsTheAngleInMilliradiansAndKeepsTheEntryAsTyped) {
  const MaskCase& c = GetParam();
  SatelliteFm& sat = p.satellites();
  // Puts a reading on display first, so that the starred caption expected below can only come from
  // the click.
  sat.SatMaskAngDisp.setCaption("Mask Angle: 5 deg");
  sat.SatMaskAngEntry.setText(c.entry);
  sat.SatMaskAngSet.click();
  // 0x04BC is 1212 and 0x0002 counts the data words, here 0x0000 and word7. The fifth word makes
  // the header sum to zero: 0x81FF + 0x04BC + 0x0002 + 0x0700 is 0x8DBD, and 0x10000 - 0x8DBD is
  // 0x7243.
  const std::vector<std::uint16_t> expected{0x81FF, 0x04BC, 0x0002, 0x0700, 0x7243, 0x0000, c.word7, c.checksum};
  EXPECT_EQ(wordsSent(), expected);
  // The stored value is the text of the entry, not the number read from it, so "+5" keeps its sign
  // and "12." its point.
  EXPECT_EQ(ini("GPS", "SAT_MASK_ANG"), c.entry);
  // The click writes one blank after the colon, whereas the caption as designed has two.
  EXPECT_EQ(sat.SatMaskAngDisp.caption(), "Mask Angle: * * * *");
}

// 90 degrees are 1570.8 milliradians, rounded to 1571 or 0x0623; -90 gives the two's complement
// 0xF9DD. Both ends of the range are accepted, and so are a leading plus and a trailing point:
// "12." is 209.4, sent as 0x00D1.
INSTANTIATE_TEST_SUITE_P(Table, MaskAngle,
                         ::testing::Values(MaskCase{"Minus90", "-90", 0xF9DD, 0x0623},
                                           MaskCase{"Plus90", "90", 0x0623, 0xF9DD},
                                           MaskCase{"Plus5", "+5", 0x0057, 0xFFA9},
                                           MaskCase{"RoundsToZero", "0.0001", 0x0000, 0x0000},
                                           MaskCase{"TrailingPoint", "12.", 0x00D1, 0xFF2F}),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry that is not a number as a whole (the design's hint, a typo) is
// refused as a value out of range is.
struct RefusedEntry {
  const char* name;
  const char* text;
};

class MaskAngleRefused : public Views, public ::testing::WithParamInterface<RefusedEntry> {};

TEST_P(MaskAngleRefused, ShowsTheRangeBoxAndSendsNothing) {
  SatelliteFm& sat = p.satellites();
  sat.SatMaskAngEntry.setText(GetParam().text);
  prompts().expect("Mask Angle must be between +/- 90 Degrees!", "Data Entry Error");
  sat.SatMaskAngSet.click();
  EXPECT_TRUE(port().written().empty());
  // SetUp writes no GPS section, so an empty answer means the refused text was not stored.
  EXPECT_EQ(ini("GPS", "SAT_MASK_ANG"), "");
  EXPECT_EQ(sat.focused(), &sat.SatMaskAngEntry);
}

// "12deg", "12abc" and "1e1" would be in range if reading stopped at the first odd character or
// took an exponent. They pin down that the whole text must be a plain decimal number, while the
// first two cases pin down the limits.
INSTANTIATE_TEST_SUITE_P(Table, MaskAngleRefused,
                         ::testing::Values(RefusedEntry{"AboveTheRange", "90.0001"},
                                           RefusedEntry{"BelowTheRange", "-90.5"},
                                           RefusedEntry{"TheDesignHint", "+/- 90 degrees"}, RefusedEntry{"Empty", ""},
                                           RefusedEntry{"Word", "deg"}, RefusedEntry{"NumberThenUnit", "12deg"},
                                           RefusedEntry{"NumberThenLetters", "12abc"},
                                           RefusedEntry{"TwoPoints", "1.2.3"}, RefusedEntry{"Exponent", "1e1"},
                                           RefusedEntry{"SignAlone", "-"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- thresholds (message 1217) ---

struct ThresholdCase {
  const char* name;
  const char* ehpe;
  const char* evpe;
  // Words 9 to 12 of the message counting from one, hence words[8] to words[11] in the test: EHPE
  // low and high, then EVPE low and high.
  std::uint16_t w9, w10, w11, w12;
};

class Thresholds : public Views, public ::testing::WithParamInterface<ThresholdCase> {};

TEST_P(Thresholds, SendsBothInCentimetresLowWordFirst) {
  const ThresholdCase& c = GetParam();
  ErrorFm& err = p.errors();
  err.ErrEHPE_Entry.setText(c.ehpe);
  err.ErrEVPE_Entry.setText(c.evpe);
  err.ErrThresholdCmd.click();
  const auto words = wordsSent();
  // Has to stop the test when it fails, because the lines below index up to words[12]. The 13
  // words are five of header, seven of data and the checksum.
  ASSERT_EQ(words.size(), 13u);
  const std::vector<std::uint16_t> header(words.begin(), words.begin() + 8);
  // 0x04C1 is 1217 and 0x0007 the number of data words. The three zeros at the end are already
  // data, so the thresholds start at the fourth data word.
  EXPECT_EQ(header, (std::vector<std::uint16_t>{0x81FF, 0x04C1, 0x0007, 0x0700, 0x7239, 0, 0, 0}));
  EXPECT_EQ(words[8], c.w9);
  EXPECT_EQ(words[9], c.w10);
  EXPECT_EQ(words[10], c.w11);
  EXPECT_EQ(words[11], c.w12);
  // Adds the seven data words and the checksum modulo 0x10000, which must come to zero. For half a
  // metre the data sum is 0x0032, so the checksum has to be 0xFFCE. The cast keeps the sum at 16
  // bits in each step.
  std::uint16_t sum = 0;
  for (std::size_t i = 5; i < 13; ++i) sum = static_cast<std::uint16_t>(sum + words[i]);
  EXPECT_EQ(sum, 0) << "data checksum";
  EXPECT_EQ(ini("GPS", "ERR_EHPE"), c.ehpe);
  EXPECT_EQ(ini("GPS", "ERR_EVPE"), c.evpe);
}

// 1000 m are 100000 cm or 0x186A0, which does not fit one word and so goes out as 0x86A0 and then
// 1. 12.345 m are 1234.5 cm and are expected as 1234 (0x04D2), not 1235; "+7" is 700 cm or 0x02BC.
INSTANTIATE_TEST_SUITE_P(Table, Thresholds,
                         ::testing::Values(ThresholdCase{"HalfAMetre", "0.5", "0", 0x0032, 0, 0, 0},
                                           ThresholdCase{"TheMaximum", "1000", "1000", 0x86A0, 1, 0x86A0, 1},
                                           ThresholdCase{"Rounded", "12.345", "+7", 0x04D2, 0, 0x02BC, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The error window's hint starts with a number, but is none: sending 0 m
// thresholds and storing the hint are what the refusal prevents.
class ThresholdRefused : public Views, public ::testing::WithParamInterface<RefusedEntry> {};

TEST_P(ThresholdRefused, InEitherEntryShowsItsBoxAndSendsAndStoresNothing) {
  // The other entry holds a valid 10 both times, so the box can only be about the refused text.
  // The second call overwrites both entries, which leaves no trace of the first.
  refusedThresholds(GetParam().text, "10", true);
  refusedThresholds("10", GetParam().text, false);
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(ini("GPS", "ERR_EHPE"), "");
  EXPECT_EQ(ini("GPS", "ERR_EVPE"), "");
}

// A point without digits is refused here, although a point after digits is accepted for the mask
// angle. "1e2" would be 100 m, well in range, so it is the notation that is refused.
INSTANTIATE_TEST_SUITE_P(Table, ThresholdRefused,
                         ::testing::Values(RefusedEntry{"TheDesignHint", "0-1000 meters"},
                                           RefusedEntry{"NumberThenLetters", "12abc"},
                                           RefusedEntry{"NumberThenUnit", "7m"}, RefusedEntry{"Empty", ""},
                                           RefusedEntry{"Blanks", "  "}, RefusedEntry{"TwoPoints", "1.2.3"},
                                           RefusedEntry{"Exponent", "1e2"}, RefusedEntry{"PointAlone", "."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Views, ABadEhpeIsReportedFirst) {
  // Both entries are out of range, yet only the EHPE box is expected: the check stops at the first
  // bad entry.
  refusedThresholds("1000.01", "-1", true);
  EXPECT_TRUE(port().written().empty());
}

TEST_F(Views, ABadEvpeLeavesTheSettingsFileUnchanged) {
  refusedThresholds("10", "n/a", false);
  EXPECT_TRUE(port().written().empty());
  // EHPE was a valid 10 and still must not be stored. Both entries therefore have to be checked
  // before either is saved or sent; saving each one as it passes would break this.
  EXPECT_EQ(ini("GPS", "ERR_EHPE"), "");
  EXPECT_EQ(ini("GPS", "ERR_EVPE"), "");
}

TEST_F(Views, NeitherButtonWorksWhileStopped) {
  p.gps().RunFlag.setChecked(false);
  // All three entries are valid, so the cleared RunFlag is the only ground for refusing. Each
  // click raises a box of its own, hence two expectations.
  p.satellites().SatMaskAngEntry.setText("10");
  p.errors().ErrEHPE_Entry.setText("10");
  p.errors().ErrEVPE_Entry.setText("10");
  prompts().expect("You Must Select 'File-Run' from the Menu Bar First!", "Skytally - Error");
  prompts().expect("You Must Select 'File-Run' from the Menu Bar First!", "Skytally - Error");
  p.satellites().SatMaskAngSet.click();
  p.errors().ErrThresholdCmd.click();
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(ini("GPS", "SAT_MASK_ANG"), "");
  EXPECT_EQ(ini("GPS", "ERR_EHPE"), "");
}

// --- hiding and closing ---

TEST_F(Views, FileExitHidesAndKeepsTheContents) {
  SatelliteFm& sat = p.satellites();
  sat.show();
  sat.Satellite_List.addItem("12\t45\t270\t\t44");
  sat.mnuFileType[0].click();
  EXPECT_FALSE(p.satellites().visible());
  // The row added before the exit is still there, which shows that the window was hidden and not
  // unloaded.
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), 1);

  p.channels().show();
  p.channels().MnuFleType[0].click();
  EXPECT_FALSE(p.channels().visible());
  p.errors().show();
  p.errors().mnuFileType[0].click();
  EXPECT_FALSE(p.errors().visible());
  // Hidden and unloaded windows both read as not visible; this tells them apart.
  EXPECT_TRUE(p.forms.isLoaded("ErrorFm"));
}

TEST_F(Views, TheCloseBoxDiscardsTheWindowSoItComesBackAsDesigned) {
  SatelliteFm& sat = p.satellites();
  sat.show();
  sat.Satellite_List.addItem("12\t45\t270\t\t44");
  sat.SatGDOP.setCaption("GDOP (Dillution of Precision): 1.2");
  sat.SatMaskAngSet.setEnabled(false);
  EXPECT_TRUE(p.forms.closeBox("SatelliteFm"));
  // Fetches the window anew, because closeBox discarded the one that sat refers to; sat must not
  // be used from here on.
  SatelliteFm& again = p.satellites();
  EXPECT_FALSE(again.visible());
  EXPECT_EQ(again.Satellite_List.listCount(), 0);
  EXPECT_EQ(again.SatGDOP.caption(), "GDOP (Dillution of Precision):  * * * *");
  EXPECT_EQ(again.SatMaskAngDisp.caption(), "Mask Angle:  * * * *");
  EXPECT_EQ(again.SatMaskAngEntry.text(), "+/- 90 degrees");
  // Properties changed at run time, such as a disabled button, go back to the design along with
  // the texts and the list.
  EXPECT_TRUE(again.SatMaskAngSet.enabled());

  p.errors().ErrEHPE_Entry.setEnabled(false);
  p.errors().ErrTemp_Disp.setCaption("Temperature: 25 C");
  EXPECT_TRUE(p.forms.closeBox("ErrorFm"));
  EXPECT_TRUE(p.errors().ErrEHPE_Entry.enabled());
  EXPECT_EQ(p.errors().ErrEHPE_Entry.text(), "0-1000 meters");
  EXPECT_EQ(p.errors().ErrTemp_Disp.caption(), "Temperature:  * * * *");

  p.channels().Channel_List_Lbl.setCaption("MODE    FLAGS    USING FOR    C/No");
  EXPECT_TRUE(p.forms.closeBox("ChannelFm"));
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(),
            "DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No");
}

// The channel heading stands a word over each list column, the standard one
// and the timing receiver's; any other heading shows as the one label it is.
TEST(ViewsDesign, TheChannelHeadingStandsOverTheListColumns) {
  testsupport::ProgramParts parts;
  skytally::ui::ChannelFm& ch = parts.program->channels();
  const std::vector<std::pair<std::string, int>> expected{
      {"DGPS", 1380}, {"In-Track", 2580}, {"Ephemeris-Avail", 3780}, {"Used-in-Nav", 6180}, {"C/No", 7770}};
  std::vector<std::pair<std::string, int>> heads;
  // Collects each head's word and left edge, so that one comparison covers wording, order and
  // position together.
  for (const auto& [i, head] : ch.ColumnHead) {
    EXPECT_TRUE(head->visible()) << i;
    heads.emplace_back(head->caption(), head->geometry().left);
  }
  EXPECT_EQ(heads, expected);
  // The label keeps the caption but is hidden while the heads stand in for it; otherwise the
  // heading would show twice.
  EXPECT_FALSE(ch.Channel_List_Lbl.visible());

  // The timing receiver's heading, as Run and as the switch to "@@" write it:
  // mode, flags (two columns), what the channel is used for, then the C/No
  // after four blanks.
  for (const char* keldor : {"MODE    FLAGS    USING FOR    C/No",
                             "MODE      FLAGS                     USING FOR             C/No"}) {
    // Both spellings differ only in their runs of blanks and must give the same heads, so the
    // layout cannot depend on the exact spacing.
    ch.Channel_List_Lbl.setCaption(keldor);
    EXPECT_FALSE(ch.Channel_List_Lbl.visible()) << keldor;
    heads.clear();
    for (const auto& [i, head] : ch.ColumnHead) {
      // This heading needs four heads where the standard one shows five, so a head left over from
      // before must be hidden and is skipped here.
      if (head->visible()) heads.emplace_back(head->caption(), head->geometry().left);
    }
    // FLAGS covers two list columns, so USING FOR starts at 4980 instead of 3780, and C/No moves
    // from 7770 to 6405.
    EXPECT_EQ(heads, (std::vector<std::pair<std::string, int>>{
                         {"MODE", 1380}, {"FLAGS", 2580}, {"USING FOR", 4980}, {"C/No", 6405}}))
        << keldor;
  }

  // Any other heading shows as the one label it is.
  ch.Channel_List_Lbl.setCaption("PRN  STATE");
  EXPECT_TRUE(ch.Channel_List_Lbl.visible());
  for (const auto& [i, head] : ch.ColumnHead) EXPECT_FALSE(head->visible()) << i;
  // Going back to the standard caption must bring the heads back, so the choice between label and
  // heads is made anew whenever the caption changes.
  ch.Channel_List_Lbl.setCaption("DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No");
  EXPECT_FALSE(ch.Channel_List_Lbl.visible());
  EXPECT_TRUE(ch.ColumnHead[4].visible());
}

// Pins the wording of the design, including the accelerator mark in "E&xit" and the double blanks
// before the stars.
TEST(ViewsDesign, CaptionsAndTextsAsDesigned) {
  testsupport::ProgramParts parts;
  skytally::Program& p = *parts.program;
  EXPECT_EQ(p.satellites().caption(), "Skytally - Satellite List");
  EXPECT_EQ(p.satellites().Label5.caption(), "Mask Angle (+/-90 deg): ");
  EXPECT_EQ(p.channels().caption(), "Skytally - Channel Status");
  EXPECT_EQ(p.channels().mnuFile.children().at(0)->caption(), "E&xit");
  EXPECT_EQ(p.errors().caption(), "Skytally - Error Terms");
  EXPECT_EQ(p.errors().Label7.caption(), "EHPE - threshold for navigation determination (0-1000m):");
  EXPECT_EQ(p.errors().ErrEVPE_Disp.caption(), "EVPE (Expected Vertical Position Error):  * * * *");
  EXPECT_EQ(p.errors().ErrThresholdCmd.caption(), "Set Thresholds");
}

}  // namespace
