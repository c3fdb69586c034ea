// A replay puts the recording's settings in force while it plays and the
// user's back when it ends, however it ends: the next live run reads the
// user's receiver in its own data type and speed, and the windows, menus,
// polling and settings file all say so.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/support/serial_receiver.h"
#include "tests/tools/sim_support.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace {

namespace sim = skytally::sim;
using Button = forms::ReplayBar::Button;
using skytally::commands::Running;

std::string contents(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// What the user sees of the live settings.
struct Shown {
  int dataType = -1, bus = -1, baud = -1;
  std::string port;
  std::uint32_t pollMs = 0;
  std::map<int, bool> setRcvr, comSpeed;
  std::vector<std::string> entries;

  bool operator==(const Shown&) const = default;
};

void PrintTo(const Shown& s, std::ostream* os) {
  *os << "data type " << s.dataType << ", bus " << s.bus << ", baud " << s.baud << ", port " << s.port << ", poll "
      << s.pollMs << " ms, Set Rcvr checks";
  for (const auto& [i, c] : s.setRcvr) *os << " " << i << (c ? "+" : "-");
  *os << ", Com speed checks";
  for (const auto& [i, c] : s.comSpeed) *os << " " << i << (c ? "+" : "-");
  *os << ", entries";
  for (const auto& e : s.entries) *os << " \"" << e << "\"";
}

int selected(const forms::ControlArray<forms::OptionButton>& buttons) {
  for (const auto& [index, button] : buttons) {
    if (button->value()) return index;
  }
  return -1;
}

Shown shown(skytally::Program& p) {
  Shown s;
  s.dataType = selected(p.options().GPSDataType);
  s.bus = selected(p.options().IO_Mode);
  s.baud = selected(p.options().BaudRate);
  s.port = p.gps().Comm1.settings();
  s.pollMs = p.nav().Timer1.interval();
  for (const auto& [i, item] : p.nav().MnuSetRcvr) s.setRcvr[i] = item->checked();
  for (const auto& [i, item] : p.nav().MnuComSpeed) s.comSpeed[i] = item->checked();
  auto& n = p.nav();
  s.entries = {n.NavUTCYear.caption(), n.NavInitPosLAT.text(), n.NavInitPosLON.text(), n.NavInitPosALT.text(),
               n.NavInitVelSpd.text(), n.NavInitVelDir.text(), p.satellites().SatMaskAngEntry.text(),
               p.errors().ErrEHPE_Entry.text()};
  return s;
}

// How the replay ends.
enum class End { EndOfFile, BarStop, FileStop, NewChoice };

struct Case {
  const char* name;
  End end;
  bool usbRecording;  // the recording's bus: USB sets the port to 4800 and polls every 100 ms
};

class ReplayLeavesSettings : public ::testing::TestWithParam<Case> {
 protected:
  ReplayLeavesSettings() {
    // A bench set up for a binary receiver at 19200 baud, with entries of its own.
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

  // An NMEA recording made at 9600 baud with entries of its own.
  std::string recording(const std::string& name, bool usb) {
    const std::string gps = (parts_.dir.path() / (name + ".gps")).string();
    const std::string ini = (parts_.dir.path() / (name + ".ini")).string();
    std::ofstream(ini, std::ios::binary)
        << "[GPS]\r\nINIT_UTC_OF=0\r\nINIT_UTC_MI=5\r\nINIT_UTC_HR=6\r\nINIT_UTC_DY=7\r\nINIT_UTC_MO=8\r\n"
        << "INIT_UTC_YR=1999\r\nINIT_LAT=10d 0m 0s\r\nINIT_LON=20d 0m 0s\r\nINIT_ALT=5\r\nINIT_SPD=1\r\n"
        << "INIT_DIR=2\r\nSAT_MASK_ANG=15\r\nERR_EHPE=99\r\nERR_EVPE=98\r\nNMEA_BINARY=0\r\nRS232_USB="
        << (usb ? "1" : "0") << "\r\nBAUD=1\r\n";
    std::ofstream out(gps, std::ios::binary);
    out << ini << "\r\n";
    for (int i = 0; i < 6; ++i) {
      out << "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D\r\n";
    }
    return gps;
  }

  testsupport::ProgramParts parts_;
  skytally::Program& p = *parts_.program;
  struct NmeaDecode {
    std::string kind;
    Shown whileShown;
  };
  std::vector<NmeaDecode> nmeaDecodes;
  int binaryDecodes = 0;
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
  EXPECT_EQ(during.entries[1], "10d 0m 0s");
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

}  // namespace
