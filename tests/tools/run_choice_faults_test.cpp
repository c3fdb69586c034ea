// Orders of run, record and replay choices that once went wrong, each a
// fixed case through the real menus with the simulated receiver: a
// recording that outlives its program, one that spans a protocol switch, a
// Stop after a Set Rcvr restart with a replay chosen, a replay chosen during
// a recording, a Run and a Stop during a Set Rcvr restart's pause, the bus
// changed during a recording or a restart, a name typed without ".gps", a
// recording of "@@" messages (and one across the native protocol), and two
// recordings of one name but the extension.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/tools/run_choice_session.h"

namespace {

using runchoice::Bus;
using runchoice::Session;
using runchoice::SessionSetup;
using skytally::commands::Running;
namespace sim = skytally::sim;

SessionSetup serial(sim::Protocol receiver, bool binarySelected) {
  SessionSetup s;
  s.bus = Bus::Rs232;
  s.receiver = receiver;
  s.binarySelected = binarySelected;
  s.keldor = skytally::kKeldorDefault;
  return s;
}

// Options > "Datalog to a File" with this name (under the data folder).
std::string record(Session& s, const std::string& name) {
  const std::string path = (s.dataDir() / name).string();
  s.answerFile(path);
  s.recordControl(0);
  return path;
}

// Every message the session's recording n holds is decoded by its replay,
// which reads every line it holds.
void expectReplaysWhole(Session& s, int n) {
  const std::string& gps = s.recordings.at(static_cast<std::size_t>(n - 1)).path;
  const std::vector<std::string> held = s.decodesHeldBy(n);
  ASSERT_GT(held.size(), 5u) << gps;
  const runchoice::Replayed replayed = runchoice::replayInAFreshProgram(gps, s.setup().keldor);
  EXPECT_EQ(runchoice::replayFaults(s, n, replayed), std::vector<std::string>{});
  EXPECT_EQ(replayed.bad, 0) << gps;
  EXPECT_EQ(replayed.status, "EOF");
  EXPECT_TRUE(replayed.boxes.empty());
}

// A recording of this data type, with the link choices of this session.
bool settingsName(const std::string& ini, const char* dataType) {
  const std::string text = runchoice::contents(ini);
  return text.starts_with("[GPS]\r\nINIT_UTC_OF=") &&
         text.find(std::string("\r\nNMEA_BINARY=") + dataType + "\r\nRS232_USB=0\r\nBAUD=1\r\n") != std::string::npos;
}

// File > Run now, and File > Stop at stopAtMs (virtual time from now); what
// is scheduled meanwhile runs, nested in the run on USB. Returns once the
// run has stopped.
void runUntil(Session& s, std::uint32_t stopAtMs) {
  const std::uint64_t stopAt = s.loop().elapsed() + stopAtMs;
  s.loop().callAfter(stopAtMs, [&s] {
    if (s.p.rec.running() != Running::Nothing) s.fileRun();
  });
  // A handler that never returns ends the program a minute after the Stop.
  s.capAt(stopAt + 60000);
  try {
    s.fileRun();
    while (s.loop().elapsed() < stopAt + 500) s.loop().advance(500);
  } catch (const platform::ProgramEnded&) {
    ASSERT_FALSE(s.capped()) << "a handler has not returned a minute after the Stop";
    throw;
  }
  s.releaseCaps();
  ASSERT_EQ(s.p.rec.running(), Running::Nothing);
}

struct FaultCase {
  const char* name;
  std::function<void()> run;
};

// 1. A recording chosen during a run, the program then killed: what is on
// the disk replays as recorded (its settings were whole from the start).
void killedDuringARecording() {
  Session s(serial(sim::Protocol::Nmea, false));
  s.loop().callAfter(3000, [&] { record(s, "killed.gps"); });
  s.loop().callAfter(15000, [&] {
    // Killed here: nothing more is written, nothing is closed.
    ASSERT_EQ(s.p.rec.RecordActive(), 1);
    EXPECT_TRUE(settingsName(s.dataDir() / "killed.ini", "0")) << runchoice::contents(s.dataDir() / "killed.ini");
    expectReplaysWhole(s, 1);
  });
  runUntil(s, 16000);
}

// 2. A recording across Set Rcvr > "...to Binary": the sentences before the
// switch and the packets after it both replay.
void acrossASwitchToBinary(Bus bus) {
  SessionSetup setup = serial(sim::Protocol::Nmea, false);
  setup.bus = bus;
  Session s(setup);
  s.loop().callAfter(2000, [&] { record(s, "switched.gps"); });
  s.loop().callAfter(8000, [&] { s.setRcvr(1); });
  runUntil(s, 20000);
  const std::vector<std::string> held = s.decodesHeldBy(1);
  const auto binaryFrom =
      std::find_if(held.begin(), held.end(), [](const std::string& d) { return d.starts_with("1"); });
  ASSERT_NE(binaryFrom, held.begin()) << "sentences first";
  ASSERT_NE(binaryFrom, held.end()) << "packets after the switch";
  expectReplaysWhole(s, 1);
}

// The way back on USB (a recording goes on across the switch there): the
// first sentence after the last packet starts its own line.
void acrossASwitchToNmeaOnUsb() {
  SessionSetup setup = serial(sim::Protocol::Nmea, false);
  setup.bus = Bus::Usb;
  Session s(setup);
  s.loop().callAfter(2000, [&] { s.setRcvr(1); });
  s.loop().callAfter(5000, [&] { record(s, "back.gps"); });
  // The control is opened again, the receiver powered up talking NMEA.
  s.loop().callAfter(10000, [&] { s.setRcvr(0); });
  runUntil(s, 20000);
  const std::vector<std::string> held = s.decodesHeldBy(1);
  ASSERT_FALSE(held.empty());
  ASSERT_TRUE(held.front().starts_with("1")) << "packets first";
  ASSERT_FALSE(std::isdigit(static_cast<unsigned char>(held.back()[0]))) << "sentences after the switch";
  expectReplaysWhole(s, 1);
}

// The bus chosen in the options dialog while a live run records: the
// recording ends there, its settings naming the bus its lines came on (USB
// packets are recorded in wire order), and it replays whole. The Stop then
// closes the USB control's port too, whichever bus reads now: left open, the
// next Set Rcvr started the control polling with nothing running.
void busChangedDuringARecording(Bus from) {
  SessionSetup setup = serial(sim::Protocol::Binary, true);
  setup.bus = from;
  Session s(setup);
  s.loop().callAfter(2000, [&] { record(s, "bus.gps"); });
  s.loop().callAfter(9000, [&] {
    s.p.nav().MnuOptionsType[0].click();
    s.p.options().IO_Mode[from == Bus::Usb ? 0 : 1].click();
    EXPECT_EQ(s.p.rec.RecordActive(), 0);
    EXPECT_EQ(s.p.nav().LogFileNameStatus.caption(), "IDLE");
  });
  runUntil(s, 12000);
  EXPECT_FALSE(s.p.USB_IO1.portOpen());
  const std::string ini = runchoice::contents(s.dataDir() / "bus.ini");
  EXPECT_NE(ini.find(from == Bus::Usb ? "\r\nRS232_USB=1\r\n" : "\r\nRS232_USB=0\r\n"), std::string::npos) << ini;
  expectReplaysWhole(s, 1);
}

// The same in Set Rcvr > "...to Binary"'s pause: nothing runs, but the
// recording kept across the restart already holds the serial lines.
void busChangedDuringARestartsPause() {
  Session s(serial(sim::Protocol::Binary, true));
  s.loop().callAfter(2000, [&] { record(s, "bus.gps"); });
  s.loop().callAfter(8000, [&] { s.setRcvr(1); });
  s.loop().callAfter(8500, [&] {
    ASSERT_EQ(s.p.rec.running(), Running::Nothing);
    ASSERT_EQ(s.p.rec.RecordActive(), 1);
    s.p.nav().MnuOptionsType[0].click();
    s.p.options().IO_Mode[1].click();
    EXPECT_EQ(s.p.rec.RecordActive(), 0);
  });
  runUntil(s, 12000);
  const std::string ini = runchoice::contents(s.dataDir() / "bus.ini");
  EXPECT_NE(ini.find("\r\nRS232_USB=0\r\n"), std::string::npos) << ini;
  expectReplaysWhole(s, 1);
}

// USB chosen in Set Rcvr > "...to NMEA"'s pause during a serial run: the
// restart runs on USB, and once the user stops it the rest of the handler
// neither opens the control again nor sets it polling with nothing running.
void stopAfterARestartOnUsb() {
  SessionSetup setup = serial(sim::Protocol::Nmea, false);
  setup.bus = Bus::Usb;
  Session s(setup);
  s.p.options().IO_Mode[0].click();
  s.loop().callAfter(3000, [&] { s.setRcvr(0); });
  s.loop().callAfter(3500, [&] { s.p.options().IO_Mode[1].click(); });
  s.loop().callAfter(6000, [&] {
    EXPECT_TRUE(s.p.rec.liveRunning());
    EXPECT_TRUE(s.p.USB_IO1.enabled()) << "the restart runs on USB";
    s.fileRun();
  });
  s.loop().callAfter(8000, [&] {
    EXPECT_EQ(s.p.rec.running(), Running::Nothing);
    EXPECT_FALSE(s.p.USB_IO1.portOpen());
    if (s.p.USB_IO1.enabled()) {
      ADD_FAILURE() << "the control polls with nothing running";
      (void)s.p.USB_IO1.setEnabled(false);
    }
  });
  runUntil(s, 10000);
}

// 3. Live binary run, a replay chosen, Set Rcvr > "...to Binary" (the live
// link restarts), File > Stop: the run ends and nothing plays; the replay
// stays chosen for the next File > Run, which plays exactly it.
void stopAfterARestartWithAReplayChosen() {
  Session s(serial(sim::Protocol::Binary, true));
  std::string chosen;
  s.loop().callAfter(2000, [&] {
    chosen = record(s, "earlier.gps");
    s.answerFile(std::nullopt);
    s.recordControl(1);  // the recording ends, empty
    s.answerFile(chosen);
    s.replayMenu();
  });
  s.loop().callAfter(3000, [&] { s.setRcvr(1); });
  s.loop().callAfter(6000, [&] {
    ASSERT_TRUE(s.p.rec.liveRunning());
    EXPECT_EQ(s.p.nav().MnuFileTypeRun[0].caption(), "&Stop");
  });
  runUntil(s, 6000);
  EXPECT_FALSE(s.p.nav().NavReplayControl.visible());
  EXPECT_EQ(s.p.rec.ReplayMode(), 1);
  EXPECT_EQ(s.p.nav().LogFileNameStatus.caption(), "Click FILE-RUN");
  EXPECT_EQ(s.p.nav().LogFileName.text(), chosen);
  s.loop().callAfter(200, [&] {
    EXPECT_TRUE(s.p.rec.replaying());
    EXPECT_EQ(s.playing, chosen);
    s.fileRun();
  });
  s.fileRun();
  EXPECT_EQ(s.p.rec.running(), Running::Nothing);
}

// A Run and a Stop chosen during a Set Rcvr restart's pause stand: the
// restart starts nothing after them (a replay played and stopped then was
// followed by a live run, as if File > Stop had started it).
void runAndStopDuringARestartsPause(int setRcvrItem, bool replayChosen) {
  Session s(serial(sim::Protocol::Binary, true));
  std::string chosen;
  if (replayChosen) {
    s.loop().callAfter(2000, [&] {
      chosen = record(s, "earlier.gps");
      s.answerFile(chosen);
      s.replayMenu();
    });
  }
  // The restart stops at 3 s and starts again after its 1 s pause.
  s.loop().callAfter(3000, [&] { s.setRcvr(setRcvrItem); });
  s.loop().callAfter(3300, [&] {
    ASSERT_EQ(s.p.rec.running(), Running::Nothing);
    s.fileRun();
  });
  std::size_t decodesAtStop = 0;
  s.loop().callAfter(3600, [&] {
    EXPECT_EQ(s.p.rec.running(), replayChosen ? Running::Replay : Running::Live);
    if (replayChosen) {
      EXPECT_EQ(s.playing, chosen);
    }
    s.fileRun();
    decodesAtStop = s.decodes.size();
  });
  s.loop().callAfter(5000, [&] {
    EXPECT_EQ(s.p.rec.running(), Running::Nothing);
    EXPECT_FALSE(s.p.nav().Timer1.enabled());
    EXPECT_EQ(s.p.nav().MnuFileTypeRun[0].caption(), "&Run");
    // The restart's last steps do not open the port again for a run that ended.
    EXPECT_FALSE(s.p.gps().Comm1.portOpen());
  });
  runUntil(s, 6000);
  EXPECT_EQ(s.decodes.size(), decodesAtStop) << "decoded after File > Stop";
}

// 4. A replay chosen while b.gps records: the recording ends properly first,
// and "LOGGING" never shows beside the replay's file.
void replayChosenDuringARecording() {
  Session s(serial(sim::Protocol::Nmea, false));
  const std::string a = (s.dataDir() / "a.gps").string();
  runchoice::writeRecording(a, {"$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D"});
  std::string b;
  std::uintmax_t bSize = 0;
  s.loop().callAfter(1000, [&] { b = record(s, "b.gps"); });
  s.loop().callAfter(6000, [&] {
    s.answerFile(a);
    s.replayMenu();
    EXPECT_EQ(s.p.rec.RecordActive(), 0);
    EXPECT_FALSE(s.p.files.isOpen(skytally::commands::kRecordFile));
    EXPECT_TRUE(settingsName(s.dataDir() / "b.ini", "0"));
    EXPECT_EQ(s.p.nav().LogFileName.text(), a);
    EXPECT_EQ(s.p.nav().LogFileNameStatus.caption(), "Click FILE-RUN");
    bSize = std::filesystem::file_size(b);
  });
  s.loop().callAfter(7000, [&] { s.setRcvr(1); });
  s.loop().callAfter(12000, [&] {
    EXPECT_EQ(s.p.nav().LogFileName.text(), a);
    EXPECT_EQ(s.p.nav().LogFileNameStatus.caption(), "Click FILE-RUN");
    EXPECT_EQ(std::filesystem::file_size(b), bSize);
  });
  runUntil(s, 12000);
  expectReplaysWhole(s, 1);
}

// 5. Names typed without ".gps" get it, and settings files of their own.
void namesWithoutAnExtension() {
  Session s(serial(sim::Protocol::Nmea, false));
  for (const char* name : {"run1", "run2"}) {
    record(s, name);
    EXPECT_EQ(s.p.rec.recordPath(), (s.dataDir() / (std::string(name) + ".gps")).string());
    EXPECT_EQ(s.p.rec.RecordSettingsIni(), (s.dataDir() / (std::string(name) + ".ini")).string());
    EXPECT_EQ(s.p.nav().LogFileName.text(), s.p.rec.recordPath());
  }
  EXPECT_TRUE(std::filesystem::exists(s.dataDir() / "run1.gps"));
  EXPECT_TRUE(std::filesystem::exists(s.dataDir() / "run1.ini"));
  EXPECT_FALSE(std::filesystem::exists(s.dataDir() / "run1"));
  EXPECT_FALSE(std::filesystem::exists(s.dataDir() / "rini"));
}

// Whether a recorded line is one whole "@@" message: the Ea position message
// (76 bytes: its letters, "@@" and the letters again, 72 further bytes to its
// CR LF), or the ID of one the program does not read ("Hn": no more of it).
bool oneKeldorMessage(const std::string& line) {
  return (line.size() == 156 && line.starts_with("456140404561") && line.ends_with("0D0A")) ||
         line == "486E4040486E";
}

// The Keldor build on a timing receiver that speaks "@@", binary data selected.
SessionSetup timingReceiver() {
  SessionSetup setup = serial(sim::Protocol::Keldor, true);
  setup.keldor = true;
  setup.keldorListening = true;
  return setup;
}

const std::vector<std::string> kKeldorNotReplayed{
    "This recording holds \"@@\" messages of a timing receiver, which are not replayed."};

// 6. A recording of the timing receiver's "@@" messages: each message on a
// line of its own (not one line that never ends); its replay says once that
// they are not replayed and ends with EOF, showing none of them.
void aRecordingOfKeldorMessages() {
  Session s(timingReceiver());
  s.loop().callAfter(1000, [&] { record(s, "timing.gps"); });
  runUntil(s, 8000);
  const std::string gps = (s.dataDir() / "timing.gps").string();
  const std::vector<std::string> lines = runchoice::dataLines(gps);
  ASSERT_GE(lines.size(), 6u);
  for (const std::string& line : lines) EXPECT_TRUE(oneKeldorMessage(line)) << line.substr(0, 40) << " " << line.size();
  EXPECT_GE(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("4561"); }), 6);
  const runchoice::Replayed replayed = runchoice::replayInAFreshProgram(gps, true);
  EXPECT_EQ(replayed.boxes, kKeldorNotReplayed);
  EXPECT_EQ(replayed.status, "EOF");
  EXPECT_TRUE(replayed.decodes.empty());
  EXPECT_EQ(replayed.shown, "");
}

// A recording across Keldor > "Wb - Switch to TSRN Protocol" and back with
// Messages > the switch to the Keldor protocol: "@@" lines, then binary
// lines, then "@@" lines again, each message starting a line of its own (the
// first "@@" message after a binary one is not appended to its line). The
// binary messages replay whole; the "@@" ones are passed over with one box.
void aKeldorRecordingAcrossTheNativeProtocol() {
  Session s(timingReceiver());
  s.loop().callAfter(1000, [&] { record(s, "switched.gps"); });
  s.loop().callAfter(3500, [&] { s.p.nav().mnuKeldorType[16].click(); });
  s.loop().callAfter(8500, [&] { s.p.nav().mnuMessageType[12].click(); });
  runUntil(s, 20000);
  const std::string gps = (s.dataDir() / "switched.gps").string();
  std::string kinds;  // K for a "@@" line, B for a binary one, each run of them once
  for (const std::string& line : runchoice::dataLines(gps)) {
    const char kind = line.starts_with("81FF") ? 'B' : oneKeldorMessage(line) ? 'K' : '?';
    EXPECT_NE(kind, '?') << line.substr(0, 40) << " " << line.size();
    if (kinds.empty() || kinds.back() != kind) kinds.push_back(kind);
  }
  EXPECT_EQ(kinds, "KBK");
  const std::vector<std::string> held = s.decodesHeldBy(1);
  ASSERT_GT(held.size(), 5u);
  const runchoice::Replayed replayed = runchoice::replayInAFreshProgram(gps, true);
  EXPECT_EQ(replayed.decodes, held);
  EXPECT_EQ(replayed.bad, 0);
  EXPECT_EQ(replayed.boxes, kKeldorNotReplayed);
  EXPECT_EQ(replayed.status, "EOF");
}

// 7. Two recordings of one name but the extension: r.dat on USB, then r.gps
// on RS232 once the bus has changed. Each keeps its own settings file, and
// r.dat still replays whole (with r.gps's settings it read nothing).
void twoRecordingsOfOneNameKeepTheirOwnSettings() {
  SessionSetup setup = serial(sim::Protocol::Binary, true);
  setup.bus = Bus::Usb;
  Session s(setup);
  s.loop().callAfter(2000, [&] { record(s, "r.dat"); });
  s.loop().callAfter(9000, [&] {
    s.p.nav().MnuOptionsType[0].click();
    s.p.options().IO_Mode[0].click();  // RS232: the recording of USB lines ends
    EXPECT_EQ(s.p.rec.RecordActive(), 0);
    record(s, "r.gps");
    EXPECT_EQ(s.p.nav().LogFileNameStatus.caption(), "LOGGING");
  });
  runUntil(s, 12000);
  EXPECT_NE(runchoice::contents(s.dataDir() / "r.dat.ini").find("\r\nRS232_USB=1\r\n"), std::string::npos);
  EXPECT_NE(runchoice::contents(s.dataDir() / "r.ini").find("\r\nRS232_USB=0\r\n"), std::string::npos);
  EXPECT_TRUE(runchoice::contents(s.dataDir() / "r.dat").starts_with((s.dataDir() / "r.dat.ini").string() + "\r\n"));
  expectReplaysWhole(s, 1);
}

class RunChoiceFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(RunChoiceFaults, StayMended) { GetParam().run(); }

std::vector<FaultCase> faults() {
  std::vector<FaultCase> v{
      {"KilledDuringARecording", killedDuringARecording},
      {"AcrossASwitchToBinary", [] { acrossASwitchToBinary(Bus::Rs232); }},
      {"StopAfterARestartWithAReplayChosen", stopAfterARestartWithAReplayChosen},
      {"ReplayPlayedAndStoppedDuringARestartToNmea", [] { runAndStopDuringARestartsPause(0, true); }},
      {"ReplayPlayedAndStoppedDuringARestartToBinary", [] { runAndStopDuringARestartsPause(1, true); }},
      {"LiveRunStartedAndStoppedDuringARestart", [] { runAndStopDuringARestartsPause(0, false); }},
      {"ReplayChosenDuringARecording", replayChosenDuringARecording},
      {"NamesWithoutAnExtension", namesWithoutAnExtension},
      {"ARecordingOfKeldorMessages", aRecordingOfKeldorMessages},
      {"AKeldorRecordingAcrossTheNativeProtocol", aKeldorRecordingAcrossTheNativeProtocol},
  };
  // The Keldor build offers no USB bus.
  if (!skytally::kKeldorDefault) {
    v.push_back({"AcrossASwitchToBinaryOnUsb", [] { acrossASwitchToBinary(Bus::Usb); }});
    v.push_back({"AcrossASwitchToNmeaOnUsb", acrossASwitchToNmeaOnUsb});
    v.push_back({"BusChangedToUsbDuringARecording", [] { busChangedDuringARecording(Bus::Rs232); }});
    v.push_back({"BusChangedToRs232DuringARecording", [] { busChangedDuringARecording(Bus::Usb); }});
    v.push_back({"BusChangedDuringARestartsPause", busChangedDuringARestartsPause});
    v.push_back({"StopAfterARestartOnUsb", stopAfterARestartOnUsb});
    v.push_back({"TwoRecordingsOfOneNameKeepTheirOwnSettings", twoRecordingsOfOneNameKeepTheirOwnSettings});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Table, RunChoiceFaults, ::testing::ValuesIn(faults()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
