// Seeded random sequences of what a user does with runs, recordings and
// replays, through the real handlers on the virtual loop with the simulated
// receiver on the serial port or the USB bus: File > Run and Stop, the data
// lamp, the three record controls with a new name, an existing one or a
// cancel, Replay a Datalog, the replay bar, Set Rcvr (protocol and speed),
// the Messages menu, the Com speed, the options dialog (data type, bus,
// speed, OK, Cancel), the receiver pulled out and put back, a box left open
// a while (nothing the receiver sends meanwhile is lost), File > Exit, a
// paused replay ended otherwise than by Play (File > Stop, the bar's Stop,
// another file chosen, File > Exit), and in the Keldor build its menu's
// switch to the native protocol and the Messages menu's switch back to
// "@@". Actions come a random while apart, often within the pause of the
// one before.
//
// Checked after every action and as things happen: the rules of the run
// choice as the user sees them; after File > Stop (or the lamp's) nothing
// runs, no message is decoded and no tick or data event comes until the
// user's next Run or Play; every replay that starts plays the file of the
// user's last choice, and File > Run with a file chosen starts one; the USB
// control polls only for a live run; the Com menu checks the port's speed;
// whenever a replay ends or a replay choice is dropped unplayed, the
// settings in force are tallysky.ini's, what a program started on it shows,
// and both are what the user last chose of data type, bus, speed and port
// (a record the sequence keeps from its own actions and the rules the
// README states, never read from the program), as after File > Exit. At the end every recording replays,
// in a fresh program, every message decoded while it was open, in order,
// and nothing else, with no more bad packets than were counted live (the
// count starting again at each reset of the counts, such as File > Run). A
// handler that does not return within its virtual time fails with the
// sequence.
//
// A failing sequence prints its seed and its actions. Settings, in the
// environment:
//   SKYTALLY_SEQUENCES=N       sequences per shard (a long run)
//   SKYTALLY_SEQUENCE_BASE=B   shard s of each bus runs the seeds B + s*N to
//                              B + s*N + N - 1, so shards never overlap; the
//                              next long run starts at B + 4*N
//   SKYTALLY_SEQUENCE_SEED=S   the one sequence of that seed (in the first
//                              shard of each bus)
//   SKYTALLY_SEQUENCE_LOG      prints every sequence and a count of each kind
//                              of action
//   SKYTALLY_SEQUENCE_DUMP     prints every recording made
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "commands/settings_ini.h"
#include "platform/profile.h"
#include "platform/serial_port.h"
#include "tests/tools/run_choice_session.h"
#include "tests/tools/settings_shown.h"

namespace {

using runchoice::Bus;
using runchoice::Session;
using runchoice::SessionSetup;
using skytally::commands::Running;
namespace sim = skytally::sim;

constexpr int kShards = 4;
// Virtual time a sequence may take from its start, and its last actions
// from the last one on, before a handler that has not returned counts as
// never returning.
constexpr std::uint64_t kSequenceCapMs = 20 * 60 * 1000;
constexpr std::uint64_t kWindUpCapMs = 60 * 1000;
// The last stops: looks this far apart, at most this many.
constexpr std::uint32_t kWindUpLookMs = 1500;
constexpr int kWindUpRounds = 10;

// The boxes a sequence may meet (by text, or by the title of a receiver's
// reply); any other is a fault.
bool expectedBox(const testsupport::ScriptedPrompts::Box& box) {
  for (const char* known :
       {"Unable to execute - must be in RUN Mode!", "Unable to execute - You must be in RUN Mode!",
        "Unable to change Baud Rate when in NMEA Mode!", "Could not open port.", "Could not open port",
        "error opening USB port",
        "You Must Enter LAT and LON data as XXXd YYm ZZs (The d,m,s delimiters are required by the software)!",
        "You Must Select 'File-Run' from the Menu Bar First!",
        "This recording holds \"@@\" messages of a timing receiver, which are not replayed."}) {
    if (box.text == known) return true;
  }
  for (const char* replyTitle :
       {"Keldor Message Received", "Keldor Receiver ID Msg", "Msg 1138 Response", "Msg 1190 ERROR"}) {
    if (box.title == replyTitle) return true;
  }
  return box.text.starts_with("COM1 went away (device removed?)");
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

bool clickable(const forms::MenuItem& top, const forms::MenuItem* item) {
  return top.visible() && top.enabled() && item != nullptr && item->visible() && item->enabled();
}

class Sequence {
 public:
  Sequence(const SessionSetup& setup, std::uint32_t seed) : s_(setup), rng_(seed * 2654435761u + 1) {
    // A recording from before, to replay when none was made yet.
    prepared_ = (s_.dataDir() / "before.gps").string();
    runchoice::writeRecording(prepared_,
                              {"$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D"});
    s_.onReplayStart = [this](const std::string& file) { replayStarted(file); };
    s_.onReplayEnded = [this] {
      const std::string when = "when a replay ended at " + now();
      settingsPutBack(when);
      settingsAreTheFiles(when);
    };
    user_.type = setup.binarySelected ? 1 : 0;
    user_.bus = setup.bus == Bus::Rs232 ? 0 : 1;
    buttons_ = usersButtons();
    s_.onStarted = [this] {
      if (!userStopped_) return;
      fail("at " + now(), "something started after File > Stop at " + std::to_string(stoppedAt_) +
                              " ms, before any Run or Play");
      userStopped_ = false;  // said once
    };
  }

  // Runs `count` actions a random while apart, then stops whatever runs.
  void run(int count) {
    remaining_ = count;
    s_.capAt(s_.loop().elapsed() + kSequenceCapMs);
    scheduleNext();
    try {
      // The actions run nested in the runs they start; the sequence is over
      // once the last has ended them all.
      while (!finished_ && !s_.loop().stalled()) s_.loop().advance(1000);
      s_.loop().advance(2000);
      s_.releaseCaps();
      check("at the end");
      atTheEnd();
      usersChoiceHolds("at the end", false);
    } catch (const platform::ProgramEnded&) {
      s_.releaseCaps();
      if (s_.capped()) {
        hung_ = true;
        // First: what follows from it matters less.
        broken_.insert(broken_.begin(), "at " + now() + ": a handler has not returned: the program was ended " +
                                            std::to_string(finished_ ? kWindUpCapMs / 1000 : kSequenceCapMs / 1000) +
                                            " virtual seconds after " + (finished_ ? "the last action" : "the start"));
      } else if (!exited_) {
        fail("at " + now(), "the program ended by itself");
      } else {
        afterExit();
      }
    }
  }

  Session& session() { return s_; }
  bool hung() const { return hung_; }
  const std::vector<std::string>& actions() const { return actions_; }
  const std::vector<std::string>& broken() const { return broken_; }
  const std::map<std::string, int>& kinds() const { return kinds_; }

 private:
  using Clock = std::uint64_t;

  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  std::string now() { return std::to_string(s_.loop().elapsed()) + " ms"; }

  // Often soon after the action before, and after one that pauses (a Set
  // Rcvr restart waits a second, the switch back to "@@" five) often two
  // within its pause; otherwise up to six seconds later.
  std::uint32_t nextGap() {
    if (inPause_ > 0) {
      --inPause_;
      return 30 + static_cast<std::uint32_t>(pick(420));
    }
    if (pick(10) < 3) return 20 + static_cast<std::uint32_t>(pick(1200));
    return 200 + static_cast<std::uint32_t>(pick(5800));
  }
  // The action about to run pauses: the next two often come within.
  void pauses() {
    if (pick(2) == 0) inPause_ = 2;
  }

  void scheduleNext() { s_.loop().callAfter(nextGap(), [this] { due(); }); }

  void due() {
    // A box is open: the user answers it before doing anything else.
    if (s_.loop().modalDepth() > 0) {
      s_.loop().callAfter(100, [this] { due(); });
      return;
    }
    check("before action " + std::to_string(actions_.size() + 1));
    if (remaining_-- > 0) {
      expect_ = {};
      const std::size_t index = actions_.size();
      s_.loop().callAfter(1, [this, index] { afterAction(index); });
      s_.userActs();
      act();
    } else {
      windUp(0);
    }
  }

  // Stops whatever runs, and again while something still starts (a Set
  // Rcvr restart after its pause, a run whose port is being reopened); the
  // sequence is over once nothing has run for two looks in a row.
  void windUp(int round, int idle = 0) {
    if (round < kWindUpRounds && idle < 2) {
      if (s_.loop().modalDepth() == 0 && s_.p.rec.running() != Running::Nothing) {
        expect_ = {};
        const std::size_t index = actions_.size();
        s_.userActs();
        runItem("stop whatever runs");
        s_.loop().callAfter(1, [this, index] { afterAction(index); });
        idle = -1;
      }
      s_.loop().callAfter(kWindUpLookMs, [this, round, idle] { windUp(round + 1, idle + 1); });
      return;
    }
    s_.capAt(s_.loop().elapsed() + kWindUpCapMs);
    finished_ = true;
  }

  void note(std::string what, const char* kind) {
    actions_.push_back(std::move(what));
    ++kinds_[kind];
  }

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

  // The actions, and how often each comes in the state the program is in:
  // a run is started readily when nothing runs and recorded while it runs,
  // so that most sequences record data. While a box is open the next action
  // waits (due()), so an action that reads a box for a while before
  // answering it is Session::holdNextBoxOpen() and then the control that
  // shows the box.
  enum class Action {
    RunItem,
    Lamp,
    Record,
    Replay,
    SetRcvr,
    Bar,
    ComSpeed,
    Receiver,
    OptionsDialog,
    Messages,
    KeldorMenu,
    Exit,
    BoxHeldOpen,
    PauseEnded,
  };
  Action nextAction() {
    const auto& rec = s_.p.rec;
    auto& nav = s_.p.nav();
    const bool live = rec.liveRunning(), replaying = rec.replaying(), idle = !live && !replaying;
    const bool recording = rec.RecordActive() == 1;
    // A replay waiting for Play is mostly played; one that plays has the
    // options dialog used often (its recording's settings are on show).
    const bool waitsForPlay = replaying && nav.LogFileNameStatus.caption() == "Click PLAY ";
    // A replay chosen is often played: File > Run (after File > Stop of a
    // live run) comes readily, a recording less so.
    const bool chosen = rec.ReplayMode() == 1;
    // A greyed menu is tried now and then (it must do nothing).
    const auto offered = [](const forms::MenuItem& menu, double weight) {
      return menu.visible() && menu.enabled() ? weight : 0.2;
    };
    const double weights[] = {
        idle ? (chosen ? 12.0 : 6.0) : recording ? 2.0 : chosen ? 6.0 : 3.0,  // RunItem
        1.0,                                                                  // Lamp
        recording ? 1.0 : live ? (chosen ? 3.0 : 10.0) : 3.0,                 // Record
        recording ? 1.0 : 2.0,                                                // Replay
        offered(nav.MnuSet, live ? 3.0 : 1.0),                                // SetRcvr
        nav.NavReplayControl.visible() ? (waitsForPlay ? 10.0 : replaying ? 5.0 : 1.0) : 0.2,  // Bar
        1.0,                                                                  // ComSpeed
        s_.present() ? 0.3 : 4.0,                                             // Receiver
        replaying && !waitsForPlay ? 8.0 : 2.0,                               // OptionsDialog
        offered(nav.mnuMessage, live ? 2.0 : 0.5),                            // Messages
        s_.setup().keldor ? offered(nav.mnuKeldor, keldorWeight(live)) : 0.0,  // KeldorMenu
        recording || replaying ? 0.2 : 0.05,                                  // Exit
        live ? 1.5 : 0.3,                                                     // BoxHeldOpen
        replaying && rec.ReplayPause == 1 ? 8.0 : 0.0,                        // PauseEnded
    };
    std::discrete_distribution<int> d(std::begin(weights), std::end(weights));
    return static_cast<Action>(d(rng_));
  }

  // The Keldor menu comes readily in a run that still reads "@@" (its
  // switch brings the native protocol, which a recording replays).
  double keldorWeight(bool live) const {
    if (!live) return 0.5;
    return s_.p.rx.KeldorSwitchedToBinary == 1 ? 2.0 : 8.0;
  }

  void act() {
    skytally::Program& p = s_.p;
    const Action action = nextAction();
    if (action == Action::SetRcvr || action == Action::Messages) pauses();
    // The next one is due first: this one may hold the loop for a whole run.
    scheduleNext();
    switch (action) {
      case Action::RunItem: runItem(); break;
      case Action::Lamp: lamp(); break;
      case Action::Record: {
        const int control = pick(3);
        // Mostly a new name; sometimes a cancel or the name of one made before.
        const int kind = std::array{0, 0, 0, 0, 1, 2}[static_cast<std::size_t>(pick(s_.recordings.empty() ? 5 : 6))];
        std::optional<std::string> name;
        if (kind == 0) name = newName();
        if (kind == 2) {
          name = s_.recordings[static_cast<std::size_t>(pick(static_cast<int>(s_.recordings.size())))].path;
        }
        note("record control " + std::to_string(control) + (name ? " " + *name : std::string(" cancelled")),
             "record");
        // A recording, or the file box emptied: nothing is chosen for replay.
        choice_.reset();
        const bool chosen = p.rec.ReplayMode() == 1;
        s_.answerFile(name);
        s_.recordControl(control);
        if (chosen) {
          const std::string when = "after action " + std::to_string(actions_.size()) + " dropped a replay choice";
          settingsPutBack(when);
          settingsAreTheFiles(when);
        }
        break;
      }
      case Action::Replay: replayChoice(pick(4) != 0); break;
      case Action::SetRcvr: {
        const int item = std::array{0, 0, 1, 1, 2, 3, 4}[static_cast<std::size_t>(pick(7))];
        if (!clickable(p.nav().MnuSet, p.nav().MnuSetRcvr.at(item))) {
          note("(Set Rcvr greyed)", "greyed");
          break;
        }
        note("Set Rcvr > " + p.nav().MnuSetRcvr[item].caption(), "Set Rcvr");
        // A protocol switch selects its data type again after its pause
        // (on USB it then polls inside its handler): a data type selected
        // meanwhile may not stand.
        const bool switches = setRcvrChoice(item) && item <= 1;
        if (switches) ++protocolSwitches_;
        s_.setRcvr(item);
        if (switches) --protocolSwitches_;
        break;
      }
      case Action::Bar: {
        // A replay that plays is paused more often than it is played again.
        using runchoice::Button;
        const bool playing = p.rec.replaying() && p.nav().LogFileNameStatus.caption().starts_with("REPLAY ");
        const Button b = playing ? std::array{Button::Play, Button::Pause, Button::Pause, Button::Stop}[pick(4)]
                                 : std::array{Button::Play, Button::Pause, Button::Stop, Button::Play}[pick(4)];
        if (!p.nav().NavReplayControl.visible()) {
          note("(replay bar hidden)", "greyed");
          break;
        }
        note(std::string("replay bar ") + (b == runchoice::Button::Play    ? "Play"
                                           : b == runchoice::Button::Pause ? "Pause"
                                                                           : "Stop"),
             "replay bar");
        if (b == runchoice::Button::Play) userStopped_ = false;
        s_.bar(b);
        break;
      }
      case Action::ComSpeed: {
        const int item = 4 + pick(3);
        note("Com > " + p.nav().MnuComSpeed[item].caption(), "Com speed");
        user_.speed = buttons_.speed = item - 4;
        chosen_.speed = true;
        s_.comSpeed(item);
        break;
      }
      case Action::OptionsDialog: optionsDialog(); break;
      case Action::Messages: messages(); break;
      case Action::KeldorMenu: keldorMenu(); break;
      case Action::Receiver:
        if (s_.present()) {
          note("the receiver is pulled out", "receiver");
          s_.pullOut();
        } else {
          note("the receiver is put back", "receiver");
          s_.plugIn();
        }
        break;
      case Action::BoxHeldOpen: boxHeldOpen(); break;
      case Action::Exit: exitProgram(); break;
      case Action::PauseEnded: pauseEnded(); break;
    }
  }

  // Options > Replay a Datalog with a file made before, or cancelled.
  void replayChoice(bool chooses) {
    std::optional<std::string> file;
    if (chooses) file = existingFile();
    note("Options > Replay a Datalog" + (file ? " " + *file : std::string(" cancelled")), "replay choice");
    if (file) choice_ = file;
    s_.answerFile(file);
    s_.replayMenu();
  }

  void exitProgram() {
    note("File > Exit", "Exit");
    exited_ = true;
    s_.p.nav().mnuFileType[0].click();
  }

  // The paused replay ended otherwise than by Play: File > Stop, the bar's
  // Stop, another file chosen, now and then File > Exit.
  void pauseEnded() {
    note("(the pause ends otherwise than by Play:)", "pause ended");
    switch (std::array{0, 0, 1, 1, 2, 2, 0, 1, 2, 3}[static_cast<std::size_t>(pick(10))]) {
      case 0: runItem(); break;
      case 1:
        note("replay bar Stop", "replay bar");
        s_.bar(runchoice::Button::Stop);
        break;
      case 2: replayChoice(true); break;
      default: exitProgram(); break;
    }
  }

  // Whenever a replay has ended or a choice was dropped unplayed: the
  // settings in force are the settings file's, as the next start shows
  // them.
  void settingsAreTheFiles(const std::string& when) {
    const settingsshown::Shown inForce = settingsshown::shown(s_.p);
    const settingsshown::Shown next =
        settingsshown::startedOn(s_.p.paths.settingsIni(), skytally::Config{.keldorOption = s_.setup().keldor});
    if (inForce != next) {
      fail(when, "the settings in force are not tallysky.ini's: in force " + settingsshown::text(inForce) +
                     "; the next start shows " + settingsshown::text(next));
    }
  }

  // --- what the user chose, by the sequence's own record ---

  // The link settings: data type (0 NMEA, 1 BINARY; nullopt where the
  // sequence cannot tell: a live USB run with BINARY selected follows a
  // receiver that talks NMEA), bus (0 RS232, 1 USB) and speed (0 4800,
  // 1 9600, 2 19200).
  struct Link {
    std::optional<int> type;
    int bus = 0;
    int speed = 2;
  };

  // The buttons the user's settings give: on USB the speed is 4800,
  // whatever the settings file's RATE.
  Link usersButtons() const {
    Link b = user_;
    if (b.bus == 1) b.speed = 0;
    return b;
  }

  // The recording a replay plays puts its settings on show (its data type,
  // bus and speed, "0" the first button and anything else the second; the
  // defaults BINARY, USB and 9600 without its settings file); they stay the
  // recording's until the user chooses them.
  void recordingsSettingsShown() {
    Link b;
    std::string ini;
    {
      std::ifstream in(s_.playing, std::ios::binary);
      std::getline(in, ini);
      if (!ini.empty() && ini.back() == '\r') ini.pop_back();
    }
    const auto second = [&ini](const char* key) {
      return !std::filesystem::exists(ini) || gpsKey(ini, key) != std::optional<std::string>("0") ? 1 : 0;
    };
    b.type = second("NMEA_BINARY");
    b.bus = second("RS232_USB");
    b.speed = second("BAUD");
    buttons_ = b;
    typeMayBeSwitched();
    chosen_ = {};
    onShow_ = true;
  }

  // Follows what the user sees happen: a replay's recording put on show (its
  // file opened), or a USB run that may follow the receiver to NMEA.
  void followShownSettings() {
    skytally::Program& p = s_.p;
    if (!onShow_ && p.files.isOpen(skytally::commands::kReplayFile)) recordingsSettingsShown();
    if (p.rec.liveRunning() && buttons_.bus == 1 && buttons_.type != 0) buttons_.type.reset();
  }

  // A data type selected while a protocol switch waits out its pause may be
  // undone by it.
  void typeMayBeSwitched() {
    if (protocolSwitches_ > 0) buttons_.type.reset();
  }

  // The options dialog's OK keeps every button outside a replay's show;
  // during one, only what the user chose since (RS232 chosen brings the
  // user's own speed, not the recording's).
  void optionsOk() {
    followShownSettings();
    if (!onShow_) {
      user_ = buttons_;
      return;
    }
    if (chosen_.bus && buttons_.bus == 0 && !chosen_.speed) {
      buttons_.speed = user_.speed;
      chosen_.speed = true;
    }
    if (chosen_.type) user_.type = buttons_.type;
    if (chosen_.bus) user_.bus = buttons_.bus;
    if (chosen_.speed) user_.speed = buttons_.speed;
  }

  // Set Rcvr: the protocol items and, with binary data, the speed items are
  // the user's choice during a run; otherwise a box refuses them. Whether
  // the item is taken (where the sequence cannot tell the data type, the
  // program's says whether a speed item is refused).
  bool setRcvrChoice(int item) {
    followShownSettings();
    if (!s_.p.running()) return false;
    if (item <= 1) {
      user_.type = buttons_.type = item;
      typeMayBeSwitched();
      return true;
    }
    const bool binary = buttons_.type ? *buttons_.type == 1 : s_.p.binaryData();
    if (binary) user_.speed = buttons_.speed = item - 2;
    return binary;
  }

  // The settings a replay's end or a dropped choice puts back are the
  // user's: in the settings file, and in force.
  void settingsPutBack(const std::string& when) {
    onShow_ = false;
    chosen_ = {};
    buttons_ = usersButtons();
    typeMayBeSwitched();
    usersChoiceHolds(when);
  }

  void usersChoiceHolds(const std::string& when, bool inForce = true) {
    skytally::Program& p = s_.p;
    const auto iniValue = [&p](const char* section, const char* key) {
      return platform::readProfileString(p.paths.settingsIni(), section, key, "", 32);
    };
    std::vector<std::string> wrong;
    const Link shownNow = usersButtons();
    if (user_.type && iniValue("DATA", "TYPE") != (*user_.type == 1 ? "BINARY" : "NMEA")) {
      wrong.push_back("TYPE " + iniValue("DATA", "TYPE"));
    }
    if (iniValue("SERIAL", "MODE") != (user_.bus == 1 ? "USB" : "RS232")) {
      wrong.push_back("MODE " + iniValue("SERIAL", "MODE"));
    }
    if (iniValue("BAUD", "RATE") != skytally::commands::SpeedSettings(user_.speed)) {
      wrong.push_back("RATE " + iniValue("BAUD", "RATE"));
    }
    // The program writes " 1", which reads trimmed.
    if (iniValue("COM", "PORT") != "1") wrong.push_back("PORT " + iniValue("COM", "PORT"));
    if (inForce) {
      const settingsshown::Shown now = settingsshown::shown(p);
      if (user_.type && now.dataType != *user_.type) wrong.push_back("in force data type " + std::to_string(now.dataType));
      if (now.bus != shownNow.bus) wrong.push_back("in force bus " + std::to_string(now.bus));
      if (now.baud != shownNow.speed) wrong.push_back("in force speed button " + std::to_string(now.baud));
      if (now.port != skytally::commands::SpeedSettings(shownNow.speed)) wrong.push_back("port " + now.port);
      if (p.gps().Comm1.commPort() != 1) wrong.push_back("COM" + std::to_string(p.gps().Comm1.commPort()));
    }
    if (wrong.empty()) return;
    std::string said;
    for (const std::string& w : wrong) said += (said.empty() ? "" : ", ") + w;
    fail(when, "the settings are not the user's choice (data type " +
                   (user_.type ? std::to_string(*user_.type) : std::string("?")) + ", bus " +
                   std::to_string(user_.bus) + ", speed " + std::to_string(user_.speed) + "): " + said);
  }

  // File > Run or Stop: Stop starts nothing; Run with a replay chosen plays
  // that file.
  void runItem(std::string label = {}) {
    skytally::Program& p = s_.p;
    const Running before = p.rec.running();
    const bool ignored = p.ui.reopeningPort;  // a port is being reopened: the item waits
    note(label.empty() ? "File > " + p.nav().MnuFileTypeRun[0].caption().substr(1) : label, "File > Run");
    if (before == Running::Nothing) {
      userStopped_ = false;
      if (p.rec.ReplayMode() == 1 && !ignored) {
        expect_.playsChosen = true;
        expect_.startsBefore = s_.starts.size();
      }
      s_.fileRun();
      return;
    }
    // A replay ended by File > Stop leaves nothing chosen.
    if (before == Running::Replay) choice_.reset();
    s_.fileRun();
    stopped();
  }

  // The data lamp: it starts live reception alone (never a replay) and
  // stops a live run as File > Stop does; a replay it only shows.
  void lamp() {
    skytally::Program& p = s_.p;
    const Running before = p.rec.running();
    note("the data lamp is clicked", "lamp");
    if (before == Running::Nothing) userStopped_ = false;
    p.nav().dataRx.click();
    if (before == Running::Live) stopped();
  }

  void stopped() {
    userStopped_ = true;
    stoppedAt_ = s_.loop().elapsed();
    decodesAtStop_ = s_.decodes.size();
    expect_.stopped = true;
  }

  // The options dialog shown, then one of its choices, while whatever runs
  // goes on. While a replay's recording has its settings on show, a choice
  // is often confirmed with OK at once.
  void optionsDialog() {
    skytally::Program& p = s_.p;
    s_.p.nav().MnuOptionsType[0].click();
    auto& o = p.options();
    const int choice = pick(8);
    switch (choice) {
      case 0:
      case 1: {
        // Mostly the data type the receiver talked at the start.
        const int talks = s_.setup().receiver == sim::Protocol::Nmea ? 0 : 1;
        const int i = pick(3) == 0 ? 1 - talks : talks;
        note(std::string("Options dialog > ") + (i == 0 ? "NMEA" : "BINARY"), "options data type");
        buttons_.type = i;
        typeMayBeSwitched();
        chosen_.type = true;
        o.GPSDataType[i].click();
        break;
      }
      case 2:
      case 3: {
        const int i = pick(2);
        if (!o.IO_Mode[i].enabled()) {
          note("(Options dialog > USB greyed)", "greyed");
          break;
        }
        note(std::string("Options dialog > ") + (i == 0 ? "RS232" : "USB"), "options bus");
        buttons_.bus = i;
        chosen_.bus = true;
        // USB brings 4800 baud.
        if (i == 1) {
          buttons_.speed = 0;
          chosen_.speed = true;
        }
        o.IO_Mode[i].click();
        break;
      }
      case 4:
      case 5: {
        const int i = pick(3);
        note(std::string("Options dialog > ") + std::array{"4800", "9600", "19200"}[static_cast<std::size_t>(i)],
             "options speed");
        buttons_.speed = i;
        chosen_.speed = true;
        o.BaudRate[i].click();
        break;
      }
      case 6:
        note("Options dialog > OK", "options OK");
        optionsOk();
        o.cmdOK.click();
        break;
      default:
        note("Options dialog > Cancel", "options Cancel");
        o.cmdCancel.click();
        break;
    }
    if (choice < 6 && onShow_ && o.visible() && pick(2) == 0) {
      note("Options dialog > OK", "options OK");
      optionsOk();
      o.cmdOK.click();
    }
  }

  // Set Pos+Vel with a latitude that does not read, its box left open a
  // while as a user who reads it: the receiver goes on talking, and nothing
  // it sends meanwhile is lost (the end check then finds it decoded and
  // recorded once the box has closed).
  void boxHeldOpen() {
    skytally::Program& p = s_.p;
    const std::uint32_t ms = 2000 + static_cast<std::uint32_t>(pick(28000));
    note("Set Pos+Vel with a latitude that does not read, its box open " + std::to_string(ms) + " ms",
         "box held open");
    p.nav().NavInitPosLAT.setText("north");
    // Bytes that reach a port whose device went away (pulled out, not yet
    // reopened) are lost whatever the program does.
    const auto reading = [this] {
      return s_.port().portOpen() && s_.port().commEvent() != platform::comm_event::kDeviceLost;
    };
    const bool portOpen = reading();
    const std::size_t lostBefore = s_.port().lostBytes();
    // A powered USB receiver offers its next report only once the last was
    // taken and acknowledged: it goes on only if the program goes on taking.
    const testsupport::UsbReceiver* usb = s_.usbReceiver();
    const bool usbTalking = usb != nullptr && usb->powered() && p.USB_IO1.portOpen();
    const std::uint64_t reportsBefore = usb != nullptr ? usb->reportsSent() : 0;
    s_.prompts().whileOpen([this, ms, reading, portOpen, lostBefore, usbTalking, reportsBefore] {
      s_.loop().runFor(ms);
      if (portOpen && reading() && s_.port().lostBytes() != lostBefore) {
        fail("at " + now(), std::to_string(s_.port().lostBytes() - lostBefore) +
                                " bytes the receiver sent were lost behind the box");
      }
      const testsupport::UsbReceiver* usbNow = s_.usbReceiver();
      if (usbTalking && usbNow != nullptr && usbNow->powered() && usbNow->reportsSent() == reportsBefore) {
        fail("at " + now(), "no report was taken from the USB receiver behind the box");
      }
    });
    p.nav().NavInitPosCmd.click();
  }

  // A Messages item the menu offers (not item 14, whose entries are typed).
  void messages() {
    skytally::Program& p = s_.p;
    auto& nav = p.nav();
    const bool keldor = s_.setup().keldor;
    // In the Keldor build item 12 (back to "@@") comes as often as the rest together.
    const int item = keldor && pick(2) == 0 ? 12 : pick(keldor ? 14 : 12);
    if (!clickable(nav.mnuMessage, nav.mnuMessageType.at(item))) {
      note("(Messages greyed)", "greyed");
      return;
    }
    note("Messages > " + nav.mnuMessageType[item].caption(), "Messages");
    nav.mnuMessageType[item].click();
  }

  // The Keldor menu: mostly its switch to the native protocol, else a poll
  // of the receiver's identity.
  void keldorMenu() {
    skytally::Program& p = s_.p;
    auto& nav = p.nav();
    const int item = pick(5) == 0 ? 1 : 16;
    if (!clickable(nav.mnuKeldor, nav.mnuKeldorType.at(item))) {
      note("(Keldor greyed)", "greyed");
      return;
    }
    note("Keldor > " + nav.mnuKeldorType[item].caption(), "Keldor");
    nav.mnuKeldorType[item].click();
  }

  void fail(const std::string& when, const std::string& what) { broken_.push_back(when + ": " + what); }

  // Each start of the replay engine plays the file of the user's last choice.
  void replayStarted(const std::string& file) {
    if (!choice_) {
      fail("at " + now(), "a replay of " + file + " started with nothing chosen");
    } else if (file != *choice_) {
      fail("at " + now(), "a replay of " + file + " started; the user chose " + *choice_);
    }
  }

  // Just after an action, before time moves on (the action's handlers may
  // still be waiting below).
  void afterAction(std::size_t index) {
    const std::string when = "after action " + std::to_string(index + 1);
    skytally::Program& p = s_.p;
    if (expect_.stopped) {
      if (p.rec.running() != Running::Nothing) fail(when, "File > Stop left something running");
      if (p.nav().Timer1.enabled()) fail(when, "File > Stop left the receive timer running");
      if (p.gps().RunFlag.checked()) fail(when, "File > Stop left the Running flag on");
    }
    if (expect_.playsChosen && s_.starts.size() == expect_.startsBefore) {
      fail(when, "File > Run did not play the chosen " + choice_.value_or("(nothing)"));
    }
    expect_ = {};
    check(when);
  }

  // The rules of the run choice, as the user sees them.
  void check(const std::string& when) {
    skytally::Program& p = s_.p;
    followShownSettings();
    // The Com menu checks the speed the port is at.
    {
      const int baud = platform::baudOfSettings(p.gps().Comm1.settings());
      for (int i = 0; i < 3; ++i) {
        const bool at = platform::baudOfSettings(skytally::commands::SpeedSettings(i)) == baud;
        if (p.nav().MnuComSpeed[4 + i].checked() != at) {
          fail(when, "the Com menu's checks disagree with the port's " + p.gps().Comm1.settings());
          break;
        }
      }
    }
    const auto& rec = p.rec;
    auto& nav = p.nav();
    const std::string status = nav.LogFileNameStatus.caption();
    const bool running = rec.running() != Running::Nothing;

    if (nav.MnuFileTypeRun[0].caption() != (running ? "&Stop" : "&Run")) {
      fail(when, "the Run item reads " + nav.MnuFileTypeRun[0].caption());
    }
    if ((p.gps().LED.backColor() == forms::color::kGreen) != running) fail(when, "the lamp disagrees");
    if (rec.liveRunning() != nav.Timer1.enabled()) fail(when, "the receive timer disagrees with the run");
    if (p.USB_IO1.enabled() && !rec.liveRunning()) fail(when, "the USB control polls with no live run");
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
      if (rec.replayFile() != choice_.value_or("")) {
        fail(when, rec.replayFile() + " is chosen for replay; the user chose " + choice_.value_or("nothing"));
      }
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

    // Since File > Stop, until the user's next Run or Play: nothing.
    if (userStopped_) {
      const std::size_t before = broken_.size();
      const std::string since = " since File > Stop at " + std::to_string(stoppedAt_) + " ms";
      if (running) fail(when, "something runs" + since);
      if (s_.lastTickAt > stoppedAt_) fail(when, "the receive timer ticked" + since);
      if (s_.lastDataEventAt > stoppedAt_) fail(when, "the USB control raised a data event" + since);
      for (std::size_t i = decodesAtStop_; i < s_.decodes.size(); ++i) {
        if (s_.decodes[i].at > stoppedAt_) {
          fail(when, "a message was decoded at " + std::to_string(s_.decodes[i].at) + " ms" + since + ": " +
                         s_.decodes[i].text);
          break;
        }
      }
      decodesAtStop_ = s_.decodes.size();
      if (broken_.size() != before) userStopped_ = false;  // said once
    }

    for (const auto& box : s_.boxes) {
      if (!expectedBox(box)) fail(when, "a box \"" + box.title + "\": " + box.text);
    }
    s_.boxes.clear();
  }

  // Nothing runs at the end: the USB receiver is off and its port closed.
  void atTheEnd() {
    skytally::Program& p = s_.p;
    if (p.rec.running() != Running::Nothing) fail("at the end", "something still runs");
    if (p.USB_IO1.portOpen()) fail("at the end", "the USB port is open with nothing running");
    if (s_.usbReceiverPowered()) fail("at the end", "the USB receiver is powered with nothing running");
  }

  // File > Exit ends a recording properly and switches a USB receiver off;
  // the settings file holds what the user chose.
  void afterExit() {
    skytally::Program& p = s_.p;
    usersChoiceHolds("after File > Exit", false);
    if (p.rec.RecordActive() != 0 || p.files.isOpen(skytally::commands::kRecordFile)) {
      fail("after File > Exit", "the recording is still open");
    }
    if (p.options().IO_Mode[1].value() && s_.usbReceiverPowered()) {
      fail("after File > Exit", "the USB receiver is still powered");
    }
  }

  struct Expect {
    bool stopped = false;      // File > Stop or the lamp's stop: nothing runs now
    bool playsChosen = false;  // File > Run with a file chosen: the engine starts
    std::size_t startsBefore = 0;
  };

  Session s_;
  std::mt19937 rng_;
  // The user's last choice (tallysky.ini's), the options dialog's buttons
  // as the user's actions left them, whether a replay's recording has its
  // settings on show, and which of them the user chose since.
  Link user_;
  Link buttons_;
  bool onShow_ = false;
  int protocolSwitches_ = 0;  // Set Rcvr protocol switches under way
  struct {
    bool type = false, bus = false, speed = false;
  } chosen_;
  std::string prepared_;
  int remaining_ = 0;
  int inPause_ = 0;
  int names_ = 0;
  bool finished_ = false;
  bool exited_ = false;
  bool hung_ = false;
  Expect expect_;
  // The file of the user's last choice for replay, until a recording or
  // File > Stop of its replay drops it.
  std::optional<std::string> choice_;
  bool userStopped_ = false;
  Clock stoppedAt_ = 0;
  std::size_t decodesAtStop_ = 0;
  std::vector<std::string> actions_;
  std::vector<std::string> broken_;
  std::map<std::string, int> kinds_;
};

struct SequenceCase {
  const char* name;
  Bus bus;
  int shard;
  std::uint32_t base;  // the first seed of shard 0
  int sequences;       // per shard
};

// A sequence's set-up from its seed. The Keldor build reads "@@" until its
// menu switches it: mostly a timing receiver, sometimes one that talks NMEA
// or the native protocol from the start.
SessionSetup setupOf(Bus bus, std::uint32_t seed) {
  std::seed_seq seeds{seed};
  std::mt19937 rng(seeds);
  const auto below = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  SessionSetup setup;
  setup.bus = bus;
  setup.keldor = skytally::kKeldorDefault;
  setup.receiver = below(2) == 0 ? sim::Protocol::Nmea : sim::Protocol::Binary;
  if (setup.keldor) {
    setup.keldorListening = true;
    if (below(5) < 3) setup.receiver = sim::Protocol::Keldor;
  }
  // Mostly the data type the receiver talks; sometimes not, as after a mistake.
  const bool match = below(6) != 0;
  setup.binarySelected = (setup.receiver != sim::Protocol::Nmea) == match;
  return setup;
}

class RunRecordReplaySequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(RunRecordReplaySequences, KeepTheRulesAndEveryRecordingReplaysWhatItHolds) {
  const SequenceCase& c = GetParam();
  int sequences = c.sequences;
  std::uint32_t base = c.base;
  if (const char* n = std::getenv("SKYTALLY_SEQUENCES")) sequences = std::max(1, std::atoi(n));
  if (const char* b = std::getenv("SKYTALLY_SEQUENCE_BASE")) {
    base = static_cast<std::uint32_t>(std::strtoul(b, nullptr, 10));
  }
  std::uint32_t firstSeed = base + static_cast<std::uint32_t>(c.shard) * static_cast<std::uint32_t>(sequences);
  // One sequence again, by the seed its failure printed.
  if (const char* one = std::getenv("SKYTALLY_SEQUENCE_SEED")) {
    if (c.shard != 0) GTEST_SKIP() << "the one seed runs in the first shard";
    firstSeed = static_cast<std::uint32_t>(std::strtoul(one, nullptr, 10));
    sequences = 1;
  }
  const bool log = std::getenv("SKYTALLY_SEQUENCE_LOG") != nullptr;
  const bool keldor = skytally::kKeldorDefault;
  int recordingsMade = 0, recordingsWithData = 0, sequencesWithData = 0;
  std::map<std::string, int> kinds;
  for (int k = 0; k < sequences; ++k) {
    const std::uint32_t seed = firstSeed + static_cast<std::uint32_t>(k);
    const SessionSetup setup = setupOf(c.bus, seed);
    std::seed_seq lengthSeeds{seed, 1u};
    std::mt19937 lengthRng(lengthSeeds);
    Sequence sequence(setup, seed);
    sequence.run(8 + std::uniform_int_distribution<int>(0, 12)(lengthRng));
    for (const auto& [kind, n] : sequence.kinds()) kinds[kind] += n;

    std::vector<std::string> broken = sequence.broken();
    Session& session = sequence.session();
    const auto& recordings = session.recordings;
    bool anyData = false;
    for (std::size_t i = 0; i < recordings.size() && !sequence.hung(); ++i) {
      if (recordings[i].replaced) continue;
      const int n = static_cast<int>(i) + 1;
      ++recordingsMade;
      if (!session.decodesHeldBy(n).empty()) {
        ++recordingsWithData;
        anyData = true;
      }
      const runchoice::Replayed replayed = runchoice::replayInAFreshProgram(recordings[i].path, keldor);
      if (std::getenv("SKYTALLY_SEQUENCE_DUMP")) std::cout << runchoice::contents(recordings[i].path) << "\n----\n";
      for (std::string& f : runchoice::replayFaults(session, n, replayed)) broken.push_back(std::move(f));
    }
    if (anyData) ++sequencesWithData;
    if (!broken.empty() || log) {
      std::ostringstream out;
      out << "seed " << seed << " (" << (c.bus == Bus::Rs232 ? "RS232" : "USB") << ", receiver "
          << (setup.receiver == sim::Protocol::Nmea     ? "NMEA"
              : setup.receiver == sim::Protocol::Binary ? "binary"
                                                        : "\"@@\"")
          << ", " << (setup.binarySelected ? "BINARY" : "NMEA") << " selected); actions:\n";
      for (std::size_t i = 0; i < sequence.actions().size(); ++i) {
        out << "  " << i + 1 << ". " << sequence.actions()[i] << "\n";
      }
      out << "broken:\n";
      constexpr std::size_t kShown = 12;
      for (std::size_t i = 0; i < broken.size() && i < kShown; ++i) out << "  " << broken[i] << "\n";
      if (broken.size() > kShown) out << "  ... and " << broken.size() - kShown << " more\n";
      for (std::size_t i = 0; i < recordings.size(); ++i) {
        out << "  " << recordings[i].path << ": " << session.decodesHeldBy(static_cast<int>(i) + 1).size()
            << " held, " << recordings[i].liveBad << " bad live, " << recordings[i].cuts << " cut\n";
      }
      out << "  " << session.decodes.size() << " decoded in all\n";
      if (broken.empty()) {
        std::cout << out.str();
        continue;
      }
      ADD_FAILURE() << out.str();
      return;
    }
  }
  if (log) {
    std::cout << sequencesWithData << " of " << sequences << " sequences recorded data; " << recordingsWithData
              << " of " << recordingsMade << " recordings held some\nactions:";
    for (const auto& [kind, n] : kinds) std::cout << " " << kind << " " << n << ";";
    std::cout << "\n";
  }
}

// The USB bus is not offered in the Keldor build (the "@@" protocol is serial only).
std::vector<SequenceCase> cases() {
  std::vector<SequenceCase> v;
  for (int shard = 0; shard < kShards; ++shard) {
    v.push_back({"Rs232", Bus::Rs232, shard, 1000, 75});
    if (!skytally::kKeldorDefault) v.push_back({"Usb", Bus::Usb, shard, 5000, 50});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Shards, RunRecordReplaySequences, ::testing::ValuesIn(cases()),
                         [](const auto& info) {
                           return std::string(info.param.name) + "_" + std::to_string(info.param.shard);
                         });

}  // namespace
