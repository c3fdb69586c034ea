// The serial production test against a scripted receiver: it answers each
// request by raising the answer flag the decoders would, when and as often as
// the test says. Statuses, progress, request counts and rounds, the restart's
// port switch, the TTFF limit, the port opening, STOP, and a RUN click that
// arrives inside a receive pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "commands/settings_ini.h"
#include "link/delay.h"
#include "link/receive_loop.h"
#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/serial_run.h"
#include "prodtest/window.h"
#include "tests/prodtest/bench_fixture.h"
#include "tools/sim/encode.h"
#include "tools/sim/options.h"
#include "tools/sim/sky.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace prodtesting {
namespace {

namespace prodtest = skytally::prodtest;
using Flag = std::int16_t skytally::prodtest::TestState::*;

// Reads the binary requests the program writes and raises their answer flags
// 300 ms later, from the n-th request of an ID on (1 by default; 0 never).
class ScriptedReceiver {
 public:
  // Scans start with construction, but the run reads answerFrom and the hooks as requests arrive,
  // so a test may change them any time before run().
  ScriptedReceiver(skytally::Program& p, platform::VirtualEventLoop& loop, platform::MemorySerialPort& port)
      : p_(p), loop_(loop), port_(port) {
    answerFrom = {{1300, 1}, {1011, 1}, {1000, 1}, {1002, 1}, {1136, 1}};
    schedule();
  }
  // Callbacks still queued in the loop hold a copy of this flag. Clearing it makes them return
  // before they touch the dead object.
  ~ScriptedReceiver() { *alive_ = false; }

  std::map<std::uint16_t, int> answerFrom;
  std::map<std::uint16_t, int> requests;
  // Runs when the 3D fix is reported (the TTFF tests set the clock there).
  std::function<void()> onFix;
  // While it says so, the fix is not reported.
  std::function<bool()> holdFix;
  // Told of each request as it is read.
  std::function<void(std::uint16_t id)> onRequest;

 private:
  void schedule() {
    // Each scan queues the next, so the writes are looked at every 20 ms of virtual time. The flag
    // has to be tested before scan(), since the receiver may be gone by then.
    loop_.callAfter(20, [this, alive = alive_] {
      if (!*alive) return;
      scan();
      schedule();
    });
  }
  void scan() {
    const auto& writes = port_.outputs();
    // The writes are joined into one stream, so a request split over two of them is still found.
    for (; taken_ < writes.size(); ++taken_) bytes_.insert(bytes_.end(), writes[taken_].begin(), writes[taken_].end());
    const std::vector<std::uint8_t>& bytes = bytes_;
    // A request needs four bytes here, two of header and two of ID. The loop stops short of an
    // incomplete tail and seen_ stays there, so the next scan takes it up again with the new
    // bytes.
    for (; seen_ + 3 < bytes.size(); ++seen_) {
      if (bytes[seen_] != 0xFF || bytes[seen_ + 1] != 0x81) continue;
      // The ID comes low byte first: 14 05 is 0x0514, or 1300.
      const auto id = static_cast<std::uint16_t>(bytes[seen_ + 2] | (bytes[seen_ + 3] << 8));
      const int n = ++requests[id];
      if (onRequest) onRequest(id);
      // An ID without an entry, such as 1303 or 1304, is counted but gets no answer. The count()
      // test keeps operator[] from adding an entry for it.
      const int from = answerFrom.count(id) != 0 ? answerFrom[id] : 0;
      if (from != 0 && n >= from) {
        loop_.callAfter(300, [this, id, alive = alive_] {
          if (*alive) answer(id);
        });
      }
    }
  }
  // The step is read when the answer falls due, not when the request was sent. For 1002, 1136 and
  // 1000 an answer that arrives in another step therefore leaves the flags alone, while 1300 and
  // 1011 are taken in any step.
  void answer(std::uint16_t id) {
    auto& t = p_.test;
    switch (id) {
      case 1300: t.TestGotBit = 1; break;
      case 1011: t.TestGotOem = 1; break;
      case 1002: t.TestGotCNo = t.TestStep == 7 ? 1 : t.TestGotCNo; break;
      case 1136: t.TestGotFreqStat = t.TestStep == 9 ? 1 : t.TestGotFreqStat; break;
      // One ID serves three steps: the epoch date in 4, the 3D fix in 6 and the position in 8.
      case 1000:
        if (t.TestStep == 4) t.TestGotEpochDate = 1;
        // The test for 0 lets onFix run just once per rise of the flag, although several requests
        // of a round are answered. An empty holdFix counts as no hold; calling it unchecked would
        // throw.
        if (t.TestStep == 6 && t.TestGot3DNav == 0 && !(holdFix && holdFix())) {
          t.TestGot3DNav = 1;
          if (onFix) onFix();
        }
        if (t.TestStep == 8) t.TestGotPosition = 1;
        break;
      default: break;
    }
  }

  skytally::Program& p_;
  platform::VirtualEventLoop& loop_;
  platform::MemorySerialPort& port_;
  std::vector<std::uint8_t> bytes_;  // everything written so far
  std::size_t taken_ = 0;             // output() calls copied into bytes_
  // Index in bytes_ of the next position to test for a header; it moves on through the stream and
  // does not go back.
  std::size_t seen_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class SerialTest : public BenchTest {
 protected:
  void SetUp() override {
    BenchTest::SetUp();
    p.testForm();
    p.testOptions().OpUutType[2].setValue(true);  // the Ombrel unit
    clearLogs();
    rx = std::make_unique<ScriptedReceiver>(p, loop(), port());
    // Taken last, so the time limits in the tests measure the run without the set-up.
    t0 = loop().elapsed();
  }
  void TearDown() override {
    // The receiver refers to the program, the loop and the port, so it goes before the base class
    // takes the bench down.
    rx.reset();
    BenchTest::TearDown();
  }
  // Outside a receive pass this returns when the test has ended, so the tests can check the banner
  // right after it. Inside a pass it returns before the test starts; the last test here covers
  // that.
  void run() { prodtest::TstRun_Click(p); }
  const std::string& banner() { return p.testForm().TstStatus.caption(); }

  std::unique_ptr<ScriptedReceiver> rx;
  std::uint64_t t0 = 0;
};

// The statuses without their progress dots, repeats dropped.
std::vector<std::string> stepTexts(const std::vector<std::string>& texts) {
  std::vector<std::string> out;
  // Taken by value because the text is trimmed. "Running BIT....." loses two dots and becomes
  // "Running BIT...", while "TTFF.." loses both of its dots and becomes "TTFF".
  for (std::string s : texts) {
    while (s.ends_with("....")) s.pop_back();
    if (s.ends_with("...") || s.ends_with("TTFF")) {
      // keep
    } else {
      while (!s.empty() && s.back() == '.') s.pop_back();
    }
    // Just neighbouring repeats are dropped, so a step that came back later would still show up in
    // the list.
    if (out.empty() || out.back() != s) out.push_back(s);
  }
  return out;
}

TEST_F(SerialTest, AUnitThatAnswersAtOncePasses) {
  StatusRecorder& rec = recordStatuses();
  run();
  const std::vector<std::string> expected{"Test Status: Opening COM Port...",
                                          "Test Status: Setting UUT to Binary Mode...",
                                          "Test Status: Running BIT...",
                                          "Test Status: Getting OEM Data...",
                                          "Test Status: Sending RESTART Command...",
                                          "Test Status: Looking for EPOCH Date...",
                                          "Test Status: Setting FACTORY TEST mode...",
                                          "Test Status: Wait for 3D NAV to get TTFF",
                                          "Test Status: Acquiring SAT's and Testing C/No values...",
                                          "Test Status: Testing LAT/LON/SPD/ALT/DATE...",
                                          "Test Status: Testing Frequency Stat Bit...",
                                          "Test Status: Return UUT to NMEA mode...",
                                          "TEST PASSED!! - Load Next UUT"};
  EXPECT_EQ(stepTexts(rec.texts()), expected);
  // One round each: the step's status with one dot after its round.
  const std::vector<std::string> texts = rec.texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Test Status: Running BIT...."), texts.end());
  EXPECT_EQ(rec.statuses.back().back, prodtest::banner::kPassed);
  EXPECT_EQ(rec.statuses.front().back, prodtest::banner::kUnderWay);
  std::vector<int> progress = rec.progress;
  progress.erase(std::unique(progress.begin(), progress.end()), progress.end());
  EXPECT_EQ(progress, (std::vector<int>{10, 20, 30, 40, 50, 70, 80, 90, 95, 100}));
  // The whole run makes a single write, 0 to 642, and makes it 100 ms before it returns.
  EXPECT_EQ(writes(), (std::vector<Write>{{loop().elapsed() - 100, 642, 0}}));
  EXPECT_EQ(p.test.TestRunning, 0);
  EXPECT_EQ(p.test.TestHalted, 0);
  // A round sends this request four times, so four means that the first round was enough.
  EXPECT_EQ(rx->requests[1300], 4);
  EXPECT_EQ(rx->requests[1011], 4);
  // The scripted receiver does not answer 1303 or 1304, so the run must get past both without a
  // reply.
  EXPECT_EQ(rx->requests[1303], 1);
  EXPECT_EQ(rx->requests[1304], 1);
  EXPECT_EQ(rx->requests[1002], 4);
  EXPECT_EQ(rx->requests[1136], 1);
  // Three steps wait for this ID, and four requests for each make 12.
  EXPECT_EQ(rx->requests[1000], 12);
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(SerialTest, NoAnswerTimesOutAfterThirtyRoundsOfTenPolls) {
  rx->answerFrom[1300] = 0;
  run();
  EXPECT_EQ(banner(), "TEST FAILED!! - Timeout Error");
  EXPECT_EQ(p.testForm().TstStatus.backColor(), prodtest::banner::kFailed);
  EXPECT_EQ(rx->requests[1300], 4 * 30);
  // The run ends at the step that failed, so the request of the next step is not sent.
  EXPECT_EQ(rx->requests[1011], 0);
  EXPECT_EQ(p.test.RetryCount, 30);
  // Set-up 4.1 s, binary mode 2 s, 30 rounds of 10 polls, the end 0.1 s.
  EXPECT_GE(loop().elapsed() - t0, 300000u);
  // The two bounds put a poll at about one second: 300 polls and the other 6.2 s come to roughly
  // 306 s.
  EXPECT_LT(loop().elapsed() - t0, 310000u);
}

TEST_F(SerialTest, AnAnswerInTheLastRoundPasses) {
  // 29 rounds of four leave 116 requests unanswered; number 117 is the first of round 30. The
  // total of 120 shows that the last round still sends all four.
  rx->answerFrom[1300] = 4 * 29 + 1;
  run();
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
  EXPECT_EQ(rx->requests[1300], 4 * 30);
}

TEST_F(SerialTest, AnAnswerInTheRoundBeforeTheLastPasses) {
  // This request goes out once a round, so its number is also the round: 29 of 30.
  rx->answerFrom[1136] = 29;
  run();
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
  EXPECT_EQ(rx->requests[1136], 29);
}

TEST_F(SerialTest, StepsNamedAfterTheirRoundsNameTheFailure) {
  // The banner names the step here, where a silent 1300 gives the general "Timeout Error".
  rx->answerFrom[1136] = 0;
  run();
  EXPECT_EQ(banner(), "TEST FAILED!! - FREQ Stat Bit");
}

TEST_F(SerialTest, TheRestartSwitchesThePortTo9600) {
  p.testOptions().OpUutType[0].setValue(true);  // the serial Velmira starts at 4800
  run();
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
  const auto& journal = port().journal();
  const auto at = std::find(journal.begin(), journal.end(), "Settings=9600,n,8,1");
  ASSERT_NE(at, journal.end());
  // The entry before this one is read next, so it has to exist.
  ASSERT_NE(at, journal.begin());
  // The neighbours in the journal show that the port is closed just before the settings change and
  // opened again right after it.
  EXPECT_EQ(*(at - 1), "PortOpen=False");
  EXPECT_EQ(*(at + 1), "PortOpen=True");
  EXPECT_EQ(skytally::commands::ReadIniValue(p, skytally::commands::ini::BaudRate), "9600,n,8,1");
  // The menu's check mark must sit on entry 5, with the entries on both sides of it clear.
  EXPECT_FALSE(p.nav().MnuComSpeed[4].checked());
  EXPECT_TRUE(p.nav().MnuComSpeed[5].checked());
  EXPECT_FALSE(p.nav().MnuComSpeed[6].checked());
}

// Times at which a control of the Test window took a caption.
class CaptionTimes : public forms::Observer {
 public:
  CaptionTimes(platform::VirtualEventLoop& loop, std::string control) : loop_(loop), control_(std::move(control)) {}
  void controlChanged(forms::Control& c, forms::Prop prop) override {
    // The form set reports changes of all its controls, so both the property and the control's
    // name are tested.
    if (prop == forms::Prop::Caption && c.name() == control_) changes.emplace_back(loop_.elapsed(), c.caption());
  }
  std::vector<std::pair<std::uint64_t, std::string>> changes;

 private:
  platform::VirtualEventLoop& loop_;
  std::string control_;
};

TEST_F(SerialTest, RestartWaitsFiveSecondsThenClearsTheNavMode) {
  // The unit reports something until the restart clears it.
  rx->onRequest = [&](std::uint16_t id) {
    if (id == 1303) p.testForm().TstNavMode.setCaption("NAV (G)");
  };
  CaptionTimes navMode(loop(), "TstNavMode");
  CaptionTimes status(loop(), "TstStatus");
  p.forms.addObserver(&navMode);
  p.forms.addObserver(&status);
  run();
  // The observers are locals, so they are removed before an ASSERT can leave the test and destroy
  // them while still registered.
  p.forms.removeObserver(&navMode);
  p.forms.removeObserver(&status);
  const auto restart = std::find_if(status.changes.begin(), status.changes.end(),
                                    [](const auto& c) { return c.second == "Test Status: Sending RESTART Command..."; });
  ASSERT_NE(restart, status.changes.end());
  // The strict comparison passes over a "- - -" set before the restart status or at the same
  // moment.
  const auto cleared = std::find_if(navMode.changes.begin(), navMode.changes.end(),
                                    [&](const auto& c) { return c.first > restart->first && c.second == "- - -"; });
  ASSERT_NE(cleared, navMode.changes.end());
  EXPECT_EQ(cleared->second, "- - -");
  EXPECT_EQ(cleared->first - restart->first, 5000u);
}

struct TtffRow {
  const char* name;
  int seconds;
  const char* shown;
  bool passes;
};

class SerialTtff : public SerialTest, public ::testing::WithParamInterface<TtffRow> {};

TEST_P(SerialTtff, IsMeasuredFromTheRestartAndLimitedTo1000Seconds) {
  // The fix comes GetParam().seconds whole seconds after the restart.
  rx->onFix = [&] {
    using std::chrono::floor;
    using std::chrono::seconds;
    // Moving the wall clock spares the run up to 1001 s of polling. It happens in the same
    // callback that raises the fix flag, so the program sees both together.
    loop().setWallClock(floor<seconds>(p.test.NavStartTime) + seconds{GetParam().seconds});
  };
  run();
  // The measured time is shown even when it fails the unit. The limit itself still passes: 1000 s
  // is good, 1001 s is not.
  EXPECT_EQ(p.testForm().TstTTFF.caption(), GetParam().shown);
  EXPECT_EQ(banner(), GetParam().passes ? "TEST PASSED!! - Load Next UUT" : "TEST FAILED!! - TTFF");
}

INSTANTIATE_TEST_SUITE_P(Table, SerialTtff,
                         ::testing::Values(TtffRow{"Typical", 245, "245 s", true},
                                           TtffRow{"AtTheLimit", 1000, "1000 s", true},
                                           TtffRow{"PastTheLimit", 1001, "1001 s", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialTest, DotsOfTheTtffStepWrapAfterThirtyFive) {
  // The fix comes in round 40.
  rx->holdFix = [&] { return p.test.RetryCount < 39; };
  StatusRecorder& rec = recordStatuses();
  run();
  const std::string text = "Test Status: Wait for 3D NAV to get TTFF";
  std::size_t longest = 0;
  bool wrapped = false;
  for (const auto& s : rec.texts()) {
    if (!s.starts_with(text)) continue;
    const std::size_t dots = s.size() - text.size();
    longest = std::max(longest, dots);
    // Three dots on the way up do not count, because longest is then still 3. After the 35 dots,
    // the rounds left up to the 40th are enough to reach three again.
    if (longest == 35 && dots == 3) wrapped = true;
  }
  EXPECT_EQ(longest, 35u);
  EXPECT_TRUE(wrapped);
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
}

TEST_F(SerialTest, AStopDuringAPollEndsItWithTheHaltBannerOnce) {
  // With no OEM answer the run is still polling in that step when STOP comes at 20 s.
  rx->answerFrom[1011] = 0;
  loop().callAfter(20000, [&] { prodtest::TstStop_Click(p); });
  StatusRecorder& rec = recordStatuses();
  run();
  EXPECT_EQ(banner(), "TEST HALTED!! - Stop Selected by User");
  const std::vector<std::string> texts = rec.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "TEST HALTED!! - Stop Selected by User"), 1);
  EXPECT_EQ(writes(), (std::vector<Write>{{loop().elapsed() - 100, 642, 0}}));
  // The run lasts from 20 to under 21.5 s, so the seconds begin with a 2.
  EXPECT_TRUE(p.testForm().TstTimeLog.caption().starts_with("Test Time =  2")) << p.testForm().TstTimeLog.caption();
  // The halt flag is cleared again by the end, so afterwards it is the banner that tells of the
  // stop.
  EXPECT_EQ(p.test.TestHalted, 0);
  EXPECT_EQ(p.test.TestRunning, 0);
  // STOP comes at 20 s, which leaves 1.5 s for the poll in hand and the closing 0.1 s.
  EXPECT_LT(loop().elapsed() - t0, 21500u);
}

// STOP at each stage of the serial test: the halt banner once, the relays
// off, and nothing of the stages after the one that was stopped.
struct StopRow {
  const char* name;
  const char* status;  // STOP comes this long after the status shows
  std::uint32_t afterMs;
  std::uint16_t lastRequest;  // the last request sent (0: none)
  int lastRequests;           // how often
};

class SerialStop : public SerialTest, public ::testing::WithParamInterface<StopRow> {};

TEST_P(SerialStop, EndsTheTestWithTheHaltBanner) {
  // The fix never comes, so the TTFF step waits.
  rx->holdFix = [] { return true; };
  OnStatus stop(p, GetParam().status,
               [&] { loop().callAfter(GetParam().afterMs, [&] { prodtest::TstStop_Click(p); }); });
  StatusRecorder& rec = recordStatuses();
  run();

  // If the status had not shown, STOP would not have been clicked and the checks below would mean
  // nothing.
  ASSERT_TRUE(stop.done());
  EXPECT_EQ(banner(), "TEST HALTED!! - Stop Selected by User");
  const std::vector<std::string> texts = rec.texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "TEST HALTED!! - Stop Selected by User"), 1);
  EXPECT_EQ(writes(), (std::vector<Write>{{loop().elapsed() - 100, 642, 0}}));
  EXPECT_EQ(p.test.TestHalted, 0);
  EXPECT_EQ(p.test.TestRunning, 0);
  // Nothing after the stopped stage was asked for.
  std::uint16_t last = 0;
  // The IDs stand in the order in which the test first asks for them, so the last one with a count
  // marks how far the run got.
  for (std::uint16_t id : {1300, 1011, 1303, 1000, 1304, 1002, 1136}) {
    if (rx->requests[id] > 0) last = id;
  }
  EXPECT_EQ(last, GetParam().lastRequest);
  // Rows stopped before the first request have nothing to count.
  if (last != 0) {
    EXPECT_EQ(rx->requests[last], GetParam().lastRequests);
  }
}

// Four requests are one full round. The RestartWait row stops 1 s into the five-second wait, so
// 1000 is not asked for after 1303.
INSTANTIATE_TEST_SUITE_P(
    Stages, SerialStop,
    ::testing::Values(StopRow{"FixtureStages", "Test Status: Opening COM Port...", 1000, 0, 0},
                      StopRow{"BinaryMode", "Test Status: Setting UUT to Binary Mode...", 500, 0, 0},
                      StopRow{"BuiltInTest", "Test Status: Running BIT...", 500, 1300, 4},
                      StopRow{"RestartWait", "Test Status: Sending RESTART Command...", 1000, 1303, 1},
                      // A stop while waiting for the fix takes effect after the C/No step's first poll.
                      StopRow{"WaitForTheFix", "Test Status: Wait for 3D NAV to get TTFF", 500, 1002, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialTest, ThePortOpenedByRunIsReopenedWithoutABox) {
  run();
  const auto& journal = port().journal();
  // The "!8005" marks an attempt to open that failed. It must be followed by a close and a second
  // open, with no message box.
  const auto first = std::find(journal.begin(), journal.end(), "PortOpen=True !8005");
  ASSERT_NE(first, journal.end());
  EXPECT_EQ(*(first + 1), "PortOpen=False");
  EXPECT_EQ(*(first + 2), "PortOpen=True");
  EXPECT_TRUE(prompts().log().empty());
}

TEST_F(SerialTest, APortThatWillNotOpenStopsWithABoxAndNoBanner) {
  p.gps();
  port().setAvailable(1, false);
  prompts().expect("Could not open port.");
  run();
  EXPECT_FALSE(p.gps().RunFlag.checked());
  EXPECT_EQ(p.gps().LED.backColor(), forms::color::kRed);
  // A run that cannot open its port leaves the relays alone; it does not even make the closing
  // write.
  EXPECT_TRUE(writes().empty());
  // rfind with position 0 tests just the start of the text. The result banners begin with "TEST"
  // in capitals, so a "Test Status:" text is allowed here.
  EXPECT_NE(banner().rfind("TEST", 0), 0u) << banner();
}

TEST_F(SerialTest, ARunClickInsideAReceivePassWaitsForItsEnd) {
  // The click comes while the receive timer's pass decodes a sentence.
  p.nav();
  p.options().GPSDataType[0].setValue(true);
  bool clicked = false;
  bool ranInsidePass = false;
  auto decode = p.hooks.DecodeNMEAMsg;
  p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& fields) {
    // Just the first sentence decoded brings the click.
    if (!clicked) {
      clicked = true;
      run();
      // Read straight after the click, while the pass is still on the stack: a run that had
      // started or finished here would show in the flag or the banner.
      ranInsidePass = p.test.TestRunning == 1 || banner().starts_with("TEST");
    }
    // The sentence is still handed to the saved decoder, so the pass finishes as usual.
    decode(kind, fields);
  };
  ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
  const auto start = *skytally::sim::parseUtc("2024-03-05T10:20:30");
  // A single sentence of the epoch is enough to bring the pass into the decoder.
  port().arrive(skytally::sim::nmeaEpoch(skytally::sim::Sky(1, start).fixAt(start)).front());
  // The pass is called directly, so the click is sure to have come by the time it returns.
  skytally::link::ReceiveLoop(p);
  ASSERT_TRUE(clicked);
  EXPECT_FALSE(ranInsidePass);
  // The held-back run starts from the loop once the pass is over, so the loop must be driven until
  // a result banner shows, for at most 600 s of virtual time.
  ASSERT_TRUE(loop().runUntil([&] { return banner().starts_with("TEST"); }, 600000));
  EXPECT_EQ(banner(), "TEST PASSED!! - Load Next UUT");
}

}  // namespace
}  // namespace prodtesting
