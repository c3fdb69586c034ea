// Seeded random sequences of what a user does with runs, recordings and
// replays (File > Run and Stop, the three record controls with a new name,
// an existing one or a cancel, Replay a Datalog, Set Rcvr to NMEA and to
// Binary, the replay bar, the Com speed, the options dialog's data type and
// bus, the receiver pulled out and put back), through the real handlers on the virtual loop with the simulated
// receiver on the serial port or the USB bus. After every action the rules
// of the run choice hold; at the end every recording replays, in a fresh
// program, every message it holds. A failing sequence prints its seed and
// its actions; SKYTALLY_SEQUENCES sets how many run per case (a long run),
// SKYTALLY_SEQUENCE_SEED runs the one of that seed, SKYTALLY_SEQUENCE_LOG
// prints every sequence and SKYTALLY_SEQUENCE_DUMP every recording made.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/run_choice_session.h"

namespace {

using runchoice::Bus;
using runchoice::Session;
using runchoice::SessionSetup;
using skytally::commands::Running;
namespace sim = skytally::sim;

// The texts of the boxes a sequence may meet; any other is a fault.
bool expectedBox(const std::string& text) {
  for (const char* known : {"Unable to execute - must be in RUN Mode!", "Unable to change Baud Rate when in NMEA Mode!",
                            "Could not open port.", "error opening USB port"}) {
    if (text == known) return true;
  }
  return text.starts_with("COM1 went away (device removed?)");
}

// The key's value in a settings file's [GPS] section, nullopt when missing.
std::optional<std::string> gpsKey(const std::string& ini, const char* key) {
  const std::string text = runchoice::contents(ini);
  const std::string at = std::string("\r\n") + key + "=";
  const auto k = text.find(at);
  if (k == std::string::npos) return std::nullopt;
  const auto from = k + at.size();
  return text.substr(from, text.find("\r\n", from) - from);
}

class Sequence {
 public:
  Sequence(const SessionSetup& setup, std::uint32_t seed) : s_(setup), rng_(seed * 2654435761u + 1) {
    // A recording from before, to replay when none was made yet.
    prepared_ = (s_.dataDir() / "before.gps").string();
    runchoice::writeRecording(prepared_,
                              {"$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D"});
  }

  // Runs `count` actions a random while apart, then stops whatever runs.
  void run(int count) {
    remaining_ = count;
    scheduleNext();
    // The actions run nested in the runs they start; the sequence is over
    // once the last has ended them all.
    while (!finished_ && !s_.loop().stalled()) s_.loop().advance(60000);
    s_.loop().advance(2000);
    check("at the end");
  }

  Session& session() { return s_; }
  const std::vector<std::string>& actions() const { return actions_; }
  const std::vector<std::string>& broken() const { return broken_; }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void scheduleNext() {
    const std::uint32_t gap = 200 + static_cast<std::uint32_t>(pick(5800));
    s_.loop().callAfter(gap, [this] {
      check("before action " + std::to_string(actions_.size() + 1));
      if (remaining_-- > 0) {
        // The next one first: this one may hold the loop for a whole run.
        scheduleNext();
        act();
      } else {
        note("stop whatever runs");
        if (s_.p.rec.running() != Running::Nothing) s_.fileRun();
        if (s_.p.rec.running() != Running::Nothing) s_.fileRun();
        finished_ = true;
      }
    });
  }

  void note(std::string what) { actions_.push_back(std::move(what)); }

  std::string newName() {
    // Some typed without the extension, as users do.
    const std::string name = "rec" + std::to_string(++names_);
    return (s_.dataDir() / (pick(3) == 0 ? name : name + ".gps")).string();
  }
  std::string existingFile() {
    std::vector<std::string> files{prepared_};
    for (const auto& r : s_.recordings) files.push_back(r.path);
    return files[static_cast<std::size_t>(pick(static_cast<int>(files.size())))];
  }

  // The actions and how often each comes (the receiver is put back more
  // readily than it is pulled out).
  enum class Action { RunItem, Record, Replay, SetRcvr, Bar, ComSpeed, Receiver, DataType, Bus };
  Action nextAction() {
    const int weights[] = {5, 3, 2, 2, 3, 1, s_.present() ? 1 : 3, 1, 1};
    std::discrete_distribution<int> d(std::begin(weights), std::end(weights));
    return static_cast<Action>(d(rng_));
  }

  void act() {
    skytally::Program& p = s_.p;
    switch (nextAction()) {
      case Action::RunItem: {
        // File > Run or Stop: Stop starts nothing; Run with a replay chosen plays that file.
        const Running before = p.rec.running();
        runFrom_ = before;
        chosenAtRun_ = p.rec.ReplayMode() == 1 && before == Running::Nothing && !p.ui.reopeningPort
                           ? p.rec.replayFile()
                           : std::string();
        note(std::string("File > ") + p.nav().MnuFileTypeRun[0].caption().substr(1));
        ranRunItem_ = true;
        s_.fileRun();
        break;
      }
      case Action::Record: {
        const int control = pick(3);
        const int kind = pick(s_.recordings.empty() ? 2 : 3);  // 0 new, 1 cancel, 2 existing
        std::optional<std::string> name;
        if (kind == 0) name = newName();
        if (kind == 2) name = s_.recordings[static_cast<std::size_t>(pick(static_cast<int>(s_.recordings.size())))].path;
        note("record control " + std::to_string(control) + (name ? " " + *name : std::string(" cancelled")));
        s_.answerFile(name);
        s_.recordControl(control);
        break;
      }
      case Action::Replay: {
        std::optional<std::string> file;
        if (pick(4) != 0) file = existingFile();
        note("Options > Replay a Datalog" + (file ? " " + *file : std::string(" cancelled")));
        s_.answerFile(file);
        s_.replayMenu();
        break;
      }
      case Action::SetRcvr: {
        const int item = pick(2);
        if (!p.nav().MnuSet.enabled()) {
          note("(Set Rcvr greyed)");
          break;
        }
        note(item == 0 ? "Set Rcvr > ...to NMEA" : "Set Rcvr > ...to Binary");
        s_.setRcvr(item);
        break;
      }
      case Action::Bar: {
        const runchoice::Button b = std::array{runchoice::Button::Play, runchoice::Button::Pause,
                                               runchoice::Button::Stop, runchoice::Button::Play}[pick(4)];
        if (!p.nav().NavReplayControl.visible()) {
          note("(replay bar hidden)");
          break;
        }
        note(std::string("replay bar ") + (b == runchoice::Button::Play    ? "Play"
                                           : b == runchoice::Button::Pause ? "Pause"
                                                                           : "Stop"));
        s_.bar(b);
        break;
      }
      case Action::ComSpeed: {
        const int item = 4 + pick(3);
        note("Com > " + p.nav().MnuComSpeed[item].caption());
        s_.comSpeed(item);
        break;
      }
      // The options dialog's data type or bus, chosen while whatever runs goes on.
      case Action::DataType: optionsDialog(p.options().GPSDataType, {"NMEA", "BINARY"}); break;
      case Action::Bus: optionsDialog(p.options().IO_Mode, {"RS232", "USB"}); break;
      case Action::Receiver:
        if (s_.present()) {
          note("the receiver is pulled out");
          s_.pullOut();
        } else {
          note("the receiver is put back");
          s_.plugIn();
        }
        break;
    }
  }

  void optionsDialog(forms::ControlArray<forms::OptionButton>& buttons, std::array<const char*, 2> captions) {
    const int item = pick(2);
    note(std::string("Options dialog > ") + captions[static_cast<std::size_t>(item)]);
    s_.p.nav().MnuOptionsType[0].click();
    buttons[item].click();
  }

  void fail(const std::string& when, const std::string& what) { broken_.push_back(when + ": " + what); }

  // The rules of the run choice, as the user sees them.
  void check(const std::string& when) {
    skytally::Program& p = s_.p;
    const auto& rec = p.rec;
    auto& nav = p.nav();
    const std::string status = nav.LogFileNameStatus.caption();
    const bool running = rec.running() != Running::Nothing;

    if (nav.MnuFileTypeRun[0].caption() != (running ? "&Stop" : "&Run")) {
      fail(when, "the Run item reads " + nav.MnuFileTypeRun[0].caption());
    }
    if ((p.gps().LED.backColor() == forms::color::kGreen) != running) fail(when, "the lamp disagrees");
    if (rec.liveRunning() != nav.Timer1.enabled()) fail(when, "the receive timer disagrees with the run");
    if (rec.replayEnd() != skytally::commands::ReplayEnd::None && !rec.replaying()) {
      fail(when, "a replay end is pending with no replay");
    }

    // "LOGGING" if and only if a recording is open, beside its own file.
    if (rec.RecordActive() == 1) {
      if (status != "LOGGING") fail(when, "recording, the status reads \"" + status + "\"");
      if (nav.LogFileName.text() != rec.recordPath()) fail(when, "recording beside " + nav.LogFileName.text());
      if (!p.files.isOpen(skytally::commands::kRecordFile)) fail(when, "recording with its file closed");
      if (rec.replaying()) fail(when, "recording during a replay");
      // Its settings file is whole on disk and names the data type, bus and speed in force.
      const std::string& ini = rec.RecordSettingsIni();
      for (const skytally::commands::RecordSetting& setting : skytally::commands::RecordSettings()) {
        if (!gpsKey(ini, std::string(setting.key).c_str())) fail(when, ini + " lacks " + std::string(setting.key));
      }
      const auto& o = p.options();
      if (gpsKey(ini, "NMEA_BINARY") != std::string(o.GPSDataType[0].value() ? "0" : "1") ||
          gpsKey(ini, "RS232_USB") != std::string(o.IO_Mode[0].value() ? "0" : "1") ||
          gpsKey(ini, "BAUD") != std::string(o.BaudRate[0].value() ? "0" : "1")) {
        fail(when, ini + " does not name the data type, bus and speed in force");
      }
    } else {
      if (status == "LOGGING") fail(when, "\"LOGGING\" with no recording open");
      if (p.files.isOpen(skytally::commands::kRecordFile)) fail(when, "the record file is open without a recording");
    }

    if (rec.ReplayMode() == 1) {
      if (status != "Click FILE-RUN") fail(when, "a replay chosen, the status reads \"" + status + "\"");
      if (nav.LogFileName.text() != rec.replayFile()) fail(when, "a replay chosen beside " + nav.LogFileName.text());
    } else if (status == "Click FILE-RUN") {
      fail(when, "\"Click FILE-RUN\" with nothing chosen");
    }
    if (rec.replaying()) {
      if (!(status == "Click PLAY " || status.starts_with("REPLAY ") || status == "PAUSED...")) {
        fail(when, "replaying, the status reads \"" + status + "\"");
      }
      if (nav.LogFileName.text() != rec.replayFile()) fail(when, "replaying beside " + nav.LogFileName.text());
      if (s_.playing != rec.replayFile()) fail(when, "the engine plays " + s_.playing);
      if (p.files.isOpen(skytally::commands::kReplayFile) &&
          p.files.pathOf(skytally::commands::kReplayFile) != rec.replayFile()) {
        fail(when, "the replay reads " + p.files.pathOf(skytally::commands::kReplayFile).string());
      }
    } else if (rec.ReplayMode() != 1 && rec.RecordActive() != 1) {
      if (!(status.empty() || status == "IDLE" || status == "EOF" || status == "RECORDING STOPPED")) {
        fail(when, "nothing recorded or chosen, the status reads \"" + status + "\"");
      }
    }

    // What the last File > Run or Stop did.
    if (ranRunItem_) {
      ranRunItem_ = false;
      if (runFrom_ != Running::Nothing && running && rec.running() != runFrom_) {
        fail(when, "File > Stop started something");
      }
      if (!chosenAtRun_.empty() && !(rec.replaying() && rec.replayFile() == chosenAtRun_) &&
          s_.playing != chosenAtRun_) {
        fail(when, "File > Run did not play the chosen " + chosenAtRun_);
      }
    }

    for (const std::string& box : s_.boxes) {
      if (!expectedBox(box)) fail(when, "a box: " + box);
    }
    s_.boxes.clear();
  }

  Session s_;
  std::mt19937 rng_;
  std::string prepared_;
  int remaining_ = 0;
  int names_ = 0;
  bool finished_ = false;
  bool ranRunItem_ = false;
  Running runFrom_ = Running::Nothing;
  std::string chosenAtRun_;
  std::vector<std::string> actions_;
  std::vector<std::string> broken_;
};

// The first of `held` that does not come in `replayed` in its order; nullopt
// when all do.
std::optional<std::size_t> firstMissing(const std::vector<std::string>& held, const std::vector<std::string>& replayed) {
  auto at = replayed.begin();
  for (std::size_t i = 0; i < held.size(); ++i) {
    at = std::find(at, replayed.end(), held[i]);
    if (at == replayed.end()) return i;
    ++at;
  }
  return std::nullopt;
}

struct SequenceCase {
  const char* name;
  Bus bus;
  std::uint32_t firstSeed;
  int sequences;
};

class RunRecordReplaySequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(RunRecordReplaySequences, KeepTheRulesAndEveryRecordingReplaysWhatItHolds) {
  const SequenceCase& c = GetParam();
  int sequences = c.sequences;
  std::uint32_t firstSeed = c.firstSeed;
  if (const char* n = std::getenv("SKYTALLY_SEQUENCES")) sequences = std::max(1, std::atoi(n));
  // One sequence again, by the seed its failure printed.
  if (const char* one = std::getenv("SKYTALLY_SEQUENCE_SEED")) {
    firstSeed = static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10));
    sequences = 1;
  }
  const bool keldor = skytally::kKeldorDefault;
  for (int k = 0; k < sequences; ++k) {
    const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(k);
    std::seed_seq seeds{seed};
    std::mt19937 setupRng(seeds);
    const auto below = [&setupRng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(setupRng); };
    SessionSetup setup;
    setup.bus = c.bus;
    setup.receiver = below(2) == 0 ? sim::Protocol::Nmea : sim::Protocol::Binary;
    // Mostly the data type the receiver talks; sometimes not, as after a mistake.
    const bool match = below(4) != 0;
    setup.binarySelected = (setup.receiver == sim::Protocol::Binary) == match;
    setup.keldor = keldor;
    Sequence sequence(setup, seed);
    sequence.run(8 + below(13));

    std::vector<std::string> broken = sequence.broken();
    const auto& recordings = sequence.session().recordings;
    for (std::size_t i = 0; i < recordings.size(); ++i) {
      if (recordings[i].replaced) continue;
      const std::vector<std::string> held = sequence.session().decodesHeldBy(static_cast<int>(i) + 1);
      const runchoice::Replayed replayed = runchoice::replayInAFreshProgram(recordings[i].path, keldor);
      if (std::getenv("SKYTALLY_SEQUENCE_DUMP")) std::cout << runchoice::contents(recordings[i].path) << "\n----\n";
      if (const auto missing = firstMissing(held, replayed.decodes)) {
        broken.push_back(recordings[i].path + " holds " + std::to_string(held.size()) +
                         " messages decoded live; its replay decodes " + std::to_string(replayed.decodes.size()) +
                         ", not message " + std::to_string(*missing + 1) + ": " + held[*missing]);
      }
      if (replayed.status != "EOF") broken.push_back(recordings[i].path + " replay ends with " + replayed.status);
    }
    if (!broken.empty() || std::getenv("SKYTALLY_SEQUENCE_LOG") != nullptr) {
      std::ostringstream out;
      out << "seed " << seed << " (" << (c.bus == Bus::Rs232 ? "RS232" : "USB") << ", receiver "
          << (setup.receiver == sim::Protocol::Nmea ? "NMEA" : "binary") << ", "
          << (setup.binarySelected ? "BINARY" : "NMEA") << " selected); actions:\n";
      for (std::size_t i = 0; i < sequence.actions().size(); ++i) out << "  " << i + 1 << ". " << sequence.actions()[i] << "\n";
      out << "broken:\n";
      for (const std::string& b : broken) out << "  " << b << "\n";
      for (std::size_t i = 0; i < recordings.size(); ++i) {
        out << "  " << recordings[i].path << ": " << sequence.session().decodesHeldBy(static_cast<int>(i) + 1).size()
            << " held\n";
      }
      out << "  " << sequence.session().decodes.size() << " decoded in all\n";
      if (broken.empty()) {
        std::cout << out.str();
        continue;
      }
      ADD_FAILURE() << out.str();
      return;
    }
  }
}

// The USB bus is not offered in the Keldor build (the "@@" protocol is serial only).
std::vector<SequenceCase> cases() {
  std::vector<SequenceCase> v;
  for (std::uint32_t shard = 0; shard < 4; ++shard) {
    v.push_back({"Rs232", Bus::Rs232, 1000 + shard * 100, 75});
    if (!skytally::kKeldorDefault) v.push_back({"Usb", Bus::Usb, 5000 + shard * 100, 50});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Shards, RunRecordReplaySequences, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" + std::to_string(info.param.firstSeed);
                         });

}  // namespace
