// File > Run and Stop: live starts and stops on RS232 and USB, the port that
// is already open or cannot be opened, the display reset, the Keldor
// variant, a recording at Stop, and the replay path through its seams.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "platform/file_slots.h"
#include "platform/profile.h"
#include "prodtest/forms.h"
#include "tests/ui/live_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"
#include "ui/run_stop.h"
#include "ui/views.h"

namespace {

using livetest::LiveTest;
using skytally::ui::NavigationFm;

constexpr int kMsg1102 = 1102, kMsg1003 = 1003, kMsg1012 = 1012;
const std::vector<int> kOutputEnables{kMsg1102, kMsg1003, kMsg1012};

class RunStop : public LiveTest {
 protected:
  // Stopped: the Running flag, the port, the timer, the lamps and the caption.
  void expectStopped() {
    NavigationFm& nav = p.nav();
    EXPECT_FALSE(p.running());
    EXPECT_FALSE(p.gps().Comm1.portOpen());
    EXPECT_FALSE(nav.Timer1.enabled());
    EXPECT_EQ(nav.dataRx.backColor(), forms::color::kRed);
    EXPECT_EQ(p.gps().LED.backColor(), forms::color::kRed);
    EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Run");
  }
  void expectRunning() {
    NavigationFm& nav = p.nav();
    EXPECT_TRUE(p.running());
    EXPECT_TRUE(p.gps().Comm1.portOpen());
    EXPECT_TRUE(nav.Timer1.enabled());
    EXPECT_EQ(nav.dataRx.backColor(), forms::color::kGreen);
    EXPECT_EQ(p.gps().LED.backColor(), forms::color::kGreen);
    EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Stop");
  }
  struct MenuState {
    bool messages, view, setRcvr;
    bool operator==(const MenuState&) const = default;
  };
  MenuState menus() {
    NavigationFm& nav = p.nav();
    return {nav.mnuMessage.enabled(), nav.MnuWindow.enabled(), nav.MnuSet.enabled()};
  }
};

TEST_F(RunStop, SerialStartInBinaryEnablesTheMenusAndAsksForTheOutputMessages) {
  startWith("BINARY", "RS232");
  p.ui.UsbSilenceTicks = 100;
  clickRun();
  expectRunning();
  EXPECT_EQ(p.gps().Comm1.inputMode(), platform::InputMode::Binary);
  EXPECT_EQ(menus(), (MenuState{true, true, true}));
  EXPECT_EQ(idsSent(), kOutputEnables);
  EXPECT_EQ(p.ui.UsbSilenceTicks, 0);
  // The USB control is not touched on RS232 at a start.
  EXPECT_TRUE(usbJournal().empty());
}

TEST_F(RunStop, SerialStartInNmeaEnablesViewAndSetRcvrAndStillAsksForTheOutputMessages) {
  startWith("NMEA", "RS232");
  clickRun();
  expectRunning();
  EXPECT_EQ(p.gps().Comm1.inputMode(), platform::InputMode::Text);
  // The windows fill from NMEA too, and Set Rcvr switches the receiver to
  // binary; the Messages menu speaks binary only.
  EXPECT_EQ(menus(), (MenuState{false, true, true}));
  EXPECT_EQ(idsSent(), kOutputEnables);
}

TEST_F(RunStop, StopEndsTheRunAndThePollingAndLeavesTheMenus) {
  startWith("BINARY", "RS232");
  clickRun();
  p.ui.UsbSilenceTicks = 3;
  fakeUsb().clearJournal();
  port().clearOutputs();
  clickRun();
  expectStopped();
  EXPECT_EQ(menus(), (MenuState{true, true, true}));
  // Enabled goes off on RS232 too; the USB link itself is left alone.
  EXPECT_EQ(usbJournal(), std::vector<std::string>{"Enabled=False"});
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(p.ui.UsbSilenceTicks, 0);
  // Bytes that come after Stop are not read.
  port().arrive(livetest::kGga);
  loop().advance(3000);
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  * * * *");
}

TEST_F(RunStop, WhileRunningTheTimerReadsWhatArrives) {
  startWith("NMEA", "RS232");
  clickRun();
  port().arriveAfter(100, livetest::kGga);
  loop().advance(NavigationFm::kSlowPollMs + 50);
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:30");
}

// A USB-serial adapter pulled out during a run: the run ends as Stop ends it,
// a box names the port, and Run works again once the device is back.
TEST_F(RunStop, ADeviceThatGoesAwayEndsTheRunAndRunWorksOnceItIsBack) {
  startWith("NMEA", "RS232");
  clickRun();
  port().disconnect();
  prompts().expect(
      "COM1 went away (device removed?): the run has stopped.\r\rChoose File > Run once the device is back.",
      "Skytally - Error");
  loop().advance(NavigationFm::kSlowPollMs + 50);
  expectStopped();
  EXPECT_EQ(prompts().log().size(), 1u);
  loop().advance(5 * NavigationFm::kSlowPollMs);
  EXPECT_EQ(prompts().log().size(), 1u) << "one box, not one a tick";

  port().setAvailable(1, true);
  clickRun();
  expectRunning();
  port().arriveAfter(100, livetest::kGga);
  loop().advance(NavigationFm::kSlowPollMs + 50);
  EXPECT_EQ(p.nav().NavTimeOfDay.caption(), "UTC Time:  10:20:30");
}

TEST_F(RunStop, AStartResetsTheDisplaysAndZeroesTheCounters) {
  startWith("BINARY", "RS232");
  NavigationFm& nav = p.nav();
  nav.NavLat.setCaption("Latitude:  33.750000d  N");
  nav.NavGpsSec.setCaption("GPS Sec:  12345");
  nav.NavRxData.setText("FF81E803");
  p.options().NavPktStats.setCaption("Bad Data Pkts: 1/3 = 33.33%");
  p.satellites().Satellite_List.addItem("12\t45\t270\t\t44");
  p.satellites().SatGDOP.setCaption("GDOP (Dillution of Precision): 1.5");
  p.channels().Channel_List.addItem("12\tY\tY\tY\t\tY\t       44");
  p.errors().ErrCB_Disp.setCaption("CB (Clock Bias):  12");
  p.stats.GoodDataPkts = 7;
  p.stats.DataPktStats = {1, 3, 33.3};
  p.stats.HdrPktStats = {2, 4, 50.0};
  clickRun();
  EXPECT_EQ(p.nav().NavLat.caption(), "Latitude:  * * * *");
  EXPECT_EQ(p.nav().NavGpsSec.caption(), "GPS Sec:  * * * *");
  EXPECT_EQ(p.nav().NavRxData.text(), "");
  EXPECT_EQ(p.options().NavPktStats.caption(), "Bad Data Pkts:  * * * *");
  EXPECT_EQ(p.options().NavHdrPktStats.caption(), "Bad Hdr Pkts:  * * * *");
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), 0);
  EXPECT_EQ(p.satellites().SatGDOP.caption(), "GDOP (Dillution of Precision): * * * *");
  EXPECT_EQ(p.satellites().SatMaskAngDisp.caption(), "Mask Angle: * * * *");
  EXPECT_EQ(p.channels().Channel_List.listCount(), 0);
  EXPECT_EQ(p.errors().ErrCB_Disp.caption(), "CB (Clock Bias):  * * * *");
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadRatio, 0.0);
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 0);
}

// The lists are rebuilt from the decoders' tables; after a new start they
// hold only what this run received. A satellite group alone (no channel
// status yet) gives no channel lines, as in a freshly started program.
TEST_F(RunStop, ANewRunShowsNoChannelsOfTheRunBefore) {
  startWith("NMEA", "RS232");
  const std::string satellites = livetest::sentence("GPGSV,1,1,02,07,40,083,46,12,17,308,41,,,,,,,,");
  const std::string channels =
      livetest::sentence("PKZVZCH,12,F,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0");
  clickRun();
  // One sentence a pass: the channel status comes a pass later.
  port().arriveAfter(100, satellites);
  port().arriveAfter(NavigationFm::kSlowPollMs + 100, channels);
  loop().advance(2 * NavigationFm::kSlowPollMs + 50);
  ASSERT_EQ(p.channels().Channel_List.items(), std::vector<std::string>{"12\tY\tY\tY\t\tY\t       41"});

  clickRun();
  clickRun();
  port().arriveAfter(100, satellites);
  loop().advance(NavigationFm::kSlowPollMs + 50);
  EXPECT_EQ(p.satellites().Satellite_List.listCount(), 2);
  EXPECT_EQ(p.channels().Channel_List.listCount(), 0);
}

TEST_F(RunStop, AStopResetsNothing) {
  startWith("BINARY", "RS232");
  clickRun();
  p.nav().NavLat.setCaption("Latitude:  33.750000d  N");
  p.stats.GoodDataPkts = 7;
  clickRun();
  EXPECT_EQ(p.nav().NavLat.caption(), "Latitude:  33.750000d  N");
  EXPECT_EQ(p.stats.GoodDataPkts, 7);
}

// What the file box shows before a start: a replay played to its end, a
// recording open, a replay chosen (the live run keeps it for the next Run).
enum class FileBox { PlayedToTheEnd, Recording, ReplayChosen };

struct FileCase {
  const char* name;
  FileBox box;
  bool cleared;
};

class RunStopFileIndications : public RunStop, public ::testing::WithParamInterface<FileCase> {};

TEST_P(RunStopFileIndications, AreClearedByAStartOnlyWithNothingRecordedOrChosen) {
  startWith("BINARY", "RS232");
  NavigationFm& nav = p.nav();
  std::string status;
  switch (GetParam().box) {
    case FileBox::PlayedToTheEnd:
      nav.LogFileName.setText("/data/run.gps");
      status = "EOF";
      break;
    case FileBox::Recording:
      skytally::commands::RecordingOpened(p, "/data/run.gps", "");
      status = "LOGGING";
      break;
    case FileBox::ReplayChosen:
      skytally::commands::ReplayChosen(p, "/data/run.gps");
      status = "Click FILE-RUN";
      break;
  }
  nav.LogFileNameStatus.setCaption(status);
  nav.NavReplayControl.setVisible(true);
  nav.MnuOptionsType[1].setChecked(true);
  // With a replay chosen File > Run would play it: the live start is the
  // protocol switch's restart.
  if (GetParam().box == FileBox::ReplayChosen) {
    skytally::ui::StartLiveRun(p);
  } else {
    clickRun();
  }
  ASSERT_TRUE(p.rec.liveRunning());
  const bool cleared = GetParam().cleared;
  EXPECT_EQ(p.nav().LogFileName.text(), cleared ? "" : "/data/run.gps");
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), cleared ? "" : status);
  EXPECT_EQ(p.nav().NavReplayControl.visible(), !cleared);
  EXPECT_EQ(p.nav().MnuOptionsType[1].checked(), !cleared);
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, RunStopFileIndications,
                         ::testing::Values(FileCase{"PlayedToTheEnd", FileBox::PlayedToTheEnd, true},
                                           FileCase{"Recording", FileBox::Recording, false},
                                           FileCase{"ReplayChosen", FileBox::ReplayChosen, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunStop, APortLeftOpenIsClosedAndReopenedAfterAPauseWithoutABox) {
  startWith("BINARY", "RS232");
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));  // as a speed change leaves it
  port().clearJournal();
  clickRun();
  const std::vector<std::string> expected{"PortOpen=True !8005", "PortOpen=False", "PortOpen=True", "InputMode=1"};
  EXPECT_EQ(port().journal(), expected);
  expectRunning();
  EXPECT_EQ(idsSent(), kOutputEnables);
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(RunStop, ASecondRunClickDuringTheReopenPauseIsIgnored) {
  startWith("BINARY", "RS232");
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  loop().post([this] { clickRun(); });  // the user clicks Run again inside the pause
  loop().post([this] { p.nav().dataRx.click(); });  // and the lamp
  clickRun();
  expectRunning();
  EXPECT_TRUE(p.gps().Comm1.portOpen());
  EXPECT_EQ(idsSent(), kOutputEnables);
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(RunStop, TheReopenWaitsTwoHundredMillisecondsWithEventsRunning) {
  startWith("BINARY", "RS232");
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  const std::uint64_t before = loop().elapsed();
  bool ranMeanwhile = false;
  loop().callAfter(100, [&] { ranMeanwhile = !p.gps().Comm1.portOpen(); });
  clickRun();
  EXPECT_GE(loop().elapsed() - before, 200u);
  EXPECT_TRUE(ranMeanwhile);
}

TEST_F(RunStop, APortThatCannotBeReopenedLeavesEverythingStopped) {
  startWith("BINARY", "RS232");
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  // Taken by another program the moment it is let go.
  loop().callAfter(50, [&] { port().setBusy(1); });
  prompts().expect("Could not open port.", "Skytally");
  clickRun();
  expectStopped();
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(menus(), (MenuState{false, false, false}));
}

TEST_F(RunStop, APortThatDoesNotOpenSaysSoAndStartsNothing) {
  startWith("BINARY", "RS232");
  port().setAvailable(1, false);
  prompts().expect("Could not open port.", "Skytally");
  clickRun();
  expectStopped();
  EXPECT_TRUE(port().written().empty());
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().log()[0].buttons, platform::MsgButtons::Ok);
}

TEST_F(RunStop, RunAndStopWriteTheRecordingsSettingsAndStopClosesItsFile) {
  startWith("BINARY", "RS232");
  const std::string gps = (dir() / "run.gps").string(), ini = (dir() / "run.ini").string();
  prompts().answerFile(gps);
  p.hooks.RecordLiveData();
  ASSERT_EQ(p.rec.RecordActive(), 1);
  p.nav().NavInitPosALT.setText("150");
  clickRun();
  // The settings the run starts with; the recording goes on across Run.
  EXPECT_EQ(platform::readProfileString(ini, "GPS", "INIT_ALT", "", 32), "150");
  EXPECT_TRUE(p.files.isOpen(skytally::commands::kRecordFile));
  p.nav().NavInitPosALT.setText("160");
  clickRun();
  // Stop writes them again and closes the file.
  EXPECT_EQ(platform::readProfileString(ini, "GPS", "INIT_ALT", "", 32), "160");
  EXPECT_FALSE(p.files.isOpen(skytally::commands::kRecordFile));
  EXPECT_EQ(p.rec.RecordActive(), 0);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "IDLE");
}

// --- USB ---

TEST_F(RunStop, UsbRunHappensInsideTheControlsPollingUntilStop) {
  startWith("BINARY", "USB");
  EXPECT_EQ(p.nav().Timer1.interval(), 100u);
  MenuState during{};
  bool runningDuring = false;
  loop().callAfter(1000, [&] {
    during = menus();
    runningDuring = p.running() && p.nav().Timer1.enabled() && fakeUsb().enabled();
    clickRun();  // Stop, nested in the control's polling
  });
  clickRun();
  EXPECT_TRUE(runningDuring);
  EXPECT_EQ(during, (MenuState{true, true, true}));
  // The control starts cutting sentences; the silent receiver was told to
  // switch to binary at the sixth tick, and the control to cut packets.
  const std::vector<std::string> expected{
      "DataType=NMEA",   "VendorID=1240",   "ProductID=1000", "PortOpen=True",      "PowerControl=True",
      "Enabled=True",    "OutputData=$PKZVIPRO,0,RBIN*34\r\n", "DataType=BINARY",    "Enabled=False",
      "PowerControl=False", "PortOpen=False", "Enabled=False"};
  EXPECT_EQ(usbJournal(), expected);
  expectStopped();
  // No output enables on USB; the serial port was opened and closed all the same.
  EXPECT_TRUE(port().written().empty());
  EXPECT_EQ(port().journal().front(), "PortOpen=True");
  EXPECT_EQ(p.ui.UsbSilenceTicks, 0);
}

TEST_F(RunStop, UsbStartInNmeaLeavesTheMessagesMenuAlone) {
  startWith("NMEA", "USB");
  MenuState during{};
  loop().callAfter(300, [&] {
    during = menus();
    clickRun();
  });
  clickRun();
  EXPECT_EQ(during, (MenuState{false, true, true}));
}

TEST_F(RunStop, UsbStartWithoutTheSerialPortSaysSoAndStartsNoUsb) {
  startWith("BINARY", "USB");
  port().setAvailable(1, false);
  prompts().expect("Could not open port.");
  clickRun();
  EXPECT_TRUE(usbJournal().empty());
  expectStopped();
}

TEST_F(RunStop, AUsbReceiverThatDoesNotPowerUpIsReportedAndTheRunGoesOn) {
  startWith("BINARY", "USB");
  fakeUsb().setPowerReadBack(false);
  prompts().expect("error opening USB port", "Skytally");
  bool enabledDuring = false;
  loop().callAfter(500, [&] {
    enabledDuring = fakeUsb().enabled();
    clickRun();
  });
  clickRun();
  EXPECT_TRUE(enabledDuring);
  EXPECT_EQ(prompts().log().size(), 1u);
}

// --- the Keldor build ---

class KeldorRun : public LiveTest {
 protected:
  KeldorRun() : LiveTest(true) {}
};

TEST_F(KeldorRun, SerialStartEnablesTheViewAndKeldorMenusAndAsksForNothing) {
  startWith("BINARY", "RS232");
  clickRun();
  NavigationFm& nav = p.nav();
  EXPECT_TRUE(nav.Timer1.enabled());
  EXPECT_TRUE(nav.MnuWindow.enabled());
  EXPECT_TRUE(nav.mnuKeldor.enabled());
  EXPECT_FALSE(nav.mnuMessage.enabled());
  EXPECT_FALSE(nav.MnuSet.enabled());
  EXPECT_EQ(p.channels().Channel_List_Lbl.caption(), "MODE    FLAGS    USING FOR    C/No");
  EXPECT_TRUE(port().written().empty());
}

// --- replay through the engine's seams ---

class RunReplay : public RunStop {
 protected:
  void SetUp() override {
    startWith("BINARY", "RS232");
    skytally::commands::ReplayChosen(p, "/data/run.gps");
    p.hooks.CloseFile = [this](int n) { closed.push_back(n); };
    p.hooks.StopReplay = [this] {
      stopRequested = true;
      skytally::commands::RequestReplayEnd(p, skytally::commands::ReplayEnd::RunItem);
    };
  }
  std::vector<int> closed;
  bool stopRequested = false;
};

TEST_F(RunReplay, RunPlaysTheChosenFileAndEndsWithTheReplay) {
  p.nav().NavLat.setCaption("Latitude:  33.750000d  N");
  p.stats.GoodDataPkts = 5;
  p.stats.DataPktStats = {1, 4, 25.0};
  p.stats.HdrPktStats = {1, 4, 25.0};
  std::string statusDuring;
  bool greenDuring = false;
  p.hooks.StartReplay = [&] {
    statusDuring = p.nav().LogFileNameStatus.caption();
    greenDuring = p.nav().dataRx.backColor() == forms::color::kGreen &&
                  p.gps().LED.backColor() == forms::color::kGreen && p.nav().MnuFileTypeRun[0].caption() == "&Stop";
    EXPECT_EQ(p.rec.ReplayMode(), 2);
    EXPECT_EQ(p.nav().NavLat.caption(), "Latitude:  * * * *");
  };
  clickRun();
  EXPECT_EQ(statusDuring, "Click PLAY ");
  EXPECT_TRUE(greenDuring);
  EXPECT_EQ(closed, std::vector<int>{2});
  EXPECT_EQ(p.stats.GoodDataPkts, 0);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.DataPktStats.TotalCount, 0);
  // The ratio and the header statistics stay.
  EXPECT_EQ(p.stats.DataPktStats.BadRatio, 25.0);
  EXPECT_EQ(p.stats.HdrPktStats.TotalCount, 4);
  // A replay is not a live run: no Running flag, port, timer or commands.
  expectStopped();
  EXPECT_TRUE(port().journal().empty());
  EXPECT_EQ(p.nav().LogFileName.text(), "/data/run.gps");
}

TEST_F(RunReplay, RunWhileTheReplayPlaysOnlyEndsTheReplay) {
  p.hooks.StartReplay = [&] {
    // The engine, waiting for Play: File > Run is chosen meanwhile.
    loop().callAfter(500, [&] { clickRun(); });
    loop().runUntil([&] { return stopRequested; });
    // It ends when the engine returns; nothing else has started.
    EXPECT_FALSE(p.rec.liveRunning());
    EXPECT_TRUE(closed.empty());
  };
  clickRun();
  EXPECT_TRUE(stopRequested);
  EXPECT_EQ(p.rec.ReplayMode(), 0);
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "IDLE");
  EXPECT_EQ(closed, std::vector<int>{2});
  expectStopped();
  EXPECT_TRUE(port().journal().empty());
  EXPECT_TRUE(port().written().empty());
}

}  // namespace
