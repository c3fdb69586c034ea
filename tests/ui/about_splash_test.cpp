// The About box (centring, the system-information tool) and the splash window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/ui/ui_fixture.h"
#include "ui/about_splash.h"
#include "ui/navigation_fm.h"

namespace {

using platform::KeyRoot;
using platform::KeyValue;
using skytally::ui::frmAbout;
using skytally::ui::frmSplash;

constexpr const char* kToolKey = "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO";
constexpr const char* kFolderKey = "SOFTWARE\\Microsoft\\Shared Tools Location";

// Process starts go to a recorder in place of the platform's own. It notes the path before it
// answers, so a start that fails is still counted in started; the answer is whatever startResult
// holds at that moment.
class About : public uitest::UiTest {
 protected:
  About() {
    p.ui.startProcess = [this](const std::string& path) {
      started.push_back(path);
      return startResult;
    };
  }
  std::vector<std::string> started;
  platform::Status startResult;
};

TEST_F(About, TheFirstKeyStartsItsPathWithoutLookingForTheFile) {
  p.ui.systemKeys.set(KeyRoot::LocalMachine, kToolKey, "PATH", KeyValue::text("/opt/tools/sysinfo"));
  p.forms.get<frmAbout>().cmdSysInfo.click();
  EXPECT_EQ(started, std::vector<std::string>{"/opt/tools/sysinfo"});
}

// The folder value alone starts nothing. The tool's name is joined to the folder and the file must
// exist, so the first call ends in the box and the second, after the file is made, in a start.
TEST_F(About, TheFolderKeyNeedsTheToolInTheFolder) {
  p.ui.systemKeys.set(KeyRoot::LocalMachine, kFolderKey, "MSINFO", KeyValue::text(dir().string()));
  prompts().expect("System Information Is Unavailable At This Time", "Skytally");
  skytally::ui::StartSysInfo(p);
  EXPECT_TRUE(started.empty());

  std::ofstream(dir() / "MSINFO32.EXE") << "tool";
  skytally::ui::StartSysInfo(p);
  EXPECT_EQ(started, std::vector<std::string>{(dir() / "MSINFO32.EXE").string()});
}

// Two causes lead to one box. Without keys no start is tried; with a path stored the start is
// tried once and its failure status brings the box, hence one entry in started.
TEST_F(About, NoKeysOrAToolThatDoesNotStartGiveTheSameBox) {
  prompts().expect("System Information Is Unavailable At This Time");
  skytally::ui::StartSysInfo(p);
  EXPECT_TRUE(started.empty());

  p.ui.systemKeys.set(KeyRoot::LocalMachine, kToolKey, "PATH", KeyValue::text("/nowhere"));
  startResult = platform::Status::fail(platform::err::kFileError);
  prompts().expect("System Information Is Unavailable At This Time");
  skytally::ui::StartSysInfo(p);
  EXPECT_EQ(started.size(), 1u);
}

// One stored value, the result the read should return, and the text the caller's string should
// hold afterwards.
struct KeyCase {
  const char* name;
  KeyValue stored;
  bool found;
  const char* text;
};

class KeyValues : public uitest::UiTest, public ::testing::WithParamInterface<KeyCase> {};

// The key and the value name are stored in one case and asked for in another, so the lookup has to
// ignore case. The string begins as "before" to show whether the call wrote to it.
TEST_P(KeyValues, ReadAsText) {
  p.ui.systemKeys.set(KeyRoot::LocalMachine, "SOFTWARE\\Test", "Value", GetParam().stored);
  std::string value = "before";
  EXPECT_EQ(skytally::ui::GetKeyValue(p, KeyRoot::LocalMachine, "software\\TEST", "value", value), GetParam().found);
  EXPECT_EQ(value, GetParam().text);
}

// The number 305419896 is 0x12345678: its four bytes differ, so a wrong byte order would print
// another decimal number. A binary value counts as found but leaves the caller's text alone.
INSTANTIATE_TEST_SUITE_P(
    Table, KeyValues,
    ::testing::Values(KeyCase{"TextWithItsZero", KeyValue::text("C:\\tool.exe"), true, "C:\\tool.exe"},
                      KeyCase{"TextWithoutZero", KeyValue::text("C:\\tool.exe", false), true, "C:\\tool.exe"},
                      KeyCase{"EmptyText", KeyValue::text(""), true, ""},
                      KeyCase{"Number", KeyValue::dword(305419896), true, "305419896"},
                      KeyCase{"OtherTypeKeepsTheValue", KeyValue{platform::key_type::kBinary, {1, 2}}, true, "before"}),
    [](const auto& info) { return std::string(info.param.name); });

// Unlike a value of another type, a missing one clears the caller's string.
TEST_F(About, AMissingValueReadsEmptyAndFalse) {
  std::string value = "before";
  EXPECT_FALSE(skytally::ui::GetKeyValue(p, KeyRoot::LocalMachine, kToolKey, "PATH", value));
  EXPECT_EQ(value, "");
}

TEST_F(About, OpensCentredOnTheScreenAndOkUnloadsIt) {
  // Sizes are in twips, 15 to a pixel here. The screen is 15360 by 11520, so the box lands at left
  // 4680 and top 3510.
  p.forms.setScreenSize(1024 * 15, 768 * 15);
  frmAbout& about = p.forms.get<frmAbout>();
  // 400 x 300 pixels.
  EXPECT_EQ(about.geometry().width, 6000);
  EXPECT_EQ(about.geometry().height, 4500);
  EXPECT_EQ(about.geometry().left, (15360 - 6000) / 2);
  EXPECT_EQ(about.geometry().top, (11520 - 4500) / 2);
  about.cmdOK.click();
  EXPECT_FALSE(p.forms.isLoaded("frmAbout"));
}

// (6001 - 6000) / 2 gives 0, and (5000 - 6000) / 2 gives -500: the left edge is not held at zero
// when the box is wider than the screen.
TEST_F(About, AnOddDifferenceDropsTheHalf) {
  p.forms.setScreenSize(6001, 4501);
  EXPECT_EQ(p.forms.get<frmAbout>().geometry().left, 0);
  // The box takes its place when it is loaded, so it must be unloaded before the new screen size
  // can show.
  p.forms.unload("frmAbout");
  p.forms.setScreenSize(5000, 4500);  // a screen smaller than the box
  EXPECT_EQ(p.forms.get<frmAbout>().geometry().left, -500);
}

TEST_F(About, TheDesignTexts) {
  frmAbout& about = p.forms.get<frmAbout>();
  EXPECT_EQ(about.caption(), "About Skytally");
  EXPECT_EQ(about.lblTitle.caption(), "Tessaron Systems Skytally Software");
  EXPECT_EQ(about.lblVersion.caption(), "Version 1.18  Dated: 03-30-2001");
  EXPECT_EQ(about.cmdSysInfo.caption(), "&System Info...");
}

class Splash : public uitest::UiTest {};

TEST_F(Splash, OkHidesItAndShowsTheMainWindow) {
  start();
  // Hidden first, so that its being visible at the end can only come from the click.
  p.nav().hide();
  frmSplash& splash = p.forms.get<frmSplash>();
  splash.show();
  splash.Spalsh_ok.click();
  EXPECT_FALSE(p.forms.get<frmSplash>().visible());
  EXPECT_TRUE(p.nav().visible());
}

TEST_F(Splash, DoubleClickOnTheFrame) {
  prompts().expect("Harnessing the Power of ActiveX !!", "Skytally");
  p.forms.get<frmSplash>().Frame1.dblClick();
}

TEST_F(Splash, TheDesignTexts) {
  frmSplash& s = p.forms.get<frmSplash>();
  EXPECT_EQ(s.lblProductName.caption(), "\"Skytally\"");
  EXPECT_EQ(s.lblPlatform.caption(), "for Windows 2000");
  EXPECT_EQ(s.lblWarning.caption(), " Warning: GPS Systems may cause you to find your whereabouts");
  EXPECT_EQ(s.caption(), "");
}

}  // namespace
