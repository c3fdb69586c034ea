// The Com menu's port and speed items, File > Exit and "Go to TEST", and the
// Help menu.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "platform/file_slots.h"
#include "platform/profile.h"
#include "prodtest/forms.h"
#include "tests/ui/live_fixture.h"
#include "ui/about_splash.h"
#include "ui/gps_form.h"
#include "ui/main_menus.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

using livetest::LiveTest;
using uitest::checkedOf;
using uitest::selectedOf;

// Runs the main window's Com, File and Help menus and checks what each choice does to the serial
// port, the USB control, the settings file and the other windows. The fixture's start-up writes a
// settings file and opens the program; a click then runs its handler to the end. The port's
// journal gives the order of the calls made on it, and the settings are read back to see what was
// stored. The Com tests keep apart the stopped program, where a port is left closed, and the
// running one, where it has to end up open. Leaving the program shows up as a thrown ProgramEnded.
class ComMenu : public LiveTest {
 protected:
  // Takes the COM number, which is one more than the menu index: COM4 is item 3. portsChecked()
  // below returns the indexes.
  void choosePort(int comNumber) { p.nav().MnuComPort[comNumber - 1].click(); }
  std::vector<int> portsChecked() { return checkedOf(p.nav().MnuComPort, {0, 1, 2, 3}); }
  // The PORT line as the settings file holds it (reading a key trims it).
  std::string storedPortLine() {
    // Reads the file itself, because the blank after "PORT=" is part of what the tests compare.
    // The result runs from the key to the end of its line and is empty if the key is missing.
    std::ifstream f(p.paths.settingsIni(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const auto at = text.find("PORT=");
    return at == std::string::npos ? "" : text.substr(at, text.find('\r', at) - at);
  }
};

TEST_F(ComMenu, ThePortAlreadyOpenIsRefusedWithABeep) {
  startWith("BINARY", "RS232");
  clickRun();
  port().clearJournal();
  // The buffer is also cleared elsewhere, so the tests compare with the count taken before the
  // choice.
  const int clears = port().clearInputCalls();
  prompts().expect("The selected port is already Open.", "Skytally");
  choosePort(1);
  EXPECT_EQ(prompts().beeps(), 1);
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  // The refusal comes before the port is touched: it is neither closed nor set again, and the run
  // goes on.
  EXPECT_TRUE(port().journal().empty());
  EXPECT_EQ(port().clearInputCalls(), clears);
}

TEST_F(ComMenu, ThePortOfAStoppedProgramIsOpenedToTestItThenClosedAndStored) {
  startWith("BINARY", "RS232");
  // Empties the settings file after the start, so that the line found below must have been written
  // by the choice itself.
  writeIni("");
  choosePort(1);
  // The receive buffer is emptied at the end, which a closed port refuses.
  const std::vector<std::string> expected{"CommPort=1", "PortOpen=True", "PortOpen=False", "InBufferCount=0 !8012"};
  EXPECT_EQ(port().journal(), expected);
  EXPECT_EQ(portsChecked(), std::vector<int>{0});
  EXPECT_EQ(storedPortLine(), "PORT= 1");
  // The error 8012 from the closed port is swallowed; the user sees no box.
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(ComMenu, WhileRunningTheNewPortIsKeptOpenAndTheReceiveBufferEmptied) {
  startWith("BINARY", "RS232");
  clickRun();
  const int clears = port().clearInputCalls();
  choosePort(4);
  EXPECT_EQ(p.gps().Comm1.commPort(), 4);
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(portsChecked(), std::vector<int>{3});
  EXPECT_EQ(storedPortLine(), "PORT= 4");
  EXPECT_EQ(port().clearInputCalls(), clears + 1);
}

// The old port is not just set again but also reopened, since the run still needs it. The stored
// line and the check mark stay on COM1, so the next start does not try the port that failed.
TEST_F(ComMenu, APortThatDoesNotOpenBringsTheOldOneBack) {
  startWith("BINARY", "RS232");
  clickRun();
  port().setAvailable(3, false);
  prompts().expect("The selected port is not available.", "Skytally");
  choosePort(3);
  EXPECT_EQ(prompts().beeps(), 1);
  EXPECT_EQ(p.gps().Comm1.commPort(), 1);
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(portsChecked(), std::vector<int>{0});
  EXPECT_EQ(storedPortLine(), "PORT= 1");
}

TEST_F(ComMenu, OnlyTheMenusFourPortsAreTaken) {
  startWith("BINARY", "RS232");
  prompts().expect("The selected port is not available.");
  // The menu has no fifth item to click, so the handler is called directly with index 4.
  skytally::ui::MnuComPort_Click(p, 4);  // COM5
  EXPECT_EQ(p.gps().Comm1.commPort(), 1);
  EXPECT_EQ(portsChecked(), std::vector<int>{0});
  EXPECT_EQ(storedPortLine(), "PORT= 1");
}

TEST_F(ComMenu, AfterASpeedChangeAnotherPortCanStillBeChosen) {
  startWith("BINARY", "RS232");
  clickRun();
  p.nav().MnuComSpeed[6].click();
  ASSERT_TRUE(p.gps().Comm1.portOpen());  // the speed change reopened it for the run
  // Stops the run. The port chosen next is therefore opened as a test and closed again, as the
  // last checks show.
  clickRun();
  choosePort(2);
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_EQ(p.gps().Comm1.commPort(), 2);
  EXPECT_FALSE(p.gps().Comm1.portOpen());
  EXPECT_EQ(portsChecked(), std::vector<int>{1});
  EXPECT_EQ(storedPortLine(), "PORT= 2");
}

TEST_F(ComMenu, TheStoredPortIsChosenAtStartUp) {
  writeIni("[COM]\r\nPORT= 2\r\n");
  start();
  EXPECT_EQ(p.gps().Comm1.commPort(), 2);
  EXPECT_FALSE(p.gps().Comm1.portOpen());
  EXPECT_EQ(portsChecked(), std::vector<int>{1});
}

// The port in use shows where the port is chosen, from the start on: its Com
// menu item checked and its button selected in the options dialog, whether
// the settings file named it or not (the port window's port, COM1 in a new
// settings folder), and after each choice. The dialog's port buttons only
// show it: a click there leaves the port in use shown.
struct ShownPortCase {
  const char* name;
  const char* settings;  // nullptr: no settings file
  int unavailable;       // a port that does not open (0: none)
  int shown;             // the item and button index
};
void PrintTo(const ShownPortCase& c, std::ostream* os) { *os << c.name; }

// Each case ends with a choice of COM2, which none of them shows at first, so the item and the
// button always have to move.
class PortShown : public ComMenu, public ::testing::WithParamInterface<ShownPortCase> {};

TEST_P(PortShown, InTheComMenuAndTheOptionsDialog) {
  const ShownPortCase& c = GetParam();
  if (c.settings != nullptr) writeIni(c.settings);
  // Has to be set before the start, because the stored port is tried while the program starts.
  if (c.unavailable != 0) {
    port().setAvailable(c.unavailable, false);
    prompts().expect("The selected port is not available.");
  }
  start();
  EXPECT_EQ(portsChecked(), std::vector<int>{c.shown});
  EXPECT_EQ(uitest::selectedOf(p.options().RS232Port), c.shown);

  // A click on a button that is not the port in use; the selection must come back to the port in
  // use.
  p.options().RS232Port[3].click();
  EXPECT_EQ(uitest::selectedOf(p.options().RS232Port), c.shown);
  EXPECT_EQ(p.gps().Comm1.commPort(), c.shown + 1);

  choosePort(2);
  EXPECT_EQ(portsChecked(), std::vector<int>{1});
  EXPECT_EQ(uitest::selectedOf(p.options().RS232Port), 1);
}

// "shown" counts from 0, so COM3 is 2. In the last case COM3 is stored but does not open, and the
// program falls back to COM1, index 0.
INSTANTIATE_TEST_SUITE_P(Table, PortShown,
                         ::testing::Values(ShownPortCase{"NewSettingsFolder", nullptr, 0, 0},
                                           ShownPortCase{"NoPortStored", "[DATA]\r\nTYPE=NMEA\r\n", 0, 0},
                                           ShownPortCase{"Com1Stored", "[COM]\r\nPORT= 1\r\n", 0, 0},
                                           ShownPortCase{"Com3Stored", "[COM]\r\nPORT= 3\r\n", 0, 2},
                                           ShownPortCase{"StoredPortUnavailable", "[COM]\r\nPORT= 3\r\n", 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The indexes move in step: menu item 6 goes with baud button 2 and receiver item 4.
struct SpeedCase {
  const char* name;
  int item;
  const char* settings;
  int baudButton;
  std::uint32_t interval;
};

class ComSpeed : public ComMenu, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(ComSpeed, SetsThePortTheButtonsTheChecksAndThePolling) {
  const SpeedCase& c = GetParam();
  startWith("BINARY", "RS232");
  p.nav().MnuComSpeed[c.item].click();
  EXPECT_EQ(p.gps().Comm1.settings(), c.settings);
  EXPECT_EQ(selectedOf(p.options().BaudRate), c.baudButton);
  EXPECT_EQ(checkedOf(p.nav().MnuComSpeed, {4, 5, 6}), std::vector<int>{c.item});
  EXPECT_EQ(checkedOf(p.nav().MnuSetRcvr, {2, 3, 4}), std::vector<int>{c.baudButton + 2});
  // The polling interval in milliseconds follows the speed: 350 at 19200 baud, half of the 700
  // used at 4800 and 9600.
  EXPECT_EQ(p.nav().Timer1.interval(), c.interval);
  EXPECT_EQ(ini("BAUD", "RATE"), c.settings);
  // Nothing runs: set, and opened for nothing (a receive pass would read it).
  EXPECT_FALSE(p.gps().Comm1.portOpen());
  EXPECT_EQ(port().journal().back(), std::string("Settings=") + c.settings);
}

// During a run the port is closed, set and opened again at the new speed.
TEST_P(ComSpeed, DuringARunReopensThePortAtTheNewSpeed) {
  const SpeedCase& c = GetParam();
  startWith("BINARY", "RS232");
  clickRun();
  port().clearJournal();
  p.nav().MnuComSpeed[c.item].click();
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(p.gps().Comm1.settings(), c.settings);
  // Holds for the 9600 case too, although the run already uses that speed: the port is closed and
  // reopened even then.
  EXPECT_EQ(port().journal().front(), "PortOpen=False");
  EXPECT_EQ(port().journal().back(), "PortOpen=True");
}

INSTANTIATE_TEST_SUITE_P(Table, ComSpeed,
                         ::testing::Values(SpeedCase{"Baud4800", 4, "4800,n,8,1", 0, 700},
                                           SpeedCase{"Baud9600", 5, "9600,n,8,1", 1, 700},
                                           SpeedCase{"Baud19200", 6, "19200,n,8,1", 2, 350}),
                         [](const auto& info) { return std::string(info.param.name); });

// A stopped program does not open the port for a speed change, so a port that is missing brings up
// no box and does not keep the speed from being stored.
TEST_F(ComMenu, ASpeedChangeWithAPortThatDoesNotOpenIsStillStored) {
  startWith("BINARY", "RS232");
  port().setAvailable(1, false);
  p.nav().MnuComSpeed[4].click();
  EXPECT_TRUE(prompts().log().empty());
  EXPECT_FALSE(p.gps().Comm1.portOpen());
  EXPECT_EQ(ini("BAUD", "RATE"), "4800,n,8,1");
}

// --- File and Help ---

class FileMenu : public LiveTest {};

TEST_F(FileMenu, ExitOnUsbClosesTheLinkAndEndsAtOnce) {
  startWith("BINARY", "USB");
  // Opens the link by hand to give Exit something to close; the journal is then cleared so that it
  // holds the calls of Exit alone.
  ASSERT_TRUE(fakeUsb().setPortOpen(true));
  fakeUsb().clearJournal();
  EXPECT_THROW(p.nav().mnuFileType[0].click(), platform::ProgramEnded);
  // The order matters here: power off first, then the port, and the control is disabled last.
  const std::vector<std::string> expected{"PowerControl=False", "PortOpen=False", "Enabled=False"};
  EXPECT_EQ(usbJournal(), expected);
  // No unload ran: the port window stored nothing.
  EXPECT_EQ(userSettings().getSetting("Commport", "Port", "Number", "none"), "none");
}

TEST_F(FileMenu, ExitOnRs232LeavesThePortAndTheUsbControlAlone) {
  startWith("BINARY", "RS232");
  clickRun();
  port().clearJournal();
  fakeUsb().clearJournal();
  EXPECT_THROW(p.nav().mnuFileType[0].click(), platform::ProgramEnded);
  EXPECT_TRUE(port().journal().empty());
  EXPECT_TRUE(usbJournal().empty());
}

TEST_F(FileMenu, ExitWhileRecordingWritesItsSettingsThenClosesTheFile) {
  startWith("BINARY", "RS232");
  // The settings of a recording go next to it under the same name: run.gps has run.ini.
  const std::string gps = (dir() / "run.gps").string(), ini = (dir() / "run.ini").string();
  prompts().answerFile(gps);
  p.hooks.RecordLiveData();
  // Changed after the recording began. Finding 150 in the file shows that the settings are written
  // at the exit, with the values of that moment.
  p.nav().NavInitPosALT.setText("150");
  EXPECT_THROW(p.nav().mnuFileType[0].click(), platform::ProgramEnded);
  EXPECT_EQ(platform::readProfileString(ini, "GPS", "INIT_ALT", "", 32), "150");
  EXPECT_FALSE(p.files.isOpen(skytally::commands::kRecordFile));
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "IDLE");
}

TEST_F(FileMenu, GoToTestIsDisabledAndShowsTheTestWindowWhenChosen) {
  startWith("BINARY", "RS232");
  EXPECT_FALSE(p.nav().mnuFileType[1].enabled());
  // click() runs the handler of a disabled item as well, which is how the test reaches a window
  // the user cannot open from here.
  p.nav().mnuFileType[1].click();
  EXPECT_TRUE(p.testForm().visible());
}

TEST_F(FileMenu, HowToRunIsOneInformationBoxOfThreeLines) {
  startWith("BINARY", "RS232");
  prompts().expect(
      "Configure Skytally for your Receiver from the OPTIONS Menu\r\r"
      "Select a COM Port for your PC to use from the COM Menu\r\r"
      "Select FILE->RUN from the FILE Menu",
      "Skytally - How To Run");
  p.nav().MnuHelpType[0].click();
  // One box for the whole text; the carriage returns in it make the separate lines.
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].icon, platform::MsgIcon::Information);
  EXPECT_EQ(prompts().log()[0].buttons, platform::MsgButtons::Ok);
}

TEST_F(FileMenu, AboutShowsTheAboutWindowModeless) {
  startWith("BINARY", "RS232");
  p.nav().MnuHelpType[1].click();
  // The click has already returned while the window is still open, so the main window is not held
  // up by it.
  EXPECT_TRUE(p.forms.get<skytally::ui::frmAbout>().visible());
  EXPECT_TRUE(p.nav().visible());
}

}  // namespace
