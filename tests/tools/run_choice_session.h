#pragma once
// A session with the program as a user has it: the simulated receiver on the
// in-memory serial port or on the fake HID bus (through the real USB
// control), the user's run, record and replay choices made through the real
// menus, boxes and bar, every message the decoders take traced with the
// recording that was open when it came, and what started and stopped when.
// A recording made in a session replays in a fresh program, which says what
// it decoded; replayHoldsWindow() compares the two.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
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
#include "platform/forms/registry.h"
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
  // The Keldor build reads "@@" until told otherwise (its menu's switch to
  // the native protocol); a session reads the native protocol as after that
  // switch unless this is set.
  bool keldorListening = false;
};

// One message a decoder took: the kind or ID and every field or word.
struct Decode {
  std::string text;
  std::uint64_t at = 0;  // virtual time
  bool replayed = false;
  // The recording (its number, from 1) open when it was decoded live; 0 for
  // none. Or, with none open, the one open when the receive pass that
  // decoded it began (it may have been recorded before the recording ended).
  int recording = 0;
  // The recording may not hold it whole: it was chosen while a receive pass
  // was reading and this is the first message the pass decoded after (it
  // may have begun before the recording did), or it ended during the pass.
  bool mayBeCut = false;
};

// A recording the session opened: its file, whether a later one of the same
// name replaced it, the bad data packets counted live while it was open, and
// how often a receive pass was cut into while it recorded: the recording
// ended, the run stopped (the switch to binary records on across its
// restart), or the user acted. A message the pass was reading may then be
// cut short in the recording, and its replay count it as bad.
struct Recording {
  std::string path;
  bool replaced = false;
  std::int32_t liveBad = 0;
  int cuts = 0;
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

// Calls back on every change of a control of the program's windows.
class ControlWatch : public forms::Observer {
 public:
  ControlWatch(forms::Registry& registry, std::function<void(forms::Control&, forms::Prop)> changed)
      : registry_(registry), changed_(std::move(changed)) {
    registry_.addObserver(this);
  }
  ~ControlWatch() override { registry_.removeObserver(this); }
  ControlWatch(const ControlWatch&) = delete;
  ControlWatch& operator=(const ControlWatch&) = delete;
  void controlChanged(forms::Control& c, forms::Prop prop) override { changed_(c, prop); }

 private:
  forms::Registry& registry_;
  std::function<void(forms::Control&, forms::Prop)> changed_;
};

class Session {
 public:
  explicit Session(const SessionSetup& setup)
      : setup_(setup), parts_(skytally::Config{.keldorOption = setup.keldor}), p(*parts_.program) {
    std::filesystem::create_directories(dataDir());
    std::ofstream(p.paths.settingsIni(), std::ios::binary)
        << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE="
        << (setup.binarySelected ? "BINARY" : "NMEA") << "\r\n[SERIAL]\r\nMODE="
        << (setup.bus == Bus::Rs232 ? "RS232" : "USB") << "\r\n"
        << "[GPS]\r\nINIT_LAT=33d 45m 0s\r\nINIT_UTC_YR=2024\r\nSAT_MASK_ANG=10\r\n";
    parts_.prompts.answerUnscripted([this](const testsupport::ScriptedPrompts::Box& b) {
      boxes.push_back(b);
      return platform::MsgAnswer::Ok;
    });
    traceDecodes(p, [this](std::string text) { note(std::move(text)); });
    auto startReplay = p.hooks.StartReplay;
    p.hooks.StartReplay = [this, startReplay] {
      playing = p.rec.replayFile();
      starts.push_back(playing);
      if (onReplayStart) onReplayStart(playing);
      startReplay();
      if (onReplayEnded) onReplayEnded();
    };
    skytally::ui::StartProgram(p);
    // The Keldor build listens for "@@" until told otherwise; the simulated
    // receiver speaks the native protocol, as a timing receiver does once
    // switched.
    if (!setup.keldorListening) p.rx.KeldorSwitchedToBinary = 1;
    traceReceivePasses();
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
  // The USB receiver while one is plugged in (null on RS232).
  const testsupport::UsbReceiver* usbReceiver() const { return usb_.get(); }
  // The USB receiver is switched on (the program's power command).
  bool usbReceiverPowered() const { return usb_ && usb_->powered(); }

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
    recordings.push_back({p.rec.recordPath()});
    openRecording_ = static_cast<int>(recordings.size());
    // Chosen while a pass reads: the message it reads may be cut, here and
    // at the end of a recording the pass began with (or one chosen during
    // it), which this one ended. A pass can read on for long.
    if (passDepth_ > 0) {
      cutRecording_ = openRecording_;
      cutDepth_ = passDepth_;
      for (int& began : passRecordings_) {
        if (began != 0) ++recordings[static_cast<std::size_t>(began - 1)].cuts;
        began = openRecording_;
      }
    }
  }
  // The user is about to act. Inside a receive pass that may cut the message
  // it reads for the recording open (the port closed and opened again under
  // the reader, the run stopped).
  void userActs() {
    if (passDepth_ == 0) return;
    for (const int began : passRecordings_) {
      if (began != 0) ++recordings[static_cast<std::size_t>(began - 1)].cuts;
    }
  }
  void replayMenu() { p.nav().MnuOptionsType[2].click(); }
  void setRcvr(int item) { p.nav().MnuSetRcvr[item].click(); }
  void bar(Button b) { p.nav().NavReplayControl.press(b); }
  void comSpeed(int item) { p.nav().MnuComSpeed[item].click(); }

  // The next box of any kind stays open for ms of virtual time (the loop's
  // timers and posted events wait meanwhile, the receiver goes on talking),
  // as a user who reads it before answering.
  void holdNextBoxOpen(std::uint32_t ms) {
    prompts().whileOpen([this, ms] { loop().runFor(ms); });
  }

  // --- a cap on virtual time ---
  // At elapsedMs (the loop's reading) the program is ended if it has not
  // been let go by then: a handler that never returns (a polling loop that
  // nothing stops) fails at once instead of at the test's time-out. The
  // earliest cap set counts.
  void capAt(std::uint64_t elapsedMs) {
    loop().callAt(elapsedMs, [this, generation = capGeneration_] {
      if (capped_ || generation != capGeneration_ || loop().ended()) return;
      capped_ = true;
      loop().endProgram(1);
    });
  }
  // The caps set so far no longer end anything.
  void releaseCaps() { ++capGeneration_; }
  bool capped() const { return capped_; }

  // --- what happened ---
  std::vector<Decode> decodes;
  std::vector<testsupport::ScriptedPrompts::Box> boxes;
  std::vector<Recording> recordings;
  // The file the replay engine was given at its last start, and at each.
  std::string playing;
  std::vector<std::string> starts;
  // Called at each start of the replay engine with its file, and as it
  // returns, the replay ended.
  std::function<void(const std::string&)> onReplayStart;
  std::function<void()> onReplayEnded;
  // When the receive timer last ticked, and the USB control last raised its
  // data event.
  std::uint64_t lastTickAt = 0;
  std::uint64_t lastDataEventAt = 0;
  // Called whenever the File menu's Run item reads "&Stop" anew (something
  // started).
  std::function<void()> onStarted;

  // The messages recording n (from 1) certainly holds, in the order
  // decoded: those decoded live while it was open, but any it may hold cut
  // (Decode::mayBeCut).
  std::vector<std::string> decodesHeldBy(int n) const {
    std::vector<std::string> v;
    for (const Decode& d : decodes) {
      if (d.recording == n && !d.mayBeCut) v.push_back(d.text);
    }
    return v;
  }
  // The messages recording n may hold: those decoded live while it was
  // open, and those a pass that began then decoded after it ended.
  std::vector<std::string> decodesWhileOpen(int n) const {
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
    d.at = loop().elapsed();
    d.replayed = p.rec.replaying();
    if (!d.replayed) {
      d.recording = openRecording();
      if (d.recording != 0 && d.recording == cutRecording_) {
        d.mayBeCut = true;
        cutRecording_ = 0;
      } else if (d.recording == 0 && !passRecordings_.empty()) {
        d.recording = passRecordings_.back();
        d.mayBeCut = true;
      }
    }
    decodes.push_back(std::move(d));
  }

  // Receive passes (a tick of the receive timer reads the serial port, a
  // data event of the USB control routes one sentence or packet), the bad
  // data packets counted, and each start of something.
  void traceReceivePasses() {
    forms::Timer& timer = p.nav().Timer1;
    timer.onTimer = [this, tick = timer.onTimer] {
      lastTickAt = loop().elapsed();
      Pass pass(*this);
      if (tick) tick();
    };
    p.USB_IO1.InputBufferDataEvent = [this, event = p.USB_IO1.InputBufferDataEvent](
                                         std::string& type, std::string& data, std::int16_t& id,
                                         std::int16_t& count) {
      lastDataEventAt = loop().elapsed();
      Pass pass(*this);
      if (event) event(type, data, id, count);
    };
    watch_ = std::make_unique<ControlWatch>(p.forms, [this](forms::Control& c, forms::Prop prop) {
      if (prop != forms::Prop::Caption) return;
      if (c.name() == "NavPktStats") {
        // Each packet counted shows here. Every reset of the counts (File >
        // Run, a Set Rcvr restart, the restart message) shows the idle text
        // first: the baseline starts again from nothing there. Told only by a
        // count that went down, a reset whose first packet is bad again
        // would show the same figures as before it, and read as nothing new.
        if (c.caption().find('*') != std::string::npos) {
          lastBad_ = 0;
          lastTotal_ = 0;
          return;
        }
        const std::int32_t bad = p.stats.DataPktStats.BadCount, total = p.stats.DataPktStats.TotalCount;
        std::int32_t newlyBad = bad;  // since a reset
        if (total >= lastTotal_ && bad >= lastBad_) newlyBad = bad - lastBad_;
        // A packet of a recording that ended while the pass read it counts for it.
        int open = openRecording();
        if (open == 0 && !passRecordings_.empty()) open = passRecordings_.back();
        if (open != 0) recordings[static_cast<std::size_t>(open - 1)].liveBad += newlyBad;
        lastBad_ = bad;
        lastTotal_ = total;
      } else if (c.name() == "MnuFileTypeRun") {
        if (c.caption() == "&Stop" && onStarted) onStarted();
        if (c.caption() == "&Run" && passDepth_ > 0 && openRecording() != 0) {
          ++recordings[static_cast<std::size_t>(openRecording() - 1)].cuts;
        }
      }
    });
  }

  struct Pass {
    explicit Pass(Session& s) : s_(s) {
      ++s_.passDepth_;
      s_.passRecordings_.push_back(s_.openRecording());
    }
    ~Pass() {
      const int began = s_.passRecordings_.back();
      if (began != 0 && s_.openRecording() != began) ++s_.recordings[static_cast<std::size_t>(began - 1)].cuts;
      s_.passRecordings_.pop_back();
      if (--s_.passDepth_ < s_.cutDepth_) s_.cutRecording_ = 0;
    }
    Session& s_;
  };

  SessionSetup setup_;
  testsupport::ProgramParts parts_;
  std::unique_ptr<testsupport::SerialReceiver> serial_;
  std::unique_ptr<testsupport::UsbReceiver> usb_;
  std::unique_ptr<ControlWatch> watch_;
  bool present_ = false;
  int openRecording_ = 0;
  int passDepth_ = 0;
  // The recording open when each pass on the stack began, or the last
  // chosen during it (0 for none).
  std::vector<int> passRecordings_;
  int cutRecording_ = 0;
  int cutDepth_ = 0;
  std::int32_t lastBad_ = 0;
  std::int32_t lastTotal_ = 0;
  bool capped_ = false;
  std::uint64_t capGeneration_ = 0;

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
  bool ended = true;  // false: the replay did not end within its time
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
  constexpr std::uint32_t kStepMs = 100;
  p.rec.ReplayStepDelay = kStepMs;
  parts.loop.callAfter(100, [&p] { p.nav().NavReplayControl.press(Button::Play); });
  // A line a step, and a minute more: a replay that takes longer never ends.
  const std::uint64_t cap = parts.loop.elapsed() + 60000 + kStepMs * (dataLines(gps).size() + 1);
  bool capped = false;
  parts.loop.callAt(cap, [&] {
    capped = true;
    parts.loop.endProgram(1);
  });
  try {
    p.nav().MnuFileTypeRun[0].click();
  } catch (const platform::ProgramEnded&) {
    if (!capped) throw;
    r.ended = false;
  }
  r.bad = p.stats.DataPktStats.BadCount;
  r.status = p.nav().LogFileNameStatus.caption();
  r.shown = p.nav().NavRxData.text();
  return r;
}

// Whether `part` comes in `whole` in its order; else the index of the first
// of `part` that does not.
inline std::optional<std::size_t> firstMissing(const std::vector<std::string>& part,
                                               const std::vector<std::string>& whole) {
  auto at = whole.begin();
  for (std::size_t i = 0; i < part.size(); ++i) {
    at = std::find(at, whole.end(), part[i]);
    if (at == whole.end()) return i;
    ++at;
  }
  return std::nullopt;
}

// What is wrong with recording n's replay, empty when nothing: every message
// the recording certainly holds decodes again, by kind and content, in
// order; it decodes nothing that was not decoded live while the recording
// was open; it counts no more bad packets than were counted live meanwhile
// (and those cut short); and it ends at the end of the file.
inline std::vector<std::string> replayFaults(const Session& s, int n, const Replayed& replayed) {
  std::vector<std::string> faults;
  const Recording& r = s.recordings.at(static_cast<std::size_t>(n - 1));
  const std::vector<std::string> held = s.decodesHeldBy(n);
  const std::vector<std::string> whileOpen = s.decodesWhileOpen(n);
  const std::string counts = std::to_string(held.size()) + " messages decoded live; its replay decodes " +
                             std::to_string(replayed.decodes.size());
  if (const auto missing = firstMissing(held, replayed.decodes)) {
    faults.push_back(r.path + " holds " + counts + ", not message " + std::to_string(*missing + 1) + ": " +
                     held[*missing]);
  }
  if (const auto extra = firstMissing(replayed.decodes, whileOpen)) {
    faults.push_back(r.path + " holds " + counts + "; replayed message " + std::to_string(*extra + 1) +
                     " was not decoded live while it recorded: " + replayed.decodes[*extra]);
  }
  if (replayed.bad > r.liveBad + r.cuts) {
    faults.push_back(r.path + " replays " + std::to_string(replayed.bad) + " bad packets; live counted " +
                     std::to_string(r.liveBad) + ", and " + std::to_string(r.cuts) + " may be cut");
  }
  if (!replayed.ended) faults.push_back(r.path + " replay did not end");
  if (replayed.status != "EOF") faults.push_back(r.path + " replay ends with " + replayed.status);
  return faults;
}

}  // namespace runchoice
