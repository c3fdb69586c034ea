// The Keldor menu: each command as it goes out on the serial port, the
// entries that ask for a value and refuse one out of range, the switch to
// the native protocol, and 1PPS logging started and stopped with the
// simulated counter board.
#include "ui/keldor_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/pps_log.h"
#include "commands/record.h"
#include "commands/run_choice.h"
#include "platform/file_slots.h"
#include "tests/support/sim_counter.h"
#include "tests/ui/live_fixture.h"
#include "tools/sim/keldor.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace {

using platform::MsgAnswer;
using skytally::ui::NavigationFm;

// Drives the Keldor menu of a running program by clicking its items, then checks the bytes that
// reached the test's serial port, the boxes shown and the state left behind. A test queues its
// answers in prompts() first, because the click runs the whole command, boxes included, before it
// returns. commandsSent() turns the raw port writes back into short texts to compare. The 1PPS
// tests add a second path: messages arriving on the port are taken by the receive timer as the
// loop advances, and end as lines in the log file. Port writes and the prompt log pile up during a
// test, so a second round has to clear them or count on.
std::string readFile(const std::filesystem::path& path) {
  // Binary mode keeps CR LF exactly as it was written; the log tests compare the line ends too.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program with the Keldor option on, running on RS232 at 9600 baud, with nothing yet in the
// port's outputs. The parameterized suites below build on it, so each of their cases starts from
// this same state.
class KeldorMenu : public livetest::LiveTest {
 protected:
  // The counter's file name is set before a test can click the log item, so that the simulated
  // library is the one loaded. The outputs are cleared last because the start of the run writes to
  // the port itself, and those bytes would otherwise show up ahead of the first command.
  KeldorMenu() : LiveTest(true) {
    p.pps.counter.setFileName(testsupport::SimCounter::path());
    startWith("BINARY", "RS232");
    clickRun();
    port().clearOutputs();
  }

  NavigationFm& nav() { return p.nav(); }

  // The commands written to the port, as their texts: the ID letters and the
  // payload bytes in hex ("@@", the checksum and CR LF left out). Each
  // command is written "@", "@", the letters, a byte a write, then CR LF.
  std::vector<std::string> commandsSent() {
    // Collects the command in progress in current: two letters as they are, then two hex digits a
    // byte. The Cf command, for example, grows to "Cf25" and is stored as "Cf" once its line end
    // arrives.
    std::vector<std::string> out;
    std::string current;
    const auto& writes = port().outputs();
    for (std::size_t i = 0; i < writes.size(); ++i) {
      const auto& w = writes[i];
      // The line end is known by being one write of two bytes. A payload byte of 0x0D or 0x0A
      // comes as a write of its own and is therefore kept as payload.
      if (w.size() == 2 && w[0] == 0x0D && w[1] == 0x0A) {
        // The last byte before the line end was the checksum.
        if (current.size() >= 2) current.resize(current.size() - 2);
        out.push_back(current);
        current.clear();
      } else if (w.size() == 1 && current.empty() && w[0] == '@') {
        // An '@' is dropped only before the first letter. Later in a command the same byte, 0x40,
        // is payload or checksum and has to be kept as "40".
        continue;
      } else if (w.size() == 1 && current.size() < 2) {
        current.push_back(static_cast<char>(w[0]));
      } else if (w.size() == 1) {
        char hex[3];
        // Two digits for each byte, leading zero included: 7 becomes "07". The removal of the
        // checksum counts on this, since it cuts off exactly two characters.
        std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(w[0]));
        current += hex;
      }
    }
    // Bytes after the last line end are not returned, so a command that was never finished shows
    // up as a missing entry.
    return out;
  }

  // Indexes follow the order of the menu, separately from the submenus: 0 is Cf, 5 is Ea, 16 is
  // Wb, 17 starts the 1PPS log and 18 stops it. The tree test below shows the whole order.
  void clickKeldor(int index) { nav().mnuKeldorType[index].click(); }

  testsupport::SimCounter counter;
  // Lies in the test's own folder. The initializer may call dir() because the base class is
  // complete by then.
  std::filesystem::path logPath = dir() / "bench.pps";
};

// Checks the raw frame once, since commandsSent() strips the parts around the command. The
// checksum is the XOR of the letters: 0x43 ^ 0x66 = 0x25. The two '@' would cancel each other out,
// so including them gives the same value.
TEST_F(KeldorMenu, CfGoesOutAsSevenBytes) {
  clickKeldor(0);
  EXPECT_EQ(port().written(), (std::vector<std::uint8_t>{0x40, 0x40, 0x43, 0x66, 0x25, 0x0D, 0x0A}));
}

TEST_F(KeldorMenu, PollsAndPlainCommands) {
  clickKeldor(1);
  clickKeldor(11);
  nav().mnuKeldorTypeAT[0].click();
  nav().mnuKeldorTypeAD[0].click();
  nav().mnuKeldorTypeAE[0].click();
  nav().mnuKeldorTypeAF[0].click();
  nav().mnuKeldorTypeAW[0].click();
  // A poll has as many payload bytes as the change of the same command: four for Ad and Ae, five
  // for Af, one for At and Aw. It is the filler, FF or 99, that sets it apart from a value. Cj and
  // Fa have no payload at all.
  EXPECT_EQ(commandsSent(), (std::vector<std::string>{"Cj", "Fa", "AtFF", "Ad99999999", "Ae99999999",
                                                      "Af9999999999", "AwFF"}));
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(KeldorMenu, CommandsGoOutAlsoWhileStopped) {
  clickRun();  // stop
  // Makes sure that the click stopped the run and did not start one; the same menu item does both.
  ASSERT_FALSE(p.running());
  // A port left open (the port choice, the auto-run start) still carries them.
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  // Whatever the stop and the reopening wrote is dropped, so the list below holds the Cf command
  // alone.
  port().clearOutputs();
  clickKeldor(0);
  EXPECT_EQ(commandsSent(), std::vector<std::string>{"Cf"});
  EXPECT_TRUE(prompts().log().empty());
}

// Looks at the pointer from inside the open input box, the one moment when the command is still
// running. The box is then cancelled, which shows that the pointer is also put back on the way out
// without a send.
TEST_F(KeldorMenu, TheHourglassShowsWhileACommandRuns) {
  prompts().answerInput(std::nullopt).whileOpen(
      [this] { EXPECT_EQ(nav().mousePointer(), forms::MousePointer::Hourglass); });
  clickKeldor(5);
  EXPECT_EQ(nav().mousePointer(), forms::MousePointer::Default);
  EXPECT_TRUE(commandsSent().empty());
}

// The index of the chosen item is also the byte sent: item 2 of At gives "At02", item 0 gives
// "At00". Each menu is clicked twice, since the second click shows that the earlier mark is taken
// away and the marks do not add up.
TEST_F(KeldorMenu, ChangeMenusCheckTheirChoiceAndSendIt) {
  nav().mnuKeldorTypeATChg[2].click();
  EXPECT_EQ(uitest::checkedOf(nav().mnuKeldorTypeATChg, {0, 1, 2}), std::vector<int>{2});
  nav().mnuKeldorTypeATChg[0].click();
  EXPECT_EQ(uitest::checkedOf(nav().mnuKeldorTypeATChg, {0, 1, 2}), std::vector<int>{0});
  nav().mnuKeldorTypeAWChg[1].click();
  EXPECT_EQ(uitest::checkedOf(nav().mnuKeldorTypeAWChg, {0, 1}), std::vector<int>{1});
  nav().mnuKeldorTypeAWChg[0].click();
  EXPECT_EQ(uitest::checkedOf(nav().mnuKeldorTypeAWChg, {0, 1}), std::vector<int>{0});
  EXPECT_EQ(commandsSent(), (std::vector<std::string>{"At02", "At00", "Aw01", "Aw00"}));
}

// ---------------------------------------------------------------------------
// Entered values.

struct EntryCase {
  const char* name;
  int submenu;  // 0 the Ea item, 6/7/8 the Ad/Ae/Af change
  // Answers in the order in which the boxes ask for them.
  std::vector<const char*> typed;
  const char* sent;
};

class KeldorEntry : public KeldorMenu, public ::testing::WithParamInterface<EntryCase> {};

// Angles are sent as thousandths of an arc second in four bytes, high byte first: 33 * 3,600,000 =
// 118,800,000 = 0x0714BE80. Negative values are in two's complement, so -90 gives 0xECB02700.
// Heights are sent in centimetres, 18000 m being 1,800,000 = 0x001B7740, with one zero byte after
// them. The rate is a single byte.
TEST_P(KeldorEntry, SendsTheScaledValueInHex) {
  // All answers are queued before the click, because the box opens and closes inside it.
  for (const char* t : GetParam().typed) prompts().answerInput(std::string(t));
  switch (GetParam().submenu) {
    case 0: clickKeldor(5); break;
    case 6: nav().mnuKeldorTypeAD[1].click(); break;
    case 7: nav().mnuKeldorTypeAE[1].click(); break;
    default: nav().mnuKeldorTypeAF[1].click(); break;
  }
  EXPECT_EQ(commandsSent(), std::vector<std::string>{GetParam().sent});
}

INSTANTIATE_TEST_SUITE_P(Values, KeldorEntry,
                         ::testing::Values(EntryCase{"Latitude33", 6, {"33"}, "Ad0714BE80"},
                                           EntryCase{"LatitudeMinus90", 6, {"-90"}, "AdECB02700"},
                                           EntryCase{"Latitude0", 6, {"0"}, "Ad00000000"},
                                           EntryCase{"LatitudeWithBlanksAround", 6, {" 33 "}, "Ad0714BE80"},
                                           EntryCase{"LongitudeMinus117", 7, {"-117"}, "AeE6E4FF80"},
                                           EntryCase{"Longitude10", 7, {"10"}, "Ae02255100"},
                                           EntryCase{"Height18000", 8, {"18000"}, "Af001B774000"},
                                           EntryCase{"HeightMinus1000", 8, {"-1000"}, "AfFFFE796000"},
                                           EntryCase{"Rate2", 0, {"2"}, "Ea02"},
                                           EntryCase{"Rate255", 0, {"255"}, "EaFF"},
                                           EntryCase{"Rate254Point6RoundsUp", 0, {"254.6"}, "EaFF"},
                                           EntryCase{"RateHalfGoesToEven", 0, {"2.5"}, "Ea02"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The range is checked on the number as typed, before rounding: 255.4 would round to 255 and fit,
// yet it is refused. After OK the input box comes back with its usual default "1" and not with the
// refused text.
TEST_F(KeldorMenu, AValueOutOfRangeIsRefusedOkAsksAgainCancelEnds) {
  prompts().answerInput("255.4").answer(MsgAnswer::Ok).answerInput("7");
  clickKeldor(5);
  EXPECT_EQ(commandsSent(), std::vector<std::string>{"Ea07"});
  const auto& log = prompts().log();
  // Input, refusal, input again. The assertion stops the test here if a box is missing, as the
  // lines below index into the log.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].text, "Enter Message Rate(0-255 sec):");
  EXPECT_EQ(log[0].title, "Message Rate Setting");
  EXPECT_EQ(log[0].defaultText, "1");
  EXPECT_EQ(log[1].text, "Rate must be between 0 and 255 seconds");
  EXPECT_EQ(log[1].title, "Message Rate Error");
  EXPECT_EQ(log[1].buttons, platform::MsgButtons::OkCancel);
  EXPECT_EQ(log[2].defaultText, "1");

  prompts().clearLog();
  port().clearOutputs();
  // The lower end of the range, this time left by Cancel, which must end the command without a
  // third box.
  prompts().answerInput("-1").answer(MsgAnswer::Cancel);
  clickKeldor(5);
  EXPECT_TRUE(commandsSent().empty());
}

// A text that is refused, the box that refuses it, and the number typed afterwards with the
// command that number gives.
struct NotANumberCase {
  const char* name;
  int item;  // 5 Ea, 6 Ad, 7 Ae, 8 Af
  const char* typed;
  const char* refusal;
  const char* title;
  const char* retyped;
  const char* sent;
};

// GoogleTest finds this by the argument's type when it prints a parameter. Without it the struct
// would be printed as raw bytes, pointers among them, which can differ from one run to the next.
void PrintTo(const NotANumberCase& c, std::ostream* os) { *os << c.name; }

class KeldorNotANumber : public KeldorMenu, public ::testing::WithParamInterface<NotANumberCase> {};

// A text that is not one number as a whole gets the range box; OK asks
// again, and only the number typed then goes out.
TEST_P(KeldorNotANumber, IsRefusedWithTheRangeBox) {
  const NotANumberCase& c = GetParam();
  // Called twice below, once for OK and once for Cancel, so that both go through the same menu
  // item.
  const auto choose = [&] {
    switch (c.item) {
      case 5: clickKeldor(5); break;
      case 6: nav().mnuKeldorTypeAD[1].click(); break;
      case 7: nav().mnuKeldorTypeAE[1].click(); break;
      default: nav().mnuKeldorTypeAF[1].click(); break;
    }
  };
  prompts().answerInput(std::string(c.typed)).answer(MsgAnswer::Ok, c.refusal).answerInput(std::string(c.retyped));
  choose();
  EXPECT_EQ(commandsSent(), std::vector<std::string>{c.sent});
  const auto& log = prompts().log();
  // Three boxes exactly: the first input, the refusal and the second input. The number typed last
  // is accepted without another message.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].text, c.refusal);
  EXPECT_EQ(log[1].title, c.title);

  // Cancel at the box sends nothing.
  port().clearOutputs();
  prompts().answerInput(std::string(c.typed)).answer(MsgAnswer::Cancel, c.refusal);
  choose();
  EXPECT_TRUE(commandsSent().empty());
}

// Several of these texts would pass if just their leading number were read: "12abc" as 12, "-117
// deg" as -117. "1E3" would be 1000 and in range if exponents were taken. All must end in the
// refusal, so the text has to be checked as a whole.
INSTANTIATE_TEST_SUITE_P(
    Texts, KeldorNotANumber,
    ::testing::Values(NotANumberCase{"LatitudeLetters", 6, "abc", "Latitude must be between -90 to 90 degrees",
                                     "Latitude Error", "33", "Ad0714BE80"},
                      NotANumberCase{"LatitudeNumberThenLetters", 6, "12abc",
                                     "Latitude must be between -90 to 90 degrees", "Latitude Error", "-90",
                                     "AdECB02700"},
                      NotANumberCase{"LongitudeWithUnit", 7, "-117 deg",
                                     "Longitude must be between -180 to 180 degrees", "Longitude Error", "10",
                                     "Ae02255100"},
                      NotANumberCase{"HeightWithExponent", 8, "1E3",
                                     "Height must be between -1,000 to +18,000 meters", "Height Error", "18000",
                                     "Af001B774000"},
                      NotANumberCase{"RateSignAlone", 5, "+", "Rate must be between 0 and 255 seconds",
                                     "Message Rate Error", "2", "Ea02"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeldorMenu, AnEmptyOrCancelledEntrySendsNothing) {
  prompts().answerInput("").answerInput(std::nullopt);
  nav().mnuKeldorTypeAD[1].click();
  nav().mnuKeldorTypeAF[1].click();
  EXPECT_TRUE(commandsSent().empty());
  // The second box logged is already the one for the height. The empty latitude before it was
  // therefore treated like a cancel and brought up no range box.
  EXPECT_EQ(prompts().log()[1].text, "Enter Height(-1,000 to +18,000 meters):");
  EXPECT_EQ(prompts().log()[1].defaultText, "0");
}

// The payload is built in the order of the questions: rate 01, RAIM switch 01, alarm limit 0003 in
// two bytes, 1PPS mode 02, then ten zero bytes.
TEST_F(KeldorMenu, EnChangeAsksForFourValuesAndSendsThemWithTwentyZeros) {
  prompts().answerInput("1").answerInput("1").answerInput("3").answerInput("2");
  // The item is enabled at start, so it is switched off here to show that the change switches it
  // on.
  nav().mnuKeldorTypeEN[2].setEnabled(false);
  nav().mnuKeldorTypeEN[1].click();
  EXPECT_EQ(commandsSent(), std::vector<std::string>{"En0101000302" + std::string(20, '0')});
  // Two '@', two letters, 15 payload bytes, the checksum and CR LF: 2 + 2 + 15 + 1 + 2 = 22.
  EXPECT_EQ(port().written().size(), 22u);
  EXPECT_EQ(p.rx.KeldorEnShow, 1);
  EXPECT_TRUE(nav().mnuKeldorTypeEN[2].enabled());
  const auto& log = prompts().log();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, "Enter Output Message Rate in Seconds(0-255):");
  EXPECT_EQ(log[1].text, "Turn RAIM Algorithm ON(1)/OFF(0):");
  EXPECT_EQ(log[2].text, "Enter RAIM Alarm Limit 3-65535(100's of nanoseconds):");
  EXPECT_EQ(log[2].defaultText, "3");
  EXPECT_EQ(log[3].text,
            "Enter 1PPS Control Mode:\r\r0= 1PPS Always OFF\r1= 1PPS Always ON\r2= Active When Tracking\r"
            "3= Active When RAIM confirms");
  for (const auto& box : log) EXPECT_EQ(box.title, "Time RAIM Setup");
}

// A refused value is asked for again on its own; the values accepted before it are kept. The rate
// is asked for once, the switch three times (0.5, 2, 0), the limit three times (2, 65536, 65535)
// and the mode once. The limits lie just outside and on the ends of 3-65535, where a wrong
// comparison would show.
TEST_F(KeldorMenu, EnChangeRefusesHalfASwitchAndLimitsOutOfRange) {
  prompts()
      .answerInput("0")
      .answerInput("0.5")
      .answer(MsgAnswer::Ok, "RAIM Algorithm must be ON(1) or OFF(0)")
      .answerInput("2")
      .answer(MsgAnswer::Ok, "RAIM Algorithm must be ON(1) or OFF(0)")
      .answerInput("0")
      .answerInput("2")
      .answer(MsgAnswer::Ok, "RAIM Alarm Limits must be between 3-65535")
      .answerInput("65536")
      .answer(MsgAnswer::Ok, "RAIM Alarm Limits must be between 3-65535")
      .answerInput("65535")
      .answerInput("4")
      .answer(MsgAnswer::Cancel, "1PPS Control Mode must be either 0, 1, 2, or 3");
  nav().mnuKeldorTypeEN[1].click();
  // A cancel at the last value ends the change: nothing sent, nothing set.
  EXPECT_TRUE(commandsSent().empty());
  EXPECT_EQ(p.rx.KeldorEnShow, 0);
  for (const auto& box : prompts().log()) {
    // The log holds input boxes as well, and those have another title, so only the message boxes
    // are compared.
    if (box.kind == testsupport::ScriptedPrompts::Kind::Message) {
      EXPECT_EQ(box.title, "Time RAIM Error");
    }
  }
}

TEST_F(KeldorMenu, EnPollAndDisplayAskToSeeTheNextReport) {
  nav().mnuKeldorTypeEN[0].click();
  // The poll fills all 15 payload bytes with FF and so has the same length as the change, 22 bytes
  // with its frame.
  EXPECT_EQ(commandsSent(), std::vector<std::string>{"En" + std::string(30, 'F')});
  EXPECT_EQ(port().written().size(), 22u);
  EXPECT_EQ(p.rx.KeldorEnShow, 1);
  // The poll switches off the display item, which is enabled when the menu is built.
  EXPECT_FALSE(nav().mnuKeldorTypeEN[2].enabled());

  // Set back by hand, so that the 1 checked below can only come from the display item.
  p.rx.KeldorEnShow = 0;
  port().clearOutputs();
  // The item is still disabled here. click() runs the handler all the same, so these tests check
  // the enabled state separately from what an item does.
  nav().mnuKeldorTypeEN[2].click();
  EXPECT_EQ(p.rx.KeldorEnShow, 1);
  EXPECT_TRUE(port().written().empty());
}

TEST_F(KeldorMenu, TheSwitchToTheNativeProtocolSendsWb01AndGivesBackTheMessagesMenu) {
  // A row has to be in the list beforehand, or the empty list at the end would prove nothing.
  p.channels().Channel_List.addItem("17\tAv4Pos\t----\t----\tPOSITION\t    45");
  clickKeldor(16);
  EXPECT_EQ(commandsSent(), std::vector<std::string>{"Wb01"});
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
  EXPECT_TRUE(nav().mnuMessage.enabled());
  for (int i = 12; i <= 14; ++i) EXPECT_TRUE(nav().mnuMessageType[i].enabled()) << i;
  EXPECT_FALSE(nav().mnuKeldor.enabled());
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(),
            "DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No");
  // The "@@" lines do not belong under the native columns.
  EXPECT_EQ(p.channels().Channel_List.listCount(), 0);
}

// The menu as a text: one item a line, indented under its parent, "(off)"
// after a disabled one.
void menuTree(const forms::MenuItem& item, int depth, std::string& out) {
  out.append(2 * static_cast<std::size_t>(depth), ' ').append(item.caption());
  if (!item.enabled()) out += " (off)";
  out += '\n';
  for (const forms::MenuItem* child : item.children()) menuTree(*child, depth + 1, out);
}

// Compares the whole tree as one text, so a moved, renamed, added or newly disabled item fails
// here. The other tests address items by index, and this order is what their numbers rest on.
TEST_F(KeldorMenu, TheMenuTreeAsBuilt) {
  std::string tree;
  menuTree(nav().mnuKeldor, 0, tree);
  EXPECT_EQ(tree,
            "&Keldor\n"
            "  Cf - Set Receiver to &Defaults\n"
            "  Cj - Poll Receiver &ID\n"
            "  At - &Position Hold Mode\n"
            "    &Poll\n"
            "    &Change\n"
            "      &Disable\n"
            "      &Enable\n"
            "      &Start Automatic Site Survey\n"
            "  En - Time &RAIM Status/Setup\n"
            "    &Poll\n"
            "    &Change\n"
            "    &Display Current Settings\n"
            "  Bo - Poll UTC &Offset Status (off)\n"
            "  Ea - Set &Message Rate\n"
            "  Ad - Current &Latitude\n"
            "    &Poll\n"
            "    &Change\n"
            "  Ae - Current Lo&ngitude\n"
            "    &Poll\n"
            "    &Change\n"
            "  Af - Current H&eight\n"
            "    &Poll\n"
            "    &Change\n"
            "  Ag - Current Mask &Angle (off)\n"
            "    &Poll\n"
            "    &Change (off)\n"
            "  Aw - &Time Mode\n"
            "    &Poll\n"
            "    &Change\n"
            "      &GPS\n"
            "      &UTC\n"
            "  Fa - Initiate &Self Test\n"
            "  Az - &1PPS Cable Delay (off)\n"
            "    &Poll\n"
            "    &Change\n"
            "  As - Position-&Hold position (off)\n"
            "    &Poll\n"
            "    &Change\n"
            "  Bb - Request &Visible SAT Msg (off)\n"
            "  Bj - Poll Leap Se&cond Status (off)\n"
            "  Wb - Switch to TS&RN Protocol\n"
            "  Log 1PPS to &File\n"
            "  Stop Lo&gging (off)\n");
  // No change entry carries a mark at start.
  EXPECT_TRUE(uitest::checkedOf(nav().mnuKeldorTypeATChg, {0, 1, 2}).empty());
  EXPECT_TRUE(uitest::checkedOf(nav().mnuKeldorTypeAWChg, {0, 1}).empty());
}

// The indexes are the disabled first-level items of the tree above. Item 18 is among them as long
// as no log runs; starting a log enables it.
TEST_F(KeldorMenu, ItemsThatNothingEnablesStayDisabled) {
  for (int i : {4, 9, 12, 13, 14, 15, 18}) EXPECT_FALSE(nav().mnuKeldorType[i].enabled()) << i;
  EXPECT_FALSE(nav().mnuKeldorTypeAG[1].enabled());
  EXPECT_TRUE(nav().mnuKeldorType[17].enabled());
}

// ---------------------------------------------------------------------------
// 1PPS logging.

TEST_F(KeldorMenu, LogPpsCancelledAtEitherBoxSendsNothing) {
  prompts().answer(MsgAnswer::Cancel, "This Test requires a Kadrell Devices Inc. KV2 Counter Board.\r\r"
                                      "If you have this installed then 'OK' or 'CANCEL' to abort");
  // The first round ends at the box about the board, the second at the box about the rate.
  // Together they log three boxes, which is why the second title is found at index 2.
  clickKeldor(17);
  prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Cancel,
                                         "This Test requires the 'Message Rate' to be set to 2 seconds.\r\r"
                                         "Click 'OK' to autoset or Cancel to abort");
  clickKeldor(17);
  // Both boxes come before the first effect: neither the port nor the board has been touched when
  // the user backs out.
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(counter.journal(), "");
  EXPECT_EQ(prompts().log()[0].title, "Need KV2 Board");
  EXPECT_EQ(prompts().log()[2].title, "Log 1PPS Data");
}

TEST_F(KeldorMenu, LogPpsSendsTheRateBeforeTheBoardIsSetUpAndStopsOnItsError) {
  // Makes the simulated board fail with this number as it is opened.
  counter.openError(105);
  // The checks run while the boxes are open, one each, in order.
  prompts()
      .answer(MsgAnswer::Ok)
      .whileOpen([this] { EXPECT_TRUE(commandsSent().empty()); })
      .answer(MsgAnswer::Ok)
      .whileOpen([this] { EXPECT_TRUE(commandsSent().empty()); })
      .expect("Counter Error #105: Board not found")
      .whileOpen([this] { EXPECT_EQ(commandsSent(), std::vector<std::string>{"Ea02"}); })
      .expect("ERROR configuring Counter KV2: Aborting 1PPS Logging !");
  clickKeldor(17);
  // After the failed open come just the error number and its text. None of the setup calls seen in
  // a successful start may follow, and no file dialog is opened.
  EXPECT_EQ(counter.journal(), "init_drv(768,1) rd_err err_to_str(105)");
  EXPECT_EQ(p.rec.PpsLogging, 0);
  EXPECT_TRUE(nav().mnuKeldorType[17].enabled());
  EXPECT_FALSE(nav().mnuKeldorType[18].enabled());
}

TEST_F(KeldorMenu, LogPpsWithoutTheCounterLibrarySaysSo) {
  // A path in the test's own folder where no library exists, so that loading it fails.
  p.pps.counter.setFileName((dir() / "libnothere.so").string());
  prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).expect(
      "ERROR configuring Counter KV2: Aborting 1PPS Logging !");
  clickKeldor(17);
  // Only the start is compared, as the rest of the text gives the reason and depends on the
  // system.
  EXPECT_TRUE(prompts().log()[2].text.starts_with("The counter library could not be used: ")) << prompts().log()[2].text;
  EXPECT_EQ(p.rec.PpsLogging, 0);
}

TEST_F(KeldorMenu, LogPpsOpensTheLogAndSwapsTheItems) {
  // Old content that must be gone afterwards; the comparison below would show it if the log were
  // appended to.
  std::ofstream(logPath) << "an older log";
  prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).answerFile(logPath.string());
  clickKeldor(17);
  EXPECT_EQ(counter.journal(),
            "init_drv(768,1) init osc(0) pace(1) imp(0) gate(0) func(4) slope(0) trig(1.4,1.4) cycle(1) rd_err");
  EXPECT_EQ(prompts().log()[2].kind, testsupport::ScriptedPrompts::Kind::File);
  EXPECT_EQ(prompts().log()[2].text, "Log 1PPS Data to File");
  EXPECT_EQ(prompts().log()[2].defaultText, "PPS Files (*.pps)|*.pps");
  // The log replaces an older one of that name: the dialog asks first.
  EXPECT_EQ(prompts().log()[2].request.mode, platform::FileDialogRequest::Mode::Save);
  EXPECT_TRUE(prompts().log()[2].request.confirmReplace);
  EXPECT_EQ(p.rec.PpsLogging, 1);
  EXPECT_EQ(nav().LogFileNameStatus.caption(), "LOGGING 1PPS");
  EXPECT_FALSE(nav().mnuKeldorType[17].enabled());
  EXPECT_TRUE(nav().mnuKeldorType[18].enabled());
  // Read while the log is still open: the heading is already in the file and not held back until
  // it is closed.
  EXPECT_EQ(readFile(logPath), "DATE\tTIME\t1PPS(nS)\r\n\r\n");

  clickKeldor(18);
  EXPECT_EQ(p.rec.PpsLogging, 0);
  EXPECT_TRUE(nav().mnuKeldorType[17].enabled());
  EXPECT_FALSE(nav().mnuKeldorType[18].enabled());
  EXPECT_FALSE(p.pps.file.isOpen());
}

TEST_F(KeldorMenu, WhileLoggingEachEaMessageOfTheRunAddsALine) {
  prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).answerFile(logPath.string());
  clickKeldor(17);
  // Clears the calls made while the board was set up, so that the journal at the end shows the
  // readings alone.
  counter.reset();
  counter.reading(0.000000123);
  // A reading just short of a full second counts as an early pulse: 0.9999999 s - 1 s = -100 nS.
  // The first one, 0.000000123 s, stays positive at 123.00 nS.
  counter.reading(0.9999999);
  // Two Ea messages two seconds apart; the receive timer takes each.
  for (std::uint8_t s : {4, 6}) {
    // Date and time stand at the front of the payload: month 3, day 5, the year high byte first
    // (0x07E8 = 2024), then hour, minute and second. They give the "03-05-2024" and "10:20:04" of
    // the log line, so the line carries the receiver's time and not the PC's.
    std::vector<std::uint8_t> ea(69, 0);
    ea[0] = 3;
    ea[1] = 5;
    ea[2] = 0x07;
    ea[3] = 0xE8;
    ea[4] = 10;
    ea[5] = 20;
    ea[6] = s;
    port().arrive(skytally::sim::keldorMessage("Ea", ea));
    // Lets the receive timer run and take the message before the next one arrives.
    loop().advance(2000);
  }
  EXPECT_EQ(nav().LogFileNameStatus.caption(), "-100.00 nS");
  clickKeldor(18);
  // Arrives after the log was stopped. It must add no line, and the journal must show no third
  // reading either.
  port().arrive(skytally::sim::keldorMessage("Ea", std::vector<std::uint8_t>(69, 0)));
  loop().advance(2000);
  EXPECT_EQ(readFile(logPath),
            "DATE\tTIME\t1PPS(nS)\r\n\r\n03-05-2024\t10:20:04\t123.00\r\n03-05-2024\t10:20:06\t-100.00\r\n");
  EXPECT_EQ(counter.journal(), "ready rd rd_err ready rd rd_err");
}

TEST_F(KeldorMenu, ACancelledLogFileLeavesTheItemsAsTheyWere) {
  // Cancelled, or an empty name: the file dialogs' cancel flag is left set,
  // as the record and replay dialogs leave it.
  for (const std::optional<std::string>& answer : {std::optional<std::string>(), std::optional<std::string>("")}) {
    // Noted with false first, so that the 1 checked below cannot be left over from the pass
    // before.
    skytally::commands::NoteFileDialog(p, false);
    prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).answerFile(answer);
    clickKeldor(17);
    EXPECT_EQ(p.rec.PpsLogging, 0);
    EXPECT_EQ(p.rec.FileDialogCancelled(), 1);
    EXPECT_TRUE(nav().mnuKeldorType[17].enabled());
    EXPECT_FALSE(nav().mnuKeldorType[18].enabled());
  }
}

// A recording and the 1PPS log share data file 1: the one started last ends
// the other.
TEST_F(KeldorMenu, TheLogEndsARecordingThatHoldsTheDataFile) {
  const auto recording = dir() / "run.gps";
  // The first file answer is for the recording. The one for the log is queued later, just before
  // its own click.
  prompts().answerFile(recording.string());
  skytally::commands::RecordLiveData(p);
  ASSERT_EQ(p.rec.RecordActive(), 1);
  prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).answerFile(logPath.string());
  clickKeldor(17);
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_FALSE(p.files.isOpen(skytally::commands::kRecordFile));
  // The recording is closed but stays on disk; starting the log must not delete it.
  EXPECT_TRUE(std::filesystem::exists(recording));
  EXPECT_EQ(p.rec.PpsLogging, 1);
  // Ending the recording must not leave its own caption behind in the shared status field.
  EXPECT_EQ(nav().LogFileNameStatus.caption(), "LOGGING 1PPS");
  EXPECT_FALSE(nav().mnuKeldorType[17].enabled());
}

TEST_F(KeldorMenu, ARecordingStartedWhileLoggingEndsTheLog) {
  prompts().answer(MsgAnswer::Ok).answer(MsgAnswer::Ok).answerFile(logPath.string());
  clickKeldor(17);
  ASSERT_EQ(p.rec.PpsLogging, 1);
  prompts().answerFile((dir() / "run.gps").string());
  skytally::commands::RecordLiveData(p);
  EXPECT_EQ(p.rec.PpsLogging, 0);
  EXPECT_FALSE(p.pps.file.isOpen());
  EXPECT_EQ(p.rec.RecordActive(), 1);
  // The menu offers the log again.
  EXPECT_TRUE(nav().mnuKeldorType[17].enabled());
  EXPECT_FALSE(nav().mnuKeldorType[18].enabled());
  // The log is ended with its heading intact and nothing of the recording in it.
  EXPECT_EQ(readFile(logPath), "DATE\tTIME\t1PPS(nS)\r\n\r\n");
}

// Sets up the odd state by hand: the logging flag and the items say that a log runs, while no log
// file is open and a recording is active. Stopping then has to reset the flag and the items
// without closing the recording's file.
TEST_F(KeldorMenu, StopLoggingWithoutALogFlipsTheItemsAndLeavesARecordingAlone) {
  std::vector<int> closed;
  // Replaces the hook with one that notes the numbers, so that closing a file through it would
  // show in the list.
  p.hooks.CloseFile = [&closed](int n) { closed.push_back(n); };
  skytally::commands::RecordingOpened(p, "test.gps", "");
  p.rec.PpsLogging = 1;
  nav().mnuKeldorType[17].setEnabled(false);
  nav().mnuKeldorType[18].setEnabled(true);
  clickKeldor(18);
  EXPECT_EQ(p.rec.PpsLogging, 0);
  EXPECT_TRUE(nav().mnuKeldorType[17].enabled());
  EXPECT_FALSE(nav().mnuKeldorType[18].enabled());
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_TRUE(closed.empty());
}

}  // namespace
