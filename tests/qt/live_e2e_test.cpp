// The whole program live: its real windows on the Qt front end (offscreen),
// the real serial port on the simulated receiver's pseudo-terminal as COM1,
// File > Run chosen from the menu. Within seconds the main window shows the
// simulated time and position and the satellite list fills; Stop ends it.
// Pictures of the live main window and the sky plot go to the build tree.
// The Keldor build on the simulated timing receiver likewise.
#include <gtest/gtest.h>

#include <QDir>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <optional>
#include <cstdlib>
#include <string>

#include "live_program.h"
#include "tests/tools/run_choice_session.h"
#include "platform/qt/widgets.h"
#include "tests/support/display_texts.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/outer_space.h"
#include "ui/views.h"

namespace {

namespace sim = skytally::sim;
using qttest::kLiveWithinMs;
using qttest::LiveProgram;

struct LiveCase {
  const char* name;
  sim::Protocol protocol;
  const char* dataType;
  const char* date;  // the NMEA date carries two year digits
};

class LiveEndToEnd : public ::testing::TestWithParam<LiveCase>, protected LiveProgram {
 protected:
  void SetUp() override {
    startOn(GetParam().protocol, GetParam().dataType);
    if (HasFatalFailure()) return;
    // The Keldor build starts listening for the timing receiver's "@@"
    // protocol; this receiver speaks the native protocol, as a timing
    // receiver does once switched, so the program reads it as after a switch.
    p().rx.KeldorSwitchedToBinary = 1;
  }

  void TearDown() override { stopAll(); }

  // File > Run (or Stop) as the user chooses it.
  void chooseRunItem() { choose(p().nav().MnuFileTypeRun[0]); }

  bool live() {
    skytally::ui::NavigationFm& nav = p().nav();
    return nav.NavTimeOfDay.caption() != "UTC Time:  * * * *" && nav.NavLat.caption() != "Latitude:  * * * *" &&
           nav.NavUTCDate.caption() != "UTC Date:  * * * *" &&
           nav.NavTotSatVisible.caption() != "Total Satellites Visible:  * * * *" &&
           p().satellites().Satellite_List.listCount() >= 8 && p().forms.isLoaded("OuterSpace");
  }

  void save(const forms::Form& form, const std::string& name) {
    LiveProgram::save(form, name + "_" + GetParam().name);
  }

  // What the windows show, less what only the link shows differently (the
  // line shown, the file box and its status, the header counts, which a
  // replay does not zero).
  testsupport::DisplayTexts shownTexts() {
    testsupport::DisplayTexts texts = testsupport::displayTexts(p().forms);
    for (const char* key : {"NavigationFm.NavRxData", "NavigationFm.LogFileName", "NavigationFm.LogFileNameStatus",
                            "frmOptions.NavHdrPktStats"}) {
      texts.erase(key);
    }
    return texts;
  }

  static double numberAfterColon(const std::string& text) { return std::atof(text.substr(text.find(':') + 1).c_str()); }
};

TEST_P(LiveEndToEnd, RunShowsTheReceiverLiveAndStopEndsIt) {
  ASSERT_FALSE(p().running());
  chooseRunItem();
  ASSERT_TRUE(p().running());
  EXPECT_EQ(port_.devicePath(), receiver_->devicePath());

  ASSERT_TRUE(loop_.runUntil([&] { return live(); }, kLiveWithinMs))
      << p().nav().NavTimeOfDay.caption() << " / " << p().nav().NavLat.caption() << " / "
      << p().satellites().Satellite_List.listCount() << " satellites";

  skytally::ui::NavigationFm& nav = p().nav();
  // The simulated clock started at 10:20:30 on 5 March 2024.
  EXPECT_TRUE(nav.NavTimeOfDay.caption().starts_with("UTC Time:  10:2")) << nav.NavTimeOfDay.caption();
  EXPECT_EQ(nav.NavUTCDate.caption(), std::string("UTC Date:  ") + GetParam().date);
  // Round a small circle at 33.75 N 117.83 W (the NMEA path shows whole
  // degrees in this format, the binary path a signed decimal).
  const std::string lat = nav.NavLat.caption(), lon = nav.NavLon.caption();
  EXPECT_NEAR(std::abs(numberAfterColon(lat)), 33.5, 0.5) << lat;
  EXPECT_TRUE(lat.ends_with(" N")) << lat;
  EXPECT_NEAR(std::abs(numberAfterColon(lon)), 117.5, 0.5) << lon;
  EXPECT_TRUE(lon.ends_with(" W")) << lon;
  EXPECT_LE(p().satellites().Satellite_List.listCount(), 12);
  EXPECT_EQ(nav.NavTotSatVisible.caption(),
            "Total Satellites Visible: " + std::to_string(p().satellites().Satellite_List.listCount()));
  EXPECT_GT(p().stats.GoodDataPkts, 0);

  qttest::settle();
  save(p().nav(), "main");
  save(p().outerSpace(), "sky");

  chooseRunItem();
  EXPECT_FALSE(p().running());
  EXPECT_FALSE(p().nav().Timer1.enabled());
  EXPECT_FALSE(port_.portOpen());
  EXPECT_EQ(p().nav().MnuFileTypeRun[0].caption(), "&Run");
  EXPECT_TRUE(prompts_.log().empty());

  receiver_->stop();
  EXPECT_GT(receiver_->stats().epochs, 0u);
}

// The same session recorded from the start (Options > "Datalog to a File"),
// stopped, then replayed (Options > "Replay a Datalog") at 0.1 s a line with
// the bar's Play: the windows end showing what they showed when live.
TEST_P(LiveEndToEnd, ARecordedSessionReplaysToTheSameTexts) {
  const std::string gps = home_.path().string() + "/session.gps";
  prompts_.answerFile(gps);
  view_->action(p().nav().MnuOptionsType[1])->trigger();
  ASSERT_EQ(p().nav().LogFileNameStatus.caption(), "LOGGING");
  chooseRunItem();
  ASSERT_TRUE(loop_.runUntil([&] { return live(); }, kLiveWithinMs));
  loop_.runFor(2000);
  chooseRunItem();  // Stop: the recording is closed with its settings
  const testsupport::DisplayTexts shownLive = shownTexts();
  // On a loaded machine the simulator can stall within a message long enough
  // for the live reader to give it up; such a message is recorded cut short
  // and must count bad in the replay as it did live, no more.
  const auto liveBad = p().stats.DataPktStats.BadCount;

  prompts_.answerFile(gps);
  view_->action(p().nav().MnuOptionsType[2])->trigger();
  ASSERT_EQ(p().nav().LogFileNameStatus.caption(), "Click FILE-RUN");
  p().rec.ReplayStepDelay = 100;
  QTimer::singleShot(200, [&] {
    auto* bar = dynamic_cast<platform::qt::ReplayBarWidget*>(view_->widget(p().nav().NavReplayControl));
    ASSERT_NE(bar, nullptr);
    bar->button(forms::ReplayBar::Button::Play)->click();
  });
  chooseRunItem();  // returns when the replay has ended
  EXPECT_EQ(p().nav().LogFileNameStatus.caption(), "EOF");
  EXPECT_EQ(p().stats.DataPktStats.BadCount, liveBad);
  const testsupport::DisplayTexts shownReplayed = shownTexts();
  for (const auto& [key, text] : shownLive) EXPECT_EQ(shownReplayed.at(key), text) << key;
  qttest::settle();
  save(p().nav(), "replayed");
}

INSTANTIATE_TEST_SUITE_P(Protocols, LiveEndToEnd,
                         ::testing::Values(LiveCase{"nmea", sim::Protocol::Nmea, "NMEA", "03-05-24"},
                                           LiveCase{"binary", sim::Protocol::Binary, "BINARY", "03-05-2024"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program killed (SIGKILL) while it records, a recording chosen during
// the run under a name typed without ".gps": what it left on the disk
// replays, its settings file whole. The program runs in a process of its
// own, which kills itself once the recording holds a dozen lines.
class ProgramToKill : protected LiveProgram {
 public:
  void recordAndDie(const std::string& folder, sim::Protocol protocol, const char* dataType) {
    startOn(protocol, dataType);
    p().rx.KeldorSwitchedToBinary = 1;
    choose(p().nav().MnuFileTypeRun[0]);
    loop_.runFor(3000);
    prompts_.answerFile(folder + "/killed");
    choose(p().nav().MnuOptionsType[1]);
    (void)loop_.runUntil([&] { return runchoice::dataLines(folder + "/killed.gps").size() >= 12; }, kLiveWithinMs);
    // Where its own settings lived, for the test to clear away.
    std::ofstream(folder + "/home") << home_.path().string();
    std::raise(SIGKILL);
  }
};

class KilledWhileRecording : public ::testing::TestWithParam<LiveCase> {};

TEST_P(KilledWhileRecording, WhatItRecordedReplays) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process that dies runs this test again from its start: it takes the
  // folder the test made from the environment.
  constexpr const char* kFolder = "SKYTALLY_TEST_KILLED_FOLDER";
  std::optional<testsupport::TempDir> folder;
  std::string dir;
  if (const char* made = std::getenv(kFolder)) {
    dir = made;
  } else {
    folder.emplace();
    dir = folder->path().string();
    ::setenv(kFolder, dir.c_str(), 1);
  }
  EXPECT_EXIT(ProgramToKill().recordAndDie(dir, GetParam().protocol, GetParam().dataType),
              ::testing::KilledBySignal(SIGKILL), "");
  ::unsetenv(kFolder);
  std::error_code ec;
  std::filesystem::remove_all(runchoice::contents(dir + "/home"), ec);

  const std::string settings = runchoice::contents(dir + "/killed.ini");
  EXPECT_TRUE(settings.starts_with("[GPS]\r\nINIT_UTC_OF=")) << settings;
  EXPECT_NE(settings.find(std::string("\r\nNMEA_BINARY=") + (GetParam().protocol == sim::Protocol::Nmea ? "0" : "1") +
                          "\r\nRS232_USB=0\r\nBAUD=1\r\n"),
            std::string::npos)
      << settings;
  const std::vector<std::string> lines = runchoice::dataLines(dir + "/killed.gps");
  ASSERT_GE(lines.size(), 12u);
  const runchoice::Replayed replayed = runchoice::replayInAFreshProgram(dir + "/killed.gps", skytally::kKeldorDefault);
  EXPECT_EQ(replayed.status, "EOF");
  // Every line it holds is one message read; the last may have been cut by the kill.
  EXPECT_LE(replayed.bad, 1);
  EXPECT_GE(replayed.decodes.size() + 1, lines.size());
}

INSTANTIATE_TEST_SUITE_P(Protocols, KilledWhileRecording,
                         ::testing::Values(LiveCase{"nmea", sim::Protocol::Nmea, "NMEA", ""},
                                           LiveCase{"binary", sim::Protocol::Binary, "BINARY", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// The Keldor build on the simulated timing receiver: File > Run reads its
// "@@" seconds (time, position, status, the eight channels; the messages of
// an ID the program does not know count as nothing), a Keldor menu command
// is answered in a box, and the switch to the native protocol brings the
// native messages in. Pictures of the main and channel windows.
class KeldorEndToEnd : public ::testing::Test, protected LiveProgram {
 protected:
  void SetUp() override { startOn(sim::Protocol::Keldor, "BINARY", skytally::Config{.keldorOption = true}); }
  void TearDown() override { stopAll(); }
};

TEST_F(KeldorEndToEnd, RunShowsTheTimingReceiverAndTheSwitchBringsTheNativeProtocol) {
  skytally::ui::NavigationFm& nav = p().nav();
  ASSERT_EQ(nav.caption(), "Skytally - Keldor Navigation");
  choose(nav.MnuFileTypeRun[0]);
  ASSERT_TRUE(p().running());
  EXPECT_TRUE(p().nav().mnuKeldor.enabled());

  // Six seconds of "@@": one message of an unknown ID at least.
  const auto live = [&] {
    return p().nav().NavTimeOfDay.caption() != "UTC Time:  * * * *" && p().channels().Channel_List.listCount() >= 4 &&
           p().stats.GoodDataPkts >= 6;
  };
  ASSERT_TRUE(loop_.runUntil(live, kLiveWithinMs))
      << p().nav().NavTimeOfDay.caption() << " / " << p().channels().Channel_List.listCount() << " channels / "
      << p().stats.GoodDataPkts << " good";
  EXPECT_TRUE(p().nav().NavTimeOfDay.caption().starts_with("UTC Time:  10:2")) << p().nav().NavTimeOfDay.caption();
  EXPECT_EQ(p().nav().NavUTCDate.caption(), "UTC Date:  03-05-2024");
  const std::string lat = p().nav().NavLat.caption(), lon = p().nav().NavLon.caption();
  EXPECT_TRUE(lat.starts_with("Latitude: 33.")) << lat;
  EXPECT_TRUE(lat.ends_with(" N")) << lat;
  EXPECT_TRUE(lon.starts_with("Longitude: -117.")) << lon;
  EXPECT_TRUE(lon.ends_with(" W")) << lon;
  EXPECT_EQ(p().nav().NavStat.caption(), "NavStatus: 3D Fix");
  EXPECT_EQ(p().channels().Channel_List_Lbl.caption(),
            "MODE      FLAGS                     USING FOR             C/No");
  EXPECT_EQ(p().stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p().stats.DataPktStats.TotalCount, p().stats.GoodDataPkts);

  p().channels().show();
  qttest::settle();
  save(p().nav(), "main_keldor");
  save(p().channels(), "channels_keldor");

  // Keldor > Cf: the receiver confirms in a box.
  prompts_.expect("@@Cf\r\rReceiver has been Set to Defaults\r", "Keldor Message Received");
  choose(p().nav().mnuKeldorType[0]);
  ASSERT_TRUE(loop_.runUntil([&] { return prompts_.log().size() == 1; }, kLiveWithinMs));

  // The switch: "Wb01" out, and the receiver talks native binary, which the
  // program reads from then on (the receiver's "@@" confirmation with it).
  choose(p().nav().mnuKeldorType[16]);
  EXPECT_EQ(p().rx.KeldorSwitchedToBinary, 1);
  EXPECT_TRUE(p().nav().mnuMessage.enabled());
  EXPECT_FALSE(p().nav().mnuKeldor.enabled());
  ASSERT_TRUE(loop_.runUntil([&] { return p().satellites().Satellite_List.listCount() >= 8; }, kLiveWithinMs))
      << p().satellites().Satellite_List.listCount() << " satellites";
  EXPECT_EQ(prompts_.log().size(), 1u);

  choose(p().nav().MnuFileTypeRun[0]);
  EXPECT_FALSE(p().running());
  receiver_->stop();
  EXPECT_GE(receiver_->stats().replies, 2u);
  EXPECT_EQ(receiver_->stats().badInput, 0u);
}

}  // namespace
