// The display reset: every display idle, the file indications only when
// neither recording nor replaying, the counters always.
#include <gtest/gtest.h>

#include <string>

#include "commands/run_choice.h"
#include "prodtest/forms.h"
#include "tests/ui/ui_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/reset_displays.h"
#include "ui/views.h"

namespace {

using skytally::ui::NavigationFm;

// Any colour other than the button face would do here: a label that still shows it after the reset
// was not recoloured.
constexpr forms::Color kFlagged = forms::color::kGreen;

// Each test calls fill() itself, so a test that needs the program as start() leaves it can skip
// it.
class Reset : public uitest::UiTest {
 protected:
  void SetUp() override { start(); }

  // Live values everywhere the reset reaches.
  void fill() {
    NavigationFm& nav = p.nav();
    nav.NavLat.setCaption("Latitude:  33d 30m 0s N");
    nav.NavDRSpeed.setCaption("DR Speed:  12");
    nav.NavRxData.setText("$GPGGA,...");
    nav.LogFileName.setText("/data/run.gps");
    nav.LogFileNameStatus.setCaption("LOGGING");
    nav.NavReplayControl.setVisible(true);
    // Only the middle of the three items is checked here; the idle test then looks at indexes 0 to
    // 2, so a check that merely moved would show too.
    nav.MnuOptionsType[1].setChecked(true);
    p.options().NavPktStats.setCaption("Bad Data Pkts: 1/3 = 33.33%");
    p.options().NavHdrPktStats.setCaption("Bad Hdr Pkts: 0/3 = 0.00%");
    p.satellites().Satellite_List.addItem("12\t45\t270\t\t44");
    p.satellites().SatGDOP.setCaption("GDOP (Dillution of Precision): 1.5");
    p.satellites().SatMaskAngDisp.setCaption("Mask Angle: 5");
    p.channels().Channel_List.addItem("12\tY\tY\tY\t\tY\t       44");
    p.channels().Channel_List_Lbl.setCaption("MODE    FLAGS    USING FOR    C/No");
    p.errors().ErrTemp_Disp.setCaption("Temperature: 25");
    p.errors().ErrEHPE_Disp.setCaption("EHPE: 3");
    // This reaches into the test window, so a test that needs that window unopened must not call
    // fill().
    skytally::prodtest::Test& t = p.testForm();
    // Two of these labels, TstDate and TstTTFF, lose the colour in a reset and the other two keep
    // it, so both outcomes are covered.
    for (forms::Label* l : {&t.TstDate, &t.TstEHPE, &t.TstTTFF, &t.TstNavMode}) {
      l->setCaption("value");
      l->setBackColor(kFlagged);
    }
    t.TstTimeLog.setCaption("Test Time = 42 sec");
    t.TstProgress.setValue(60);
    t.TstSatList.addItem("12 44");
    p.test.TestReport[0] = "PASS";
    p.test.TestReport[20] = "x";
    p.stats.GoodDataPkts = 7;
    // The order is bad, total, ratio: 1 bad of 3 gives 33.3 percent, and 2 of 4 below gives 50.
    p.stats.DataPktStats = {1, 3, 33.3};
    p.stats.HdrPktStats = {2, 4, 50.0};
  }
};

TEST_F(Reset, EveryDisplayGoesIdleAndTheCountersToZero) {
  fill();
  skytally::ui::ResetDisplays(p);
  NavigationFm& nav = p.nav();
  EXPECT_EQ(nav.NavLat.caption(), "Latitude:  * * * *");
  EXPECT_EQ(nav.NavDRSpeed.caption(), "DR Speed:  * * * *");
  EXPECT_EQ(nav.NavTotSatUsed.caption(), "Total Satellites Used in Solution:  * * * *");
  EXPECT_EQ(nav.NavRxData.text(), "");
  EXPECT_EQ(p.options().NavPktStats.caption(), "Bad Data Pkts:  * * * *");
  EXPECT_EQ(p.options().NavHdrPktStats.caption(), "Bad Hdr Pkts:  * * * *");
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), 0);
  // One blank after the colon here, unlike the window's design.
  EXPECT_EQ(p.satellites().SatGDOP.caption(), "GDOP (Dillution of Precision): * * * *");
  EXPECT_EQ(p.satellites().SatMaskAngDisp.caption(), "Mask Angle: * * * *");
  EXPECT_EQ(p.channels().Channel_List.listCount(), 0);
  // The heading reads just as fill() set it: the reset empties the list under it but the column
  // titles stay.
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(), "MODE    FLAGS    USING FOR    C/No");
  EXPECT_EQ(p.errors().ErrTemp_Disp.caption(), "Temperature:  * * * *");
  EXPECT_EQ(p.errors().ErrEHPE_Disp.caption(), "EHPE (Expected Horizontal Position Error):  * * * *");

  skytally::prodtest::Test& t = p.testForm();
  EXPECT_EQ(t.TstDate.caption(), "- - -");
  EXPECT_EQ(t.TstNavMode.caption(), "- - -");
  // Only the labels whose colour flags a result get the button face back.
  EXPECT_EQ(t.TstDate.backColor(), forms::color::kButtonFace);
  EXPECT_EQ(t.TstTTFF.backColor(), forms::color::kButtonFace);
  EXPECT_EQ(t.TstEHPE.backColor(), kFlagged);
  EXPECT_EQ(t.TstNavMode.backColor(), kFlagged);
  EXPECT_EQ(t.TstTimeLog.caption(), "Test Time = 000 sec");
  EXPECT_EQ(t.TstProgress.value(), 0);
  EXPECT_EQ(t.TstSatList.listCount(), 0);
  // The whole report is checked, not just entries 0 and 20 that fill() wrote.
  for (const std::string& v : p.test.TestReport) EXPECT_EQ(v, "");

  // fill() wrote the file name and status straight into the controls, without RecordingOpened or
  // ReplayChosen, so no file counts as in use and the indications are cleared.
  EXPECT_EQ(nav.LogFileName.text(), "");
  EXPECT_EQ(nav.LogFileNameStatus.caption(), "");
  EXPECT_FALSE(nav.NavReplayControl.visible());
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(nav.MnuOptionsType[i].checked()) << i;
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadRatio, 0.0);
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.HdrPktStats.BadRatio, 0.0);
}

// A replay that is chosen but not yet started counts as a file in use, just like one that plays.
enum class FileUse { Recording, ReplayChosen, Replaying };

struct FileState {
  const char* name;
  FileUse use;
  // The caption expected after the reset, which is the one the command left.
  const char* status;
};

// Reset already brings in the gtest fixture base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ResetWhileFileInUse : public Reset, public ::testing::WithParamInterface<FileState> {};

TEST_P(ResetWhileFileInUse, KeepsTheFileIndicationsButZeroesTheCounters) {
  // This has to come before the commands: it writes LOGGING as the status, which would otherwise
  // overwrite the Click FILE-RUN or Click PLAY caption they set.
  fill();
  switch (GetParam().use) {
    case FileUse::Recording: skytally::commands::RecordingOpened(p, "/data/run.gps", ""); break;
    case FileUse::ReplayChosen: skytally::commands::ReplayChosen(p, "/data/run.gps"); break;
    case FileUse::Replaying:
      skytally::commands::ReplayChosen(p, "/data/run.gps");
      // Starting comes after choosing, and moves the status on from Click FILE-RUN to Click PLAY.
      skytally::commands::ReplayStarted(p);
      break;
  }
  skytally::ui::ResetDisplays(p);
  NavigationFm& nav = p.nav();
  EXPECT_EQ(nav.LogFileName.text(), "/data/run.gps");
  EXPECT_EQ(nav.LogFileNameStatus.caption(), GetParam().status);
  EXPECT_TRUE(nav.NavReplayControl.visible());
  EXPECT_TRUE(nav.MnuOptionsType[1].checked());
  // A file in use protects only the file indications; the displays and counters are reset as
  // usual.
  EXPECT_EQ(nav.NavLat.caption(), "Latitude:  * * * *");
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 0);
}

// The last argument names each case after its name field, which must therefore be unique and made
// of letters and digits. The blank at the end of the Click PLAY caption is part of the compared
// text.
INSTANTIATE_TEST_SUITE_P(Table, ResetWhileFileInUse,
                         ::testing::Values(FileState{"Recording", FileUse::Recording, "LOGGING"},
                                           FileState{"ReplayChosen", FileUse::ReplayChosen, "Click FILE-RUN"},
                                           FileState{"Replaying", FileUse::Replaying, "Click PLAY "}),
                         [](const auto& info) { return std::string(info.param.name); });

// Creating the test window would run its set-up, which touches the bench.
TEST_F(Reset, LeavesATestWindowThatIsNotOpenUncreated) {
  // With the window already loaded, the same check after the reset would prove nothing, so the
  // test stops here.
  ASSERT_FALSE(p.forms.isLoaded("Test"));
  // The report lives in the program's state, not in the window, so it is emptied even when there
  // is no window to clear.
  p.test.TestReport[3] = "PASS";
  skytally::ui::ResetDisplays(p);
  EXPECT_FALSE(p.forms.isLoaded("Test"));
  EXPECT_EQ(p.test.TestReport[3], "");
  EXPECT_EQ(p.nav().NavLat.caption(), "Latitude:  * * * *");
}

TEST_F(Reset, IsTheProgramsDisplayResetHook) {
  p.stats.GoodDataPkts = 3;
  // An unset hook ends the test here instead of being called on the next line.
  ASSERT_TRUE(p.hooks.ResetDisplays);
  p.hooks.ResetDisplays();
  // The count going from 3 to 0 shows that the hook leads to a real reset.
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
}

}  // namespace
