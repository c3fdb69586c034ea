// A replay puts the recording's settings in force while it plays and the
// user's back when it ends, however it ends: the next live run reads the
// user's receiver in its own data type and speed, and the windows, menus,
// polling and settings file all say so. What the user chooses while a
// replay is chosen or plays is the user's: in the settings file, in force
// once the replay has ended, and what the next start shows; nothing of the
// recording's reaches the settings file unless the user chose it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <ostream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "commands/run_choice.h"
#include "platform/profile.h"
#include "state/program.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/program_fixture.h"
#include "tests/support/serial_receiver.h"
#include "tests/tools/settings_shown.h"
#include "tests/tools/sim_support.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace {

namespace sim = skytally::sim;
using settingsshown::Shown;
using settingsshown::shown;
using settingsshown::startedOn;
using Button = forms::ReplayBar::Button;
using skytally::commands::Running;

std::string contents(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// How the replay ends.
enum class End { EndOfFile, BarStop, FileStop, NewChoice };

struct Case {
  const char* name;
  End end;
  bool usbRecording;  // the recording's bus: USB sets the port to 4800 and polls every 100 ms
};

// A bench set up for a binary receiver at 19200 baud on RS232, with entries
// of its own, and its recordings: NMEA at 9600 baud with entries of their
// own.
struct Bench {
  Bench() {
    std::ofstream(p.paths.settingsIni(), std::ios::binary)
        << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n[SERIAL]\r\nMODE=RS232\r\n"
        << "[GPS]\r\nINIT_LAT=33d 45m 0s\r\nINIT_LON=-117d 49m 0s\r\nINIT_ALT=150\r\nINIT_SPD=0\r\nINIT_DIR=0\r\n"
        << "INIT_UTC_YR=2024\r\nSAT_MASK_ANG=10\r\nERR_EHPE=50\r\n";
    parts_.prompts.answerUnscripted([](const testsupport::ScriptedPrompts::Box&) { return platform::MsgAnswer::Ok; });
    auto nmea = p.hooks.DecodeNMEAMsg;
    p.hooks.DecodeNMEAMsg = [this, nmea](std::string_view kind, skytally::decode::NmeaFields& fields) {
      nmeaDecodes.push_back({std::string(kind), shown(p)});
      nmea(kind, fields);
    };
    auto binary = p.hooks.DecodeBinaryMsg;
    p.hooks.DecodeBinaryMsg = [this, binary](std::int16_t id, skytally::link::WordArray& words) {
      ++binaryDecodes;
      binary(id, words);
    };
    skytally::ui::StartProgram(p);
    p.rx.KeldorSwitchedToBinary = 1;  // the receiver talks the native protocol
  }

  // A recording of NMEA sentences (its settings: NMEA data at 9600 baud
  // unless said otherwise) with entries of its own.
  std::string recording(const std::string& name, bool usb, bool binary = false, int baud = 1) {
    const std::string gps = (parts_.dir.path() / (name + ".gps")).string();
    const std::string ini = (parts_.dir.path() / (name + ".ini")).string();
    std::ofstream(ini, std::ios::binary)
        << "[GPS]\r\nINIT_UTC_OF=0\r\nINIT_UTC_MI=5\r\nINIT_UTC_HR=6\r\nINIT_UTC_DY=7\r\nINIT_UTC_MO=8\r\n"
        << "INIT_UTC_YR=1999\r\nINIT_LAT=10d 0m 0s\r\nINIT_LON=20d 0m 0s\r\nINIT_ALT=5\r\nINIT_SPD=1\r\n"
        << "INIT_DIR=2\r\nSAT_MASK_ANG=15\r\nERR_EHPE=99\r\nERR_EVPE=98\r\nNMEA_BINARY=" << (binary ? "1" : "0")
        << "\r\nRS232_USB=" << (usb ? "1" : "0") << "\r\nBAUD=" << baud << "\r\n";
    std::ofstream out(gps, std::ios::binary);
    out << ini << "\r\n";
    for (int i = 0; i < 6; ++i) {
      out << "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D\r\n";
    }
    return gps;
  }

  testsupport::ProgramParts parts_;
  skytally::Program& p = *parts_.program;
  platform::VirtualEventLoop& loop = parts_.loop;
  struct NmeaDecode {
    std::string kind;
    Shown whileShown;
  };
  std::vector<NmeaDecode> nmeaDecodes;
  int binaryDecodes = 0;
};

class ReplayLeavesSettings : public ::testing::TestWithParam<Case> {
 protected:
  Bench bench_;
  testsupport::ProgramParts& parts_ = bench_.parts_;
  skytally::Program& p = bench_.p;
  std::vector<Bench::NmeaDecode>& nmeaDecodes = bench_.nmeaDecodes;
  int& binaryDecodes = bench_.binaryDecodes;
  std::string recording(const std::string& name, bool usb) { return bench_.recording(name, usb); }
};

TEST_P(ReplayLeavesSettings, TheUsersComeBackWhenItEnds) {
  const Case& c = GetParam();
  const Shown before = shown(p);
  const std::string iniBefore = contents(p.paths.settingsIni());
  ASSERT_EQ(before.dataType, 1);
  ASSERT_EQ(before.port, "19200,n,8,1");

  const std::string gps = recording("nmea", c.usbRecording);
  const std::string other = recording("other", false);
  parts_.prompts.answerFile(gps);
  p.nav().MnuOptionsType[2].click();
  p.rec.ReplayStepDelay = 100;
  auto& loop = parts_.loop;
  loop.callAfter(100, [this] { p.nav().NavReplayControl.press(Button::Play); });
  loop.callAfter(450, [&, this] {
    switch (c.end) {
      case End::EndOfFile: break;
      case End::BarStop: p.nav().NavReplayControl.press(Button::Stop); break;
      case End::FileStop: p.nav().MnuFileTypeRun[0].click(); break;
      case End::NewChoice:
        parts_.prompts.answerFile(other);
        p.nav().MnuOptionsType[2].click();
        break;
    }
  });
  p.nav().MnuFileTypeRun[0].click();  // plays until the replay ends
  ASSERT_EQ(p.rec.running(), Running::Nothing);

  // While it played, the recording's settings were in force.
  ASSERT_FALSE(nmeaDecodes.empty());
  const Shown& during = nmeaDecodes.front().whileShown;
  EXPECT_EQ(during.dataType, 0);
  EXPECT_EQ(during.bus, c.usbRecording ? 1 : 0);
  EXPECT_EQ(during.entries[6], "10d 0m 0s");
  if (c.end != End::EndOfFile) {
    EXPECT_LT(nmeaDecodes.size(), 6u);
  }

  // Afterwards: the user's, everywhere, and the settings file as it was.
  ASSERT_EQ(shown(p), before);
  EXPECT_EQ(contents(p.paths.settingsIni()), iniBefore);
  if (c.end == End::BarStop || c.end == End::NewChoice) return;  // a replay is still chosen

  // The next run reads the user's binary receiver at 19200 baud.
  sim::Options o = simtest::optionsFor(sim::Protocol::Binary, 0.0, 19200);
  testsupport::SerialReceiver receiver(parts_.port, loop, o);
  p.nav().MnuFileTypeRun[0].click();
  loop.advance(5000);
  EXPECT_GE(binaryDecodes, 20);
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(p.stats.HdrPktStats.BadCount, 0);
  p.nav().MnuFileTypeRun[0].click();
  EXPECT_EQ(shown(p), before);
  EXPECT_EQ(contents(p.paths.settingsIni()), iniBefore);
}

INSTANTIATE_TEST_SUITE_P(Ends, ReplayLeavesSettings,
                         ::testing::Values(Case{"EndOfFile", End::EndOfFile, false},
                                           Case{"EndOfFileOfAUsbRecording", End::EndOfFile, true},
                                           Case{"BarStop", End::BarStop, false},
                                           Case{"FileStop", End::FileStop, true},
                                           Case{"NewChoice", End::NewChoice, true}),
                         [](const auto& info) { return std::string(info.param.name); });

std::string iniValue(skytally::Program& p, const char* section, const char* key) {
  return platform::readProfileString(p.paths.settingsIni(), section, key, "", 32);
}

// A setting the user changes while a replay is chosen (the bench's settings
// in force, the entries emptied for the replay) or plays (the recording's in
// force).
enum class Change {
  OptionsOkDuringPlay,      // Options, OK with nothing changed in the dialog
  OptionsSpeedDuringPlay,   // Options, 4800, OK
  OptionsTwiceDuringPlay,   // Options, BINARY, OK; Options, NMEA, OK
  ComSpeedDuringPlay,       // Com > 9600
  ComSpeedWhileChosen,      // Com > 9600
  OptionsNmeaWhileChosen,   // Options, NMEA, OK
  SetRcvrNmeaWhileChosen,   // Set Rcvr > ...to NMEA, in a live run
  SetRcvrSpeedWhileChosen,  // Set Rcvr > ...to 9600, in a live run
  MaskAngleWhileChosen,     // mask angle 20 and its Set, in a live run
};

bool duringPlay(Change c) {
  return c == Change::OptionsOkDuringPlay || c == Change::OptionsSpeedDuringPlay ||
         c == Change::OptionsTwiceDuringPlay || c == Change::ComSpeedDuringPlay;
}
bool inALiveRun(Change c) {
  return c == Change::SetRcvrNmeaWhileChosen || c == Change::SetRcvrSpeedWhileChosen ||
         c == Change::MaskAngleWhileChosen;
}

// How the replay ends: it plays and ends so, or (Dropped) the choice goes
// unplayed to a new recording.
enum class Ending { EndOfFile, BarStop, FileStop, NewChoice, Exit, Dropped };

// Plays the chosen replay at 0.1 s a line: Play at 100 ms, `during` at
// 250 ms while it plays, the ending at 450 ms. Returns once the replay has
// ended: true when the ending ended the program (Exit).
bool playAndEnd(Bench& bench, Ending ending, std::function<void()> during) {
  skytally::Program& p = bench.p;
  auto& loop = bench.loop;
  const std::string other = bench.recording("other", false);
  p.rec.ReplayStepDelay = 100;
  loop.callAfter(100, [&p] { p.nav().NavReplayControl.press(Button::Play); });
  if (during) loop.callAfter(250, std::move(during));
  loop.callAfter(450, [&bench, &p, ending, other] {
    switch (ending) {
      case Ending::BarStop: p.nav().NavReplayControl.press(Button::Stop); break;
      case Ending::FileStop: p.nav().MnuFileTypeRun[0].click(); break;
      case Ending::NewChoice:
        bench.parts_.prompts.answerFile(other);
        p.nav().MnuOptionsType[2].click();
        break;
      case Ending::Exit: p.nav().mnuFileType[0].click(); break;
      case Ending::EndOfFile:
      case Ending::Dropped: break;
    }
  });
  try {
    p.nav().MnuFileTypeRun[0].click();  // plays until the replay ends
  } catch (const platform::ProgramEnded&) {
    return true;
  }
  return false;
}

struct Choice {
  std::string name;
  Change change;
  Ending ending;
  // Afterwards, in the settings file and in force.
  const char* type;
  const char* rate;
  const char* maskAngle;
};

void PrintTo(const Choice& c, std::ostream* os) { *os << c.name; }

class UsersChoiceDuringReplay : public ::testing::TestWithParam<Choice> {
 protected:
  void change(Change c) {
    auto& nav = p.nav();
    switch (c) {
      case Change::OptionsOkDuringPlay:
        nav.MnuOptionsType[0].click();
        p.options().cmdOK.click();
        break;
      case Change::OptionsSpeedDuringPlay:
        nav.MnuOptionsType[0].click();
        p.options().BaudRate[0].click();
        p.options().cmdOK.click();
        break;
      case Change::OptionsTwiceDuringPlay:
        for (const int type : {1, 0}) {
          nav.MnuOptionsType[0].click();
          p.options().GPSDataType[type].click();
          p.options().cmdOK.click();
        }
        break;
      case Change::ComSpeedDuringPlay:
      case Change::ComSpeedWhileChosen: nav.MnuComSpeed[5].click(); break;
      case Change::OptionsNmeaWhileChosen:
        nav.MnuOptionsType[0].click();
        p.options().GPSDataType[0].click();
        p.options().cmdOK.click();
        break;
      case Change::SetRcvrNmeaWhileChosen:
        ASSERT_TRUE(nav.MnuSet.enabled());
        nav.MnuSetRcvr[0].click();
        break;
      case Change::SetRcvrSpeedWhileChosen:
        ASSERT_TRUE(nav.MnuSet.enabled());
        nav.MnuSetRcvr[3].click();
        break;
      case Change::MaskAngleWhileChosen:
        p.satellites().SatMaskAngEntry.setText("20");
        p.satellites().SatMaskAngSet.click();
        break;
    }
  }

  Bench bench_;
  skytally::Program& p = bench_.p;
  platform::VirtualEventLoop& loop = bench_.loop;
};

TEST_P(UsersChoiceDuringReplay, IsInForceAfterItAndInTheSettingsFileAndAtTheNextStart) {
  const Choice& c = GetParam();
  auto& nav = p.nav();
  std::unique_ptr<testsupport::SerialReceiver> receiver;
  if (inALiveRun(c.change)) {
    receiver = std::make_unique<testsupport::SerialReceiver>(
        bench_.parts_.port, loop, simtest::optionsFor(sim::Protocol::Binary, 0.0, 19200));
    nav.MnuFileTypeRun[0].click();
    loop.advance(1500);
    ASSERT_EQ(p.rec.running(), Running::Live);
  }
  bench_.parts_.prompts.answerFile(bench_.recording("nmea", false));
  nav.MnuOptionsType[2].click();
  if (!duringPlay(c.change)) change(c.change);
  // File > Stop ends the live run only; the replay stays chosen.
  if (p.rec.liveRunning()) nav.MnuFileTypeRun[0].click();
  ASSERT_EQ(p.rec.ReplayMode(), 1);

  bool exited = false;
  if (c.ending == Ending::Dropped) {
    bench_.parts_.prompts.answerFile((bench_.parts_.dir.path() / "new.gps").string());
    nav.MnuOptionsType[1].click();
    ASSERT_EQ(p.rec.ReplayMode(), 0);
  } else {
    std::function<void()> during;
    if (duringPlay(c.change)) during = [this, &c] { change(c.change); };
    exited = playAndEnd(bench_, c.ending, std::move(during));
    ASSERT_EQ(exited, c.ending == Ending::Exit);
    ASSERT_FALSE(bench_.nmeaDecodes.empty()) << "the replay did not play";
  }

  EXPECT_EQ(iniValue(p, "DATA", "TYPE"), c.type);
  EXPECT_EQ(iniValue(p, "BAUD", "RATE"), c.rate);
  EXPECT_EQ(iniValue(p, "SERIAL", "MODE"), "RS232");
  EXPECT_EQ(iniValue(p, "GPS", "SAT_MASK_ANG"), c.maskAngle);
  EXPECT_EQ(iniValue(p, "GPS", "INIT_LAT"), "33d 45m 0s");
  const Shown next = startedOn(p.paths.settingsIni());
  EXPECT_EQ(next.dataType, std::string_view(c.type) == "NMEA" ? 0 : 1);
  EXPECT_EQ(next.port, c.rate);
  EXPECT_EQ(next.entries[11], c.maskAngle);
  if (!exited) {
    EXPECT_EQ(shown(p), next);
  }
}

std::vector<Choice> choices() {
  struct Row {
    const char* name;
    Change change;
    const char* type;
    const char* rate;
    const char* maskAngle;
  };
  const Row rows[] = {
      {"OptionsOkDuringPlay", Change::OptionsOkDuringPlay, "BINARY", "19200,n,8,1", "10"},
      {"OptionsSpeedDuringPlay", Change::OptionsSpeedDuringPlay, "BINARY", "4800,n,8,1", "10"},
      {"OptionsTwiceDuringPlay", Change::OptionsTwiceDuringPlay, "NMEA", "19200,n,8,1", "10"},
      {"ComSpeedDuringPlay", Change::ComSpeedDuringPlay, "BINARY", "9600,n,8,1", "10"},
      {"ComSpeedWhileChosen", Change::ComSpeedWhileChosen, "BINARY", "9600,n,8,1", "10"},
      {"OptionsNmeaWhileChosen", Change::OptionsNmeaWhileChosen, "NMEA", "19200,n,8,1", "10"},
      {"SetRcvrNmeaWhileChosen", Change::SetRcvrNmeaWhileChosen, "NMEA", "19200,n,8,1", "10"},
      {"SetRcvrSpeedWhileChosen", Change::SetRcvrSpeedWhileChosen, "BINARY", "9600,n,8,1", "10"},
      {"MaskAngleWhileChosen", Change::MaskAngleWhileChosen, "BINARY", "19200,n,8,1", "20"},
  };
  const std::pair<const char*, Ending> endings[] = {
      {"EndOfFile", Ending::EndOfFile}, {"BarStop", Ending::BarStop}, {"FileStop", Ending::FileStop},
      {"NewChoice", Ending::NewChoice}, {"Exit", Ending::Exit},       {"DroppedUnplayed", Ending::Dropped},
  };
  std::vector<Choice> v;
  for (const Row& r : rows) {
    // The Keldor build offers Set Rcvr on USB only, which it does not offer.
    const bool setRcvr = r.change == Change::SetRcvrNmeaWhileChosen || r.change == Change::SetRcvrSpeedWhileChosen;
    if (setRcvr && skytally::kKeldorDefault) continue;
    for (const auto& [name, ending] : endings) {
      if (ending == Ending::Dropped && duringPlay(r.change)) continue;
      v.push_back({std::string(r.name) + "_" + name, r.change, ending, r.type, r.rate, r.maskAngle});
    }
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Ends, UsersChoiceDuringReplay, ::testing::ValuesIn(choices()),
                         [](const auto& info) { return info.param.name; });

// The user's choice of data type, bus or speed in the Options window while
// a binary recording plays, then OK: the settings file keeps what the user
// chose and nothing of what the recording put on show (a bus chosen keeps
// the bus; USB brings 4800 baud, RS232 the user's own speed), and once the
// replay has ended, however it ends, that is in force, checked in the Com
// menu and what the next start shows. While it plays, the Com menu checks
// the speed in force, the recording's until the user chooses one.
enum class Pick {
  DataType,     // NMEA
  Bus,          // the other bus than the recording's
  Speed,        // 9600 for a recording at 4800, else 4800
  BusAndSpeed,  // the other bus, then 9600 for USB or 4800 for RS232
};

struct LinkPick {
  std::string name;
  bool usbRecording;
  int recordingBaud;  // its BAUD: 0 4800, 1 9600
  Pick pick;
  Ending ending;
  // Afterwards: tallysky.ini's TYPE, MODE and RATE, and the port's speed in
  // force (USB's is 4800, whatever RATE says).
  const char* type;
  const char* mode;
  const char* rate;
  const char* port;
};

void PrintTo(const LinkPick& c, std::ostream* os) { *os << c.name; }

class LinkChoiceDuringReplay : public ::testing::TestWithParam<LinkPick> {
 protected:
  void pick(const LinkPick& c) {
    auto& o = p.options();
    p.nav().MnuOptionsType[0].click();
    const int otherBus = c.usbRecording ? 0 : 1;
    switch (c.pick) {
      case Pick::DataType: o.GPSDataType[0].click(); break;
      case Pick::Bus: o.IO_Mode[otherBus].click(); break;
      case Pick::Speed: o.BaudRate[c.recordingBaud == 0 ? 1 : 0].click(); break;
      case Pick::BusAndSpeed:
        o.IO_Mode[otherBus].click();
        o.BaudRate[otherBus == 1 ? 1 : 0].click();
        break;
    }
    o.cmdOK.click();
  }

  Bench bench_;
  skytally::Program& p = bench_.p;
};

int comChecked(skytally::Program& p) {
  int checked = -1;
  for (const auto& [i, item] : p.nav().MnuComSpeed) {
    if (item->checked()) checked = checked == -1 ? i : -2;
  }
  return checked;
}

TEST_P(LinkChoiceDuringReplay, KeepsWhatTheUserChoseAndNothingOfTheRecordings) {
  const LinkPick& c = GetParam();
  const std::string gps = bench_.recording("rec", c.usbRecording, true, c.recordingBaud);
  bench_.parts_.prompts.answerFile(gps);
  p.nav().MnuOptionsType[2].click();
  int comWhilePlaying = -1, comAfterOk = -1;
  std::string portAfterOk;
  const bool exited = playAndEnd(bench_, c.ending, [&, this] {
    comWhilePlaying = comChecked(p);
    pick(c);
    comAfterOk = comChecked(p);
    portAfterOk = p.gps().Comm1.settings();
  });
  ASSERT_EQ(exited, c.ending == Ending::Exit);
  ASSERT_FALSE(bench_.nmeaDecodes.empty()) << "the replay did not play";

  // While it played: the recording's speed, then the one the OK put in force.
  EXPECT_EQ(comWhilePlaying, 4 + c.recordingBaud);
  const std::map<std::string, int> items{{"4800,n,8,1", 4}, {"9600,n,8,1", 5}, {"19200,n,8,1", 6}};
  EXPECT_EQ(comAfterOk, items.at(portAfterOk));

  EXPECT_EQ(iniValue(p, "DATA", "TYPE"), c.type);
  EXPECT_EQ(iniValue(p, "SERIAL", "MODE"), c.mode);
  EXPECT_EQ(iniValue(p, "BAUD", "RATE"), c.rate);
  const Shown next = startedOn(p.paths.settingsIni());
  EXPECT_EQ(next.dataType, std::string_view(c.type) == "NMEA" ? 0 : 1);
  EXPECT_EQ(next.bus, std::string_view(c.mode) == "USB" ? 1 : 0);
  EXPECT_EQ(next.port, c.port);
  EXPECT_EQ(next.comSpeed.at(items.at(c.port)), true);
  if (!exited) {
    const Shown now = shown(p);
    EXPECT_EQ(now, next);
    EXPECT_EQ(comChecked(p), items.at(c.port));
  }
}

std::vector<LinkPick> linkPicks() {
  struct Row {
    const char* name;
    bool usb;
    int baud;
    Pick pick;
    const char* type;
    const char* mode;
    const char* rate;
    const char* port;
  };
  // The bench: BINARY data on RS232 at 19200 baud; the recordings BINARY.
  const Row rows[] = {
      {"Rs232At4800_DataType", false, 0, Pick::DataType, "NMEA", "RS232", "19200,n,8,1", "19200,n,8,1"},
      {"Rs232At4800_Bus", false, 0, Pick::Bus, "BINARY", "USB", "4800,n,8,1", "4800,n,8,1"},
      {"Rs232At4800_Speed", false, 0, Pick::Speed, "BINARY", "RS232", "9600,n,8,1", "9600,n,8,1"},
      {"Rs232At4800_BusAndSpeed", false, 0, Pick::BusAndSpeed, "BINARY", "USB", "9600,n,8,1", "4800,n,8,1"},
      {"Rs232At9600_DataType", false, 1, Pick::DataType, "NMEA", "RS232", "19200,n,8,1", "19200,n,8,1"},
      {"Rs232At9600_Bus", false, 1, Pick::Bus, "BINARY", "USB", "4800,n,8,1", "4800,n,8,1"},
      {"Rs232At9600_Speed", false, 1, Pick::Speed, "BINARY", "RS232", "4800,n,8,1", "4800,n,8,1"},
      {"Rs232At9600_BusAndSpeed", false, 1, Pick::BusAndSpeed, "BINARY", "USB", "9600,n,8,1", "4800,n,8,1"},
      {"UsbAt4800_DataType", true, 0, Pick::DataType, "NMEA", "RS232", "19200,n,8,1", "19200,n,8,1"},
      {"UsbAt4800_Bus", true, 0, Pick::Bus, "BINARY", "RS232", "19200,n,8,1", "19200,n,8,1"},
      {"UsbAt4800_Speed", true, 0, Pick::Speed, "BINARY", "RS232", "9600,n,8,1", "9600,n,8,1"},
      {"UsbAt4800_BusAndSpeed", true, 0, Pick::BusAndSpeed, "BINARY", "RS232", "4800,n,8,1", "4800,n,8,1"},
      {"UsbAt9600_DataType", true, 1, Pick::DataType, "NMEA", "RS232", "19200,n,8,1", "19200,n,8,1"},
      {"UsbAt9600_Bus", true, 1, Pick::Bus, "BINARY", "RS232", "19200,n,8,1", "19200,n,8,1"},
      {"UsbAt9600_Speed", true, 1, Pick::Speed, "BINARY", "RS232", "4800,n,8,1", "4800,n,8,1"},
      {"UsbAt9600_BusAndSpeed", true, 1, Pick::BusAndSpeed, "BINARY", "RS232", "4800,n,8,1", "4800,n,8,1"},
  };
  const std::pair<const char*, Ending> endings[] = {{"EndOfFile", Ending::EndOfFile},
                                                    {"BarStop", Ending::BarStop},
                                                    {"FileStop", Ending::FileStop},
                                                    {"NewChoice", Ending::NewChoice},
                                                    {"Exit", Ending::Exit}};
  std::vector<LinkPick> v;
  for (const Row& r : rows) {
    // The Keldor build offers no USB bus.
    if (skytally::kKeldorDefault && (r.usb || std::string_view(r.mode) == "USB")) continue;
    for (const auto& [name, ending] : endings) {
      v.push_back({std::string(r.name) + "_" + name, r.usb, r.baud, r.pick, ending, r.type, r.mode, r.rate, r.port});
    }
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Ends, LinkChoiceDuringReplay, ::testing::ValuesIn(linkPicks()),
                         [](const auto& info) { return info.param.name; });

// A choice the settings file cannot keep (a full disk) is said in a box and
// stays in force for the run, a replay or not.
TEST(ReplayAndAFullDisk, AChoiceTheSettingsFileCouldNotKeepStaysInForceForTheRun) {
  Bench bench;
  skytally::Program& p = bench.p;
  std::vector<std::string> told;
  bench.parts_.prompts.answerUnscripted([&told](const testsupport::ScriptedPrompts::Box& b) {
    told.push_back(b.text);
    return platform::MsgAnswer::Ok;
  });
  bench.parts_.prompts.answerFile(bench.recording("nmea", false));
  p.nav().MnuOptionsType[2].click();
  p.rec.ReplayStepDelay = 100;
  bench.loop.callAfter(100, [&p] { p.nav().NavReplayControl.press(Button::Play); });
  bench.loop.callAfter(250, [&p] {
    testsupport::FileSizeLimit full(64);
    p.nav().MnuComSpeed[5].click();
  });
  p.nav().MnuFileTypeRun[0].click();
  ASSERT_EQ(p.nav().LogFileNameStatus.caption(), "EOF");

  ASSERT_EQ(told.size(), 1u);
  EXPECT_TRUE(told[0].starts_with("The settings were not saved.")) << told[0];
  EXPECT_EQ(iniValue(p, "BAUD", "RATE"), "19200,n,8,1");
  const Shown after = shown(p);
  EXPECT_EQ(after.dataType, 1);
  EXPECT_EQ(after.baud, 1);
  EXPECT_EQ(after.port, "9600,n,8,1");
  EXPECT_EQ(after.pollMs, 700u);
  EXPECT_EQ(after.entries[6], "33d 45m 0s");
}

}  // namespace
