// The Messages menu (one command per item, refused while stopped), the
// Options menu (options dialog, recording, replay file, the check mark) and
// the View menu (the windows that fill with data).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "prodtest/forms.h"
#include "tests/ui/live_fixture.h"
#include "ui/command_menus.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/views.h"

namespace {

using livetest::LiveTest;
using skytally::Program;
using skytally::ui::NavigationFm;
using uitest::checkedOf;
using Words = std::vector<std::uint16_t>;

constexpr const char* kNotRunning = "Unable to execute - You must be in RUN Mode!";
// Compared as a whole caption, so the blanks between the columns count too.
constexpr const char* kKeldorHeader = "MODE      FLAGS                     USING FOR             C/No";

// The flag picks the standard or the Keldor build of the program in the base fixture. Items are
// chosen by their index in the menu's control array, the same index the tables below use.
class MessagesMenu : public LiveTest {
 protected:
  explicit MessagesMenu(bool keldor = false) : LiveTest(keldor) {}

  void choose(int item) { p.nav().mnuMessageType[item].click(); }
};

// --- refused while stopped, whatever the item ---

class MessagesStopped : public MessagesMenu, public ::testing::WithParamInterface<int> {};

// With the port open, a message sent by mistake would reach it and show in written(). The refusal
// therefore has to come from the missing run, not from a closed port.
TEST_P(MessagesStopped, EveryItemRefusesWithTheSameBoxAndSendsNothing) {
  startWith("BINARY", "RS232");
  (void)p.gps().Comm1.setPortOpen(true);  // a port open but no run
  prompts().expect(kNotRunning, "ERROR");
  choose(GetParam());
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].buttons, platform::MsgButtons::Ok);
  EXPECT_TRUE(port().written().empty());
}

// The end of Range is left out, so this runs items 0 to 14. Items 12 to 14, which send nothing in
// the standard build, give the refusal box as well.
INSTANTIATE_TEST_SUITE_P(Items, MessagesStopped, ::testing::Range(0, 15),
                         [](const auto& info) { return "Item" + std::to_string(info.param); });

// --- each item's message, byte for byte ---

struct MessageCase {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores and
  // must differ from row to row.
  const char* name;
  int item;
  Words words;
};

// Runs in the standard build, since the fixture's flag is left at its default.
class MessagesSent : public MessagesMenu, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(MessagesSent, TheItemsMessageGoesOut) {
  startRunning();
  choose(GetParam().item);
  EXPECT_EQ(wordsSent(), GetParam().words);
  EXPECT_TRUE(prompts().log().empty());
}

// A message starts with five header words: 0x81FF, the id, the number of data words, flags and a
// checksum that brings the header's sum to zero in 16 bits. For item 0, 0x81FF + 0x044E + 0x0003 +
// 0x6700 + 0x12B0 = 0x10000. Data words and their own checksum follow only if the count is not
// zero: the restart's 0x0000 + 0x8005 + 0x7FFB is again 0x10000, while a query ends after its
// header.
INSTANTIATE_TEST_SUITE_P(
    Items, MessagesSent,
    ::testing::Values(
        MessageCase{"Enable1102", 0, {0x81FF, 0x044E, 0x0003, 0x6700, 0x12B0, 0x0000, 0x0001, 0x0000, 0xFFFF}},
        MessageCase{"Enable1003", 1, {0x81FF, 0x03EB, 0x0003, 0x6700, 0x1313, 0x0000, 0x0001, 0x0000, 0xFFFF}},
        MessageCase{"Enable1012", 2, {0x81FF, 0x03F4, 0x0003, 0x6700, 0x130A, 0x0000, 0x0001, 0x0000, 0xFFFF}},
        MessageCase{"Enable1136", 3, {0x81FF, 0x0470, 0x0003, 0x6700, 0x128E, 0x0000, 0x0001, 0x0000, 0xFFFF}},
        MessageCase{"BuiltInTest", 4, {0x81FF, 0x0514, 0x0002, 0x0700, 0x71EB, 0x0000, 0x0000, 0x0000}},
        MessageCase{"Restart", 5, {0x81FF, 0x0517, 0x0002, 0x0700, 0x71E8, 0x0000, 0x8005, 0x7FFB}},
        MessageCase{"FactoryTest", 6, {0x81FF, 0x0518, 0x0001, 0x0700, 0x71E8, 0x5A5B, 0xA5A5}},
        MessageCase{"Get1000", 7, {0x81FF, 0x03E8, 0x0000, 0x6F00, 0x0B19}},
        MessageCase{"Get1011", 8, {0x81FF, 0x03F3, 0x0000, 0x6F00, 0x0B0E}},
        MessageCase{"Get1002", 9, {0x81FF, 0x03EA, 0x0000, 0x6F00, 0x0B17}},
        MessageCase{"Get1102", 10, {0x81FF, 0x044E, 0x0000, 0x0F00, 0x6AB3}},
        MessageCase{"Get1136", 11, {0x81FF, 0x0470, 0x0000, 0x0F00, 0x6A91}},
        // Hidden in the standard build: nothing.
        MessageCase{"KeldorSwitchHidden", 12, {}}, MessageCase{"Get1138Hidden", 13, {}},
        MessageCase{"SerialNumberHidden", 14, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The three displays are filled with values first, because a window that was idle from the start
// would pass without any reset. Label, list and error term sit in three different windows, so the
// reset has to reach beyond the main one.
TEST_F(MessagesMenu, RestartThenEveryDisplayReadsIdle) {
  startRunning();
  p.nav().NavLat.setCaption("Latitude:  33.5 N");
  p.satellites().Satellite_List.addItem("5\t45\t120\t\t44");
  p.errors().ErrEHPE_Disp.setCaption("EHPE (Expected Horizontal Position Error):  12.5");
  choose(5);
  EXPECT_EQ(p.nav().NavLat.caption(), "Latitude:  * * * *");
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), 0);
  EXPECT_EQ(p.errors().ErrEHPE_Disp.caption(), "EHPE (Expected Horizontal Position Error):  * * * *");
  // The test window was never opened: the restart neither creates it nor
  // runs its set-up, which switches the fixture's relays.
  EXPECT_FALSE(p.forms.isLoaded("Test"));
  // 1303 is 0x0517, the id in the restart row above; clearing the displays sends nothing of its
  // own.
  EXPECT_EQ(idsSent(), std::vector<int>{1303});
}

// GPSDataType[1] selects binary and GPSDataType[0] NMEA. The switch is made during the run, so the
// menu has to follow each click and not only the mode the run began with.
TEST_F(MessagesMenu, TheMenuIsGreyedInNmeaAndAfterASwitchToNmea) {
  startWith("NMEA", "RS232");
  clickRun();
  EXPECT_FALSE(p.nav().mnuMessage.enabled());
  p.options().GPSDataType[1].click();
  EXPECT_TRUE(p.nav().mnuMessage.enabled());
  p.options().GPSDataType[0].click();
  EXPECT_FALSE(p.nav().mnuMessage.enabled());
}

// --- the Keldor build's items ---

class KeldorMessages : public MessagesMenu {
 protected:
  KeldorMessages() : MessagesMenu(true) {}
  void SetUp() override {
    // The hook stands in for the sender of "@@" messages, so these do not appear among the port's
    // words. Time and pointer are noted inside the call because both have moved on by the time the
    // click returns.
    p.hooks.SendKeldorMsg = [this](std::string_view framed) {
      keldorSent.emplace_back(framed);
      keldorSentAt = loop().elapsed();
      pointerAtSend = p.nav().mousePointer();
    };
  }
  // Running in binary, as after a switch back from the "@@" protocol.
  void startRunningBinary() {
    // The starting state is set by hand: the Messages menu and its three Keldor items are enabled
    // and the switched flag is 1. The switch test then checks that all of these are undone, which
    // would prove nothing if they began cleared.
    startRunning();
    p.nav().mnuMessage.setEnabled(true);
    for (int i = 12; i <= 14; ++i) p.nav().mnuMessageType[i].setEnabled(true);
    p.rx.KeldorSwitchedToBinary = 1;
  }

  std::vector<std::string> keldorSent;
  std::uint64_t keldorSentAt = 0;
  forms::MousePointer pointerAtSend = forms::MousePointer::Default;
};

// Item 12 sends the same restart message as item 5, then turns the menus over to the "@@" protocol
// and waits before it asks for positions. The checksum in that request is the exclusive or of its
// characters: 'E' (0x45) with 'a' (0x61) gives 0x24, and '0' with '1' adds 0x01, so "25" follows
// "Ea01".
TEST_F(KeldorMessages, TheSwitchRestartsSetsUpTheKeldorMenusAndAsksForPositionsAfterFiveSeconds) {
  startRunningBinary();
  p.nav().NavLat.setCaption("Latitude:  33.5 N");
  const std::uint64_t clicked = loop().elapsed();
  choose(12);

  // Only the restart is on the port, since the position request went to the hook.
  EXPECT_EQ(wordsSent(), (Words{0x81FF, 0x0517, 0x0002, 0x0700, 0x71E8, 0x0000, 0x8005, 0x7FFB}));
  EXPECT_EQ(p.nav().NavLat.caption(), "Latitude:  * * * *");
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 0);
  NavigationFm& nav = p.nav();
  // The Messages menu and the entry controls checked here go grey together, and the Keldor menu
  // takes over. A control left enabled would offer a binary command to a receiver that has been
  // switched away from binary.
  EXPECT_FALSE(nav.mnuMessage.enabled());
  for (int i = 12; i <= 14; ++i) EXPECT_FALSE(nav.mnuMessageType[i].enabled()) << i;
  EXPECT_TRUE(nav.mnuKeldor.enabled());
  EXPECT_FALSE(nav.NavInitPosCmd.enabled());
  EXPECT_FALSE(nav.NavUTCCmd.enabled());
  EXPECT_FALSE(p.satellites().SatMaskAngSet.enabled());
  EXPECT_FALSE(p.errors().ErrThresholdCmd.enabled());
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(), kKeldorHeader);

  // "Ea01" with its checksum, after the receiver's five seconds, under the hourglass.
  EXPECT_EQ(keldorSent, std::vector<std::string>{"@@Ea0125\r\n"});
  // A lower bound, in milliseconds: handling the events may take longer than the wait, but the
  // request must not go out sooner.
  EXPECT_GE(keldorSentAt - clicked, 5000u);
  EXPECT_EQ(pointerAtSend, forms::MousePointer::Hourglass);
  EXPECT_EQ(nav.mousePointer(), forms::MousePointer::Default);
}

// 0x0472 is 1138. The data count is zero, so the message is the five header words alone, and
// 0x6A8F brings their sum to 0x10000.
TEST_F(KeldorMessages, Get1138IsAQuery) {
  startRunningBinary();
  choose(13);
  EXPECT_EQ(wordsSent(), (Words{0x81FF, 0x0472, 0x0000, 0x0F00, 0x6A8F}));
}

TEST_F(KeldorMessages, TheSerialNumberPromptsRunUnderTheHourglass) {
  startRunningBinary();
  forms::MousePointer during = forms::MousePointer::Default;
  // The pointer is sampled while the input box is open, as it is back to normal once the command
  // ends. The answer nullopt stands for a cancelled box, so no message follows.
  prompts().whileOpen([&] { during = p.nav().mousePointer(); }).answerInput(std::nullopt);
  choose(14);
  EXPECT_EQ(during, forms::MousePointer::Hourglass);
  EXPECT_EQ(p.nav().mousePointer(), forms::MousePointer::Default);
  EXPECT_TRUE(port().written().empty());
}

// --- Options ---

class OptionsMenu : public LiveTest {
 protected:
  // The two dialog hooks count their calls and report an outcome. They read cancelDialog when the
  // menu item is chosen, so a test may set it after this set-up has run. A replay file is handed
  // over only if the dialog was not cancelled; the cancelled outcome is noted either way.
  void SetUp() override {
    startWith("BINARY", "RS232");
    // The dialogs' outcomes as the real ones leave them.
    p.hooks.RecordLiveData = [this] {
      ++recordCalls;
      skytally::commands::NoteFileDialog(p, cancelDialog);
    };
    p.hooks.OpenReplayFile = [this] {
      ++replayCalls;
      skytally::commands::NoteFileDialog(p, cancelDialog);
      if (!cancelDialog) skytally::commands::ReplayChosen(p, "chosen.gps");
    };
  }
  void choose(int item) { p.nav().MnuOptionsType[item].click(); }
  // The indices of the checked items, so one number in the list means that exactly one of the
  // three has the mark.
  std::vector<int> checks() { return checkedOf(p.nav().MnuOptionsType, {0, 1, 2}); }

  // Every entry the replay refills, filled.
  void fillEntries() {
    // Six date labels get "7" and eight entry boxes "12". The two texts differ so that a failed
    // comparison shows which group was touched.
    NavigationFm& nav = p.nav();
    for (forms::Label* l :
         {&nav.NavUTCOffset, &nav.NavUTCMin, &nav.NavUTCHr, &nav.NavUTCDay, &nav.NavUTCMonth, &nav.NavUTCYear}) {
      l->setCaption("7");
    }
    for (forms::TextBox* t : entryBoxes()) t->setText("12");
  }
  // The order matters: entryTexts() reads the boxes in this order, after the labels.
  std::vector<forms::TextBox*> entryBoxes() {
    NavigationFm& nav = p.nav();
    return {&nav.NavInitPosLAT,  &nav.NavInitPosLON,          &nav.NavInitPosALT,
            &nav.NavInitVelSpd,  &nav.NavInitVelDir,          &p.satellites().SatMaskAngEntry,
            &p.errors().ErrEHPE_Entry, &p.errors().ErrEVPE_Entry};
  }
  // Fourteen texts, the six labels first and then the eight boxes. The tests compare the whole
  // list, so one entry cleared or kept by mistake is enough to fail.
  std::vector<std::string> entryTexts() {
    NavigationFm& nav = p.nav();
    std::vector<std::string> v;
    for (forms::Label* l :
         {&nav.NavUTCOffset, &nav.NavUTCMin, &nav.NavUTCHr, &nav.NavUTCDay, &nav.NavUTCMonth, &nav.NavUTCYear}) {
      v.push_back(l->caption());
    }
    for (forms::TextBox* t : entryBoxes()) v.push_back(t->text());
    return v;
  }

  int recordCalls = 0;
  int replayCalls = 0;
  bool cancelDialog = false;
};

// ReplayMode is 1 once a file is chosen and 2 while it plays. Opening the options dialog must
// leave the 1 in place, or the chosen file would be forgotten. The six flags are set to 1
// beforehand so that the clearing can be seen.
TEST_F(OptionsMenu, TheDialogShowsModelessAndClearsTheSuppressFlagsAndKeepsTheChosenReplay) {
  skytally::commands::ReplayChosen(p, "chosen.gps");
  for (std::int16_t* flag : {&p.rx.SuppressMsg1000, &p.rx.SuppressMsg1002, &p.rx.SuppressMsg1003,
                             &p.rx.SuppressMsg1012, &p.rx.SuppressMsg1102, &p.rx.SuppressMsg1108}) {
    *flag = 1;
  }
  choose(0);
  EXPECT_TRUE(p.options().visible());
  EXPECT_EQ(checks(), std::vector<int>{0});
  // A look at the options is no choice of a file: File > Run still plays it.
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "Click FILE-RUN");
  for (std::int16_t flag : {p.rx.SuppressMsg1000, p.rx.SuppressMsg1002, p.rx.SuppressMsg1003, p.rx.SuppressMsg1012,
                            p.rx.SuppressMsg1102, p.rx.SuppressMsg1108}) {
    EXPECT_EQ(flag, 0);
  }
}

// The replay buttons are made visible first, so the check sees them being hidden. The cancelled
// outcome must be back to 0 afterwards: it belongs to this dialog alone, and left at 1 it could be
// taken for the outcome of the next one.
TEST_F(OptionsMenu, DatalogHidesTheReplayButtonsEvenWhenTheDialogIsCancelled) {
  p.nav().NavReplayControl.setVisible(true);
  cancelDialog = true;
  choose(1);
  EXPECT_EQ(recordCalls, 1);
  EXPECT_FALSE(p.nav().NavReplayControl.visible());
  EXPECT_EQ(checks(), std::vector<int>{1});
  EXPECT_EQ(p.rec.FileDialogCancelled(), 0);
}

// All fourteen entries become empty, labels and boxes alike, and the mode goes to 1, which means
// chosen but not yet playing.
TEST_F(OptionsMenu, AChosenReplayFileEmptiesTheEntriesItWillRefill) {
  fillEntries();
  choose(2);
  EXPECT_EQ(replayCalls, 1);
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(checks(), std::vector<int>{2});
  EXPECT_EQ(entryTexts(), std::vector<std::string>(14, ""));
}

// Cancelling keeps the earlier file, its mode and the entries, but the check mark still moves to
// the replay item: it follows the choice of the menu item and not the dialog's outcome.
TEST_F(OptionsMenu, ACancelledReplayKeepsTheEntriesAndTheEarlierChoice) {
  fillEntries();
  skytally::commands::ReplayChosen(p, "earlier.gps");
  cancelDialog = true;
  choose(2);
  EXPECT_EQ(p.rec.ReplayMode(), 1);
  EXPECT_EQ(p.rec.replayFile(), "earlier.gps");
  EXPECT_EQ(entryTexts(), (std::vector<std::string>{"7", "7", "7", "7", "7", "7", "12", "12", "12", "12", "12",
                                                     "12", "12", "12"}));
  EXPECT_EQ(checks(), std::vector<int>{2});
  EXPECT_EQ(p.rec.FileDialogCancelled(), 0);
}

// The cancelled outcome is left over from another dialog when the menu is used. The replay
// dialog's own outcome has to replace it, or a file just chosen would be treated as cancelled and
// the entries would keep their old texts.
TEST_F(OptionsMenu, AFileChosenAfterAnotherDialogWasCancelledEmptiesTheEntries) {
  fillEntries();
  skytally::commands::NoteFileDialog(p, true);  // the 1PPS log's, say
  choose(2);
  EXPECT_EQ(entryTexts(), std::vector<std::string>(14, ""));
  EXPECT_EQ(p.rec.FileDialogCancelled(), 0);
}

// The marks exclude one another: setting one has to remove the one before.
TEST_F(OptionsMenu, TheCheckMarkFollowsTheLastChoice) {
  choose(1);
  choose(2);
  EXPECT_EQ(checks(), std::vector<int>{2});
  choose(0);
  EXPECT_EQ(checks(), std::vector<int>{0});
}

// Mode 2 means the file is playing. Putting it back to 1 or 0 here would take the file away from
// the readers in mid-play.
TEST_F(OptionsMenu, WhileAReplayPlaysItsReadersKeepTakingTheFile) {
  skytally::commands::ReplayStarted(p);
  choose(0);
  EXPECT_EQ(p.rec.ReplayMode(), 2);
  EXPECT_TRUE(p.options().visible());
}

// --- View ---

struct ViewCase {
  // The item is the index in the View menu, and form is the name the window is looked up by.
  const char* name;
  int item;
  const char* form;
};

class ViewMenu : public LiveTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(ViewMenu, ShowsItsWindowModeless) {
  startWith("BINARY", "RS232");
  p.nav().MnuWindowType[GetParam().item].click();
  // Looked up with find and tested for null, because get would load the window itself and hide a
  // click that did nothing.
  const forms::Form* shown = p.forms.find(GetParam().form);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->visible());
  // Modeless: the main window's timer and menus go on.
  EXPECT_TRUE(p.nav().visible());
}

INSTANTIATE_TEST_SUITE_P(Items, ViewMenu,
                         ::testing::Values(ViewCase{"Satellites", 0, "SatelliteFm"},
                                           ViewCase{"Channels", 1, "ChannelFm"},
                                           ViewCase{"ErrorTerms", 2, "ErrorFm"},
                                           ViewCase{"SampleApplication", 3, "SampleMain"},
                                           ViewCase{"SkyPlot", 4, "OuterSpace"}),
                         [](const auto& info) { return std::string(info.param.name); });

class View : public LiveTest {};

// The close box unloads the window, so the typed "10" is lost and the next opening shows the
// design hint again. File > Exit only hides it, and the text is still there when it returns.
TEST_F(View, AClosedSatelliteWindowComesBackAfreshAndAHiddenOneAsItWas) {
  startWith("BINARY", "RS232");
  NavigationFm& nav = p.nav();
  nav.MnuWindowType[0].click();
  p.satellites().SatMaskAngEntry.setText("10");
  p.forms.closeBox("SatelliteFm");
  EXPECT_FALSE(p.forms.isLoaded("SatelliteFm"));
  p.nav().MnuWindowType[0].click();
  EXPECT_TRUE(p.satellites().visible());
  EXPECT_EQ(p.satellites().SatMaskAngEntry.text(), "+/- 90 degrees");

  p.satellites().SatMaskAngEntry.setText("10");
  p.satellites().mnuFileType[0].click();  // File > Exit hides it
  EXPECT_FALSE(p.satellites().visible());
  p.nav().MnuWindowType[0].click();
  EXPECT_TRUE(p.satellites().visible());
  EXPECT_EQ(p.satellites().SatMaskAngEntry.text(), "10");
}

// After the close box the old window object is gone, so the second click has to build a new one,
// and p.outerSpace() must then give the new one.
TEST_F(View, ASkyPlotOpenedAfterItsCloseBoxIsMadeAgain) {
  startWith("BINARY", "RS232");
  p.nav().MnuWindowType[4].click();
  p.forms.closeBox("OuterSpace");
  p.nav().MnuWindowType[4].click();
  EXPECT_TRUE(p.outerSpace().visible());
}

// The menu as a whole is disabled until the run starts. In NMEA the error terms item stays grey;
// switching to binary while running enables it without a new run.
TEST_F(View, AnRs232RunInNmeaOpensTheMenuWithErrorTermsGreyed) {
  startWith("NMEA", "RS232");
  EXPECT_FALSE(p.nav().MnuWindow.enabled());
  clickRun();
  NavigationFm& nav = p.nav();
  EXPECT_TRUE(nav.MnuWindow.enabled());
  EXPECT_TRUE(nav.MnuWindowType[0].enabled());
  EXPECT_FALSE(nav.MnuWindowType[2].enabled());
  // The sample application's item stays disabled in every mode.
  EXPECT_FALSE(nav.MnuWindowType[3].enabled());
  p.options().GPSDataType[1].click();
  EXPECT_TRUE(nav.MnuWindowType[2].enabled());
  EXPECT_FALSE(nav.MnuWindowType[3].enabled());
}

}  // namespace
