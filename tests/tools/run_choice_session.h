#pragma once
// A session with the program as a user has it: the simulated receiver on the
// in-memory serial port or on the fake HID bus (through the real USB
// control), the user's run, record and replay choices made through the real
// menus, boxes and bar, every message the decoders take traced with the
// recording it went into, and the rules of the run choice checked on
// demand. A recording made in a session replays in a fresh program, which
// says what it decoded.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/record.h"
#include "commands/run_choice.h"
#include "link/binary_frame.h"
#include "platform/file_slots.h"
#include "platform/profile.h"
#include "tests/support/program_fixture.h"
#include "tests/support/serial_receiver.h"
#include "tests/support/usb_receiver.h"
#include "tests/tools/sim_support.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace runchoice {

namespace sim = skytally::sim;
using skytally::commands::Running;
using Button = forms::ReplayBar::Button;

enum class Bus { Rs232, Usb };

struct SessionSetup {
  Bus bus = Bus::Rs232;
  sim::Protocol receiver = sim::Protocol::Nmea;  // what the receiver talks at start
  bool binarySelected = false;                   // the data type the program starts with
  bool keldor = false;                           // the program's Keldor option
  // The Keldor build reads "@@" until the receiver is switched; a session
  // reads the native protocol as after the switch unless this is set.
  bool keldorListening = false;
};

// One message a decoder took: the kind or ID and every field or word.
struct Decode {
  std::string text;
  // The recording (its number, from 1) that holds the whole message: its
  // first item and every later one went into it, and it was still open when
  // the message was decoded. 0: none holds it whole.
  int recording = 0;
  bool replayed = false;
};

// A recording the session opened: its file, and whether a later one of the
// same name replaced it.
struct Recording {
  std::string path;
  bool replaced = false;
};

inline std::string contents(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The lines of a record file after its first (the settings path).
inline std::vector<std::string> dataLines(const std::string& gps) {
  std::vector<std::string> lines;
  std::istringstream in(contents(gps));
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {
      first = false;
      continue;
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A recording as the program writes one: its settings path, then the lines,
// each ended by CR LF; beside it a settings file of a NMEA recording on
// RS232 at 9600 baud.
inline void writeRecording(const std::string& gps, const std::vector<std::string>& lines) {
  const std::string ini = std::filesystem::path(gps).replace_extension(".ini").string();
  std::ofstream(ini, std::ios::binary) << "[GPS]\r\nNMEA_BINARY=0\r\nRS232_USB=0\r\nBAUD=1\r\n";
  std::ofstream out(gps, std::ios::binary);
  out << ini << "\r\n";
  for (const std::string& l : lines) out << l << "\r\n";
}

// Every message the program's decoders take from here on, as one text each
// (the kind or ID with every field or word), handed to sink before it is
// decoded.
inline void traceDecodes(skytally::Program& p, std::function<void(std::string)> sink) {
  auto nmea = p.hooks.DecodeNMEAMsg;
  p.hooks.DecodeNMEAMsg = [sink, nmea](std::string_view kind, skytally::decode::NmeaFields& fields) {
    std::string s(kind);
    for (std::size_t i = 1; i < fields.size(); ++i) s.append(1, ',').append(fields[i]);
    sink(std::move(s));
    nmea(kind, fields);
  };
  auto binary = p.hooks.DecodeBinaryMsg;
  p.hooks.DecodeBinaryMsg = [sink, binary](std::int16_t id, skytally::link::WordArray& words) {
    std::string s = std::to_string(id);
    for (std::size_t i = 1; i < words.size(); ++i) {
      s.append(1, ' ').append(words[i].valid ? skytally::link::wordText(words[i].value) : "?");
    }
    sink(std::move(s));
    binary(id, words);
  };
}

// Whether a recorded line begins as a whole message does (a recording chosen
// while a message was being read begins with its tail, which nothing reads).
inline bool startsWhole(std::string_view line) { return line.starts_with("81FF") || line.starts_with('$'); }

class Session {
 public:
  explicit Session(const SessionSetup& setup)
      : setup_(setup), parts_(skytally::Config{.keldorOption = setup.keldor}), p(*parts_.program) {
    std::filesystem::create_directories(dataDir());
    std::ofstream(p.paths.settingsIni(), std::ios::binary)
        << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE="
        << (setup.binarySelected ? "BINARY" : "NMEA") << "\r\n[SERIAL]\r\nMODE="
        << (setup.bus == Bus::Rs232 ? "RS232" : "USB") << "\r\n";
    parts_.prompts.answerUnscripted([this](const testsupport::ScriptedPrompts::Box& b) {
      boxes.push_back(b.text);
      return platform::MsgAnswer::Ok;
    });
    traceDecodes(p, [this](std::string text) { note(std::move(text)); });
    traceRecordItems();
    auto startReplay = p.hooks.StartReplay;
    p.hooks.StartReplay = [this, startReplay] {
      playing = p.rec.replayFile();
      startReplay();
    };
    skytally::ui::StartProgram(p);
    // The Keldor build listens for "@@" until told otherwise; the simulated
    // receiver speaks the native protocol, as a timing receiver does once
    // switched.
    if (!setup.keldorListening) p.rx.KeldorSwitchedToBinary = 1;
    plugIn();
  }
  ~Session() { parts_.prompts.forgetUnused(); }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  platform::VirtualEventLoop& loop() { return parts_.loop; }
  testsupport::ScriptedPrompts& prompts() { return parts_.prompts; }
  platform::MemorySerialPort& port() { return parts_.port; }
  std::filesystem::path dataDir() const { return parts_.dir.path() / "data"; }
  const SessionSetup& setup() const { return setup_; }

  // --- the receiver ---
  // On RS232 the device behind COM1; on USB the receiver on the HID bus.
  void plugIn() {
    sim::Options o = simtest::optionsFor(setup_.receiver, 0.0, 19200);
    if (setup_.bus == Bus::Rs232) {
      port().setAvailable(1, true);
      serial_ = std::make_unique<testsupport::SerialReceiver>(port(), loop(), o);
    } else {
      usb_ = std::make_unique<testsupport::UsbReceiver>(parts_.hid, loop(), o, *o.start);
    }
    present_ = true;
  }
  // The receiver goes away (an adapter or the USB cable pulled out).
  void pullOut() {
    if (setup_.bus == Bus::Rs232) {
      port().disconnect();
      serial_.reset();
    } else {
      parts_.hid.unplug("/dev/hidraw0");
      usb_.reset();
    }
    present_ = false;
  }
  bool present() const { return present_; }

  // --- what the user does ---
  void fileRun() { p.nav().MnuFileTypeRun[0].click(); }
  // A file dialog answered so, then the control that opens it.
  void answerFile(std::optional<std::string> path) { prompts().answerFile(std::move(path)); }
  // The three controls that record: 0 Options > "Datalog to a File", 1 the
  // main window's file box, 2 the options dialog's log-file box (the dialog
  // shown first, as the user needs it).
  void recordControl(int control) {
    switch (control) {
      case 0: p.nav().MnuOptionsType[1].click(); break;
      case 1: p.nav().LogFileName.dblClick(); break;
      default:
        p.nav().MnuOptionsType[0].click();
        p.options().Text1.dblClick();
        p.options().cmdCancel.click();
        break;
    }
    if (p.rec.RecordActive() != 1) return;
    for (Recording& r : recordings) {
      if (r.path == p.rec.recordPath()) r.replaced = true;
    }
    recordings.push_back({p.rec.recordPath(), false});
    openRecording_ = static_cast<int>(recordings.size());
  }
  void replayMenu() { p.nav().MnuOptionsType[2].click(); }
  void setRcvr(int item) { p.nav().MnuSetRcvr[item].click(); }
  void bar(Button b) { p.nav().NavReplayControl.press(b); }
  void comSpeed(int item) { p.nav().MnuComSpeed[item].click(); }

  // Ends whatever runs, as the user does before looking at the files.
  void stopEverything() {
    for (int i = 0; i < 3 && p.rec.running() != Running::Nothing; ++i) {
      fileRun();
      loop().advance(500);
    }
  }

  // --- what happened ---
  std::vector<Decode> decodes;
  std::vector<std::string> boxes;
  std::vector<Recording> recordings;
  // The file the replay engine was given at its last start.
  std::string playing;

  // The messages recording n (from 1) holds whole, in the order decoded.
  std::vector<std::string> decodesHeldBy(int n) const {
    std::vector<std::string> v;
    for (const Decode& d : decodes) {
      if (d.recording == n) v.push_back(d.text);
    }
    return v;
  }

 private:
  // The recording open now (its number), 0 for none.
  int openRecording() const { return p.rec.RecordActive() == 1 && !p.rec.replaying() ? openRecording_ : 0; }

  void note(std::string text) {
    Decode d;
    d.text = std::move(text);
    d.replayed = p.rec.replaying();
    if (!d.replayed && messageWhole_ && messageIn_ != 0 && messageIn_ == openRecording()) d.recording = messageIn_;
    messageIn_ = 0;
    decodes.push_back(std::move(d));
  }

  // Where each message's items go: a message begins with "81FF" or "$".
  void traceRecordItems() {
    for (auto* hook : {&p.hooks.RecordItem, &p.hooks.RecordLine}) {
      *hook = [this, sink = *hook](std::string_view item) {
        if (!p.rec.replaying()) {
          if (item.starts_with("81FF") || item.starts_with('$')) {
            messageIn_ = openRecording();
            messageWhole_ = true;
          } else if (messageIn_ != openRecording()) {
            messageWhole_ = false;
          }
        }
        sink(item);
      };
    }
  }

  SessionSetup setup_;
  testsupport::ProgramParts parts_;
  std::unique_ptr<testsupport::SerialReceiver> serial_;
  std::unique_ptr<testsupport::UsbReceiver> usb_;
  bool present_ = false;
  int openRecording_ = 0;
  int messageIn_ = 0;
  bool messageWhole_ = false;

 public:
  skytally::Program& p;
};

// What a recording gives in a fresh program: Options > "Replay a Datalog",
// File > Run, Play, at 0.1 s a line to its end.
struct Replayed {
  std::vector<std::string> decodes;
  std::int32_t bad = 0;
  std::string status;
  std::vector<std::string> boxes;
  std::string shown;  // the received-data box at the end
};

inline Replayed replayInAFreshProgram(const std::string& gps, bool keldor) {
  testsupport::ProgramParts parts(skytally::Config{.keldorOption = keldor});
  skytally::Program& p = *parts.program;
  Replayed r;
  parts.prompts.answerUnscripted([&r](const testsupport::ScriptedPrompts::Box& b) {
    r.boxes.push_back(b.text);
    return platform::MsgAnswer::Ok;
  });
  traceDecodes(p, [&r](std::string text) { r.decodes.push_back(std::move(text)); });
  skytally::ui::StartProgram(p);
  p.rx.KeldorSwitchedToBinary = 1;
  parts.prompts.answerFile(gps);
  p.nav().MnuOptionsType[2].click();
  p.rec.ReplayStepDelay = 100;
  parts.loop.callAfter(100, [&p] { p.nav().NavReplayControl.press(Button::Play); });
  p.nav().MnuFileTypeRun[0].click();
  r.bad = p.stats.DataPktStats.BadCount;
  r.status = p.nav().LogFileNameStatus.caption();
  r.shown = p.nav().NavRxData.text();
  return r;
}

}  // namespace runchoice
