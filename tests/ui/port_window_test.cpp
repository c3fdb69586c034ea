// The hidden port window: single instance, port and auto-run restore, the
// Running-flag toggles and the values stored on unload.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/settings_ini.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/gps_form.h"

namespace {

using skytally::ui::GPS;

// The first p.gps() loads the window, and the load itself takes the lock, changes the folder,
// restores the port and may show boxes. Stored values, port states and expected prompts therefore
// have to be set up before that call. After an unload, the next p.gps() loads the window again.
class PortWindow : public uitest::UiTest {
 protected:
  // Both values are kept as text, which lets the tests store things that are no number or no truth
  // value, such as "abc" or "yes".
  void store(const std::string& port, const std::string& autoRun) {
    userSettings().saveSetting("Commport", "Port", "Number", port);
    userSettings().saveSetting("AutoRun", "RunFlag", "AutoRun", autoRun);
  }
  // The numbers of the checked port items.
  std::vector<int> checkedPorts() {
    std::vector<int> v;
    // The menu items are numbered from 1, like the ports they stand for. Collecting every checked
    // one also catches a second check mark left behind.
    for (int i = 1; i <= 4; ++i) {
      if (p.gps().Port[i].checked()) v.push_back(i);
    }
    return v;
  }
  std::string stored(const char* app, const char* section, const char* key) {
    return userSettings().getSetting(app, section, key, "<none>");
  }
};

TEST_F(PortWindow, ASecondInstanceSaysSoAndEndsBeforeTouchingThePort) {
  platform::InstanceLock other;
  // The test plays the first instance by taking the lock in the same folder before the window
  // loads.
  ASSERT_EQ(other.acquire(dir() / "skytally.lock"), platform::InstanceLock::Outcome::Acquired);
  prompts().expect("There is an instance of Ferrow running.  Please start it.", "Skytally");
  // The end of the program arrives as an exception, so the test can go on and see that the port's
  // journal is empty.
  EXPECT_THROW(p.gps(), platform::ProgramEnded);
  EXPECT_TRUE(port().journal().empty());
}

TEST_F(PortWindow, TheFirstInstanceHoldsTheLockUntilItsContextGoes) {
  p.gps();
  platform::InstanceLock other;
  // The load took the lock, so a second lock object gets Busy for the same file, even inside one
  // process.
  EXPECT_EQ(other.acquire(dir() / "skytally.lock"), platform::InstanceLock::Outcome::Busy);
}

TEST_F(PortWindow, LoadMakesTheProgramFolderCurrent) {
  // The current folder belongs to the whole process. It is saved and put back so that the tests
  // run afterwards do not start in the program's folder.
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir());
  p.gps();
  EXPECT_EQ(std::filesystem::current_path(), platform::programFolder());
  std::filesystem::current_path(before);
}

// SKYTALLY_HOME=h names h in the folder the program was started from, also
// once the program is in its own folder.
TEST_F(PortWindow, ARelativeSettingsFolderStaysTheOneNamedAtStart) {
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(dir());
  // As the program reads it at start.
  p.paths = platform::Paths::fromEnvironment(
      [](const char* name) -> const char* { return std::string_view(name) == "SKYTALLY_HOME" ? "h" : nullptr; });
  // This has to come before p.gps(): the load changes the current folder, and "h" must be created
  // under the one the program was started from.
  ASSERT_TRUE(skytally::commands::EnsureSettingsFolder(p));
  p.gps();
  const auto entered = std::filesystem::current_path();
  // The value is written while the program's folder is current. If the path were still relative
  // here, the file would land there instead of in dir()/h.
  skytally::commands::WriteIniValue(p, skytally::commands::ini::InitAlt, "150");
  std::filesystem::current_path(before);
  EXPECT_EQ(entered, platform::programFolder());
  EXPECT_EQ(p.paths.settingsIni(), dir() / "h" / "tallysky.ini");
  EXPECT_EQ(ini("GPS", "INIT_ALT"), "150");
  EXPECT_TRUE(prompts().log().empty());
}

// One row of the restore table. The stored texts and the unavailable ports are the input, and the
// rest is what the load must leave behind, with the boxes in the order they appear.
struct RestoreCase {
  const char* name;
  const char* storedPort;
  const char* autoRun;
  std::vector<int> unavailable;
  int port;                  // CommPort after load
  std::vector<int> checked;  // checked port items
  bool open;                 // port open after load
  bool running;              // Running flag after load
  std::vector<std::string> boxes;
  int beeps;
};

class PortRestore : public PortWindow, public ::testing::WithParamInterface<RestoreCase> {};

TEST_P(PortRestore, RestoresPortAndAutoRun) {
  const RestoreCase& c = GetParam();
  // The load runs inside p.gps() below, so the stored values, missing ports and expected boxes are
  // all in place first.
  store(c.storedPort, c.autoRun);
  for (int n : c.unavailable) port().setAvailable(n, false);
  for (const auto& b : c.boxes) prompts().expect(b, "Skytally");
  GPS& gps = p.gps();
  EXPECT_EQ(gps.Comm1.commPort(), c.port);
  EXPECT_EQ(checkedPorts(), c.checked);
  EXPECT_EQ(gps.Comm1.portOpen(), c.open);
  EXPECT_EQ(gps.RunFlag.checked(), c.running);
  EXPECT_EQ(prompts().beeps(), c.beeps);
  // The load always leaves the port at 9600 baud.
  EXPECT_EQ(gps.Comm1.settings(), "9600,N,8,1");
}

// Shown with one beep when the stored port cannot be used. The load then falls back to port 1.
const char* const kNotAvailable = "The selected port is not available.";
// Shown when auto-run was wanted but the port cannot be opened, and it adds no beep of its own.
const char* const kCommNotAvailable = "The selected communications port is not available.  Please select another.";

// Auto-run is on when the stored text contains "true" in upper or lower case, so "xTRUEx" counts
// and "yes" does not. In AutoRunWithoutPort, port 1 is missing: the first box and the beep are for
// the restore, the second box is for the attempt to run, and the program stays stopped.
INSTANTIATE_TEST_SUITE_P(
    Table, PortRestore,
    ::testing::Values(
        RestoreCase{"Com3", "3", "False", {}, 3, {3}, false, false, {}, 0},
        RestoreCase{"Zero", "0", "False", {}, 1, {1}, false, false, {kNotAvailable}, 1},
        RestoreCase{"NoNumber", "abc", "False", {}, 1, {1}, false, false, {kNotAvailable}, 1},
        // Only the four ports of the menu are accepted.
        RestoreCase{"Com7", "7", "False", {}, 1, {1}, false, false, {kNotAvailable}, 1},
        RestoreCase{"Com3Missing", "3", "False", {3}, 1, {1}, false, false, {kNotAvailable}, 1},
        // The port in use keeps its check mark even when it was the one asked for.
        RestoreCase{"CurrentPortMissing", "1", "False", {1}, 1, {1}, false, false, {kNotAvailable}, 1},
        RestoreCase{"AutoRunTrue", "2", "true", {}, 2, {2}, true, true, {}, 0},
        RestoreCase{"AutoRunInsideText", "2", "xTRUEx", {}, 2, {2}, true, true, {}, 0},
        RestoreCase{"AutoRunYes", "2", "yes", {}, 2, {2}, false, false, {}, 0},
        RestoreCase{"AutoRunWithoutPort", "1", "True", {1}, 1, {1}, false, false,
                    {kNotAvailable, kCommNotAvailable}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// With nothing stored, the load takes port 1 and stays stopped without a box, whereas a stored "0"
// or "abc" is reported.
TEST_F(PortWindow, NothingStoredRestoresComOneStopped) {
  GPS& gps = p.gps();
  EXPECT_EQ(gps.Comm1.commPort(), 1);
  EXPECT_FALSE(gps.Comm1.portOpen());
  EXPECT_FALSE(gps.RunFlag.checked());
  EXPECT_EQ(gps.LED.backColor(), forms::color::kRed);
}

// The lamp and the menu item share one toggle, so either can undo the other: the lamp starts here
// and the item stops. Flag, port and lamp colour must change together.
TEST_F(PortWindow, TheLampAndTheMenuItemToggleTheFlagThePortAndTheLamp) {
  GPS& gps = p.gps();
  gps.LED.click();
  EXPECT_TRUE(gps.RunFlag.checked());
  EXPECT_TRUE(gps.Comm1.portOpen());
  EXPECT_EQ(gps.LED.backColor(), forms::color::kGreen);
  gps.RunFlag.click();
  EXPECT_FALSE(gps.RunFlag.checked());
  EXPECT_FALSE(gps.Comm1.portOpen());
  EXPECT_EQ(gps.LED.backColor(), forms::color::kRed);
}

TEST_F(PortWindow, AToggleThatCannotOpenThePortLeavesItStopped) {
  GPS& gps = p.gps();
  // A busy port exists but cannot be opened, which is a different case from the unavailable ports
  // of the restore table. The toggle has to leave the flag off and the lamp red.
  port().setBusy(1);
  prompts().expect("Could not open port.", "Skytally");
  gps.LED.click();
  EXPECT_FALSE(gps.RunFlag.checked());
  EXPECT_EQ(gps.LED.backColor(), forms::color::kRed);
  EXPECT_FALSE(gps.Comm1.portOpen());
}

TEST_F(PortWindow, AnOrderlyUnloadStoresPortAndAutoRun) {
  store("3", "True");
  p.gps();
  p.forms.unload("GPS");
  EXPECT_EQ(stored("Commport", "Port", "Number"), "3");
  EXPECT_EQ(stored("AutoRun", "RunFlag", "AutoRun"), "True");

  // The window was unloaded above, so this call loads it anew with "True" restored. The check mark
  // at the time of unloading decides what is stored, hence "False" below.
  p.gps().RunFlag.setChecked(false);
  p.gps().ExitGP.click();
  EXPECT_FALSE(p.forms.isLoaded("GPS"));
  EXPECT_EQ(stored("AutoRun", "RunFlag", "AutoRun"), "False");
}

// A lost port or auto-run choice is not silent: the user is told once, as
// for the settings file, and again only after a save has worked in between.
TEST_F(PortWindow, AnUnloadWhoseSavesFailTellsTheUserOnceUntilASaveWorks) {
  // The box shows a fixed sentence, two carriage returns and then the text of the failed status as
  // it came.
  const std::string told = "The settings were not saved.\r\r/cfg/usersettings.ini: Permission denied";
  userSettings().failSaves(platform::Status::fail(platform::err::kFileError, "/cfg/usersettings.ini: Permission denied"));
  p.gps();
  prompts().expect(told, "Skytally - Error");
  p.forms.unload("GPS");
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().last()->icon, platform::MsgIcon::Exclamation);
  // The failed save left nothing behind.
  EXPECT_EQ(stored("Commport", "Port", "Number"), "<none>");

  // The window is a new one each time, so the fact that the user has been told must be kept
  // somewhere that outlives it.
  p.gps();
  p.forms.unload("GPS");  // still failing: no second box
  EXPECT_EQ(prompts().log().size(), 1u);

  // A save that works shows no box, but it arms the warning again: the next failure makes the
  // second entry in the log.
  userSettings().failSaves(platform::Status::ok());
  p.gps();
  p.forms.unload("GPS");
  EXPECT_EQ(stored("AutoRun", "RunFlag", "AutoRun"), "False");
  EXPECT_EQ(prompts().log().size(), 1u);

  userSettings().failSaves(platform::Status::fail(platform::err::kFileError, "/cfg/usersettings.ini: Permission denied"));
  p.gps();
  prompts().expect(told, "Skytally - Error");
  p.forms.unload("GPS");
  EXPECT_EQ(prompts().log().size(), 2u);
}

TEST_F(PortWindow, ChoosingAPortThatOpensChecksItAndLeavesItOpen) {
  GPS& gps = p.gps();
  gps.Port[4].click();
  EXPECT_EQ(gps.Comm1.commPort(), 4);
  EXPECT_TRUE(gps.Comm1.portOpen());
  EXPECT_EQ(checkedPorts(), std::vector<int>{4});
  // The same port again while it is open changes nothing.
  port().clearJournal();
  // The handler is called directly with the port that is already open. An empty journal shows that
  // it was neither closed nor opened again.
  skytally::ui::Port_Click(p, 4);
  EXPECT_TRUE(port().journal().empty());
}

TEST_F(PortWindow, TheCreditsBoxHasTheProgramsTitle) {
  prompts().answer(platform::MsgAnswer::Ok);
  p.gps().About.click();
  // The next line uses the pointer, so the test has to stop here if no box was shown.
  ASSERT_NE(prompts().last(), nullptr);
  EXPECT_EQ(prompts().last()->title, "Skytally");
}

}  // namespace
