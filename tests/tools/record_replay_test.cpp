// The round trip: the program records a live session of the simulated
// receiver (its output paced as on a 19200-baud line, in virtual time), then
// replays the recording. Every text goes through the same values in the same
// order as it did live, and each time a new time shows, every text (the
// lists too) is what it was live, in both protocols. On USB, the replay
// decodes the messages the run decoded.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "link/binary_frame.h"
#include "platform/file_slots.h"
#include "tests/support/display_texts.h"
#include "tests/support/usb_receiver.h"
#include "tests/tools/run_choice_session.h"
#include "tests/tools/sim_support.h"
#include "tests/ui/live_fixture.h"
#include "tests/ui/ui_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace simtest {
namespace {

constexpr int kSeconds = 12;
constexpr int kBaud = 19200;

// The keys of what only the link shows differently: the line shown (a header
// live, the whole line replayed), the file box and its status, the header
// counts (a replay zeroes only the packet counts).
bool linkOnly(const std::string& key) {
  for (const char* k : {"NavigationFm.NavRxData", "NavigationFm.LogFileName", "NavigationFm.LogFileNameStatus",
                        "frmOptions.NavHdrPktStats"}) {
    if (key == k) return true;
  }
  return false;
}

// The lists, which the serial path refreshes once per GPGSV group and a
// replay once per sentence: they are compared at each new time shown.
bool isList(const std::string& key) {
  return key == "SatelliteFm.Satellite_List" || key == "ChannelFm.Channel_List";
}

// Every text a watched control takes, in order; and every text on the
// windows each time the time shown changes.
class TextTrace : public forms::Observer {
 public:
  explicit TextTrace(forms::Registry& forms) : forms_(forms) { forms_.addObserver(this); }
  ~TextTrace() override { forms_.removeObserver(this); }
  TextTrace(const TextTrace&) = delete;
  TextTrace& operator=(const TextTrace&) = delete;

  void controlChanged(forms::Control& c, forms::Prop prop) override {
    if (prop != forms::Prop::Caption && prop != forms::Prop::Text && prop != forms::Prop::Items) return;
    std::string key = c.form().name() + "." + c.name();
    if (c.index() >= 0) key += "(" + std::to_string(c.index()) + ")";
    if (linkOnly(key)) return;
    testsupport::DisplayTexts now = testsupport::displayTexts(forms_);
    const auto it = now.find(key);
    if (it == now.end()) return;
    if (key == "NavigationFm.NavTimeOfDay") {
      std::erase_if(now, [](const auto& kv) { return linkOnly(kv.first); });
      epochs.push_back(std::move(now));
      return;
    }
    if (isList(key)) return;
    auto& values = texts[key];
    if (values.empty() || values.back() != it->second) values.push_back(it->second);
  }

  std::map<std::string, std::vector<std::string>> texts;
  std::vector<testsupport::DisplayTexts> epochs;

 private:
  forms::Registry& forms_;
};

struct RoundTripCase {
  const char* name;
  Protocol protocol;
  const char* dataType;
};

class RecordReplayRoundTrip : public livetest::LiveTest, public ::testing::WithParamInterface<RoundTripCase> {
 protected:
  RecordReplayRoundTrip() { std::filesystem::create_directories(dir() / "data"); }

  // The receiver's seconds arrive on the port as a line at kBaud lets them through.
  void scheduleReceiver() {
    Options options = optionsFor(GetParam().protocol, 0.0, kBaud);
    Harness sim(options);
    const std::uint64_t start = loop().elapsed();
    std::uint64_t lineFree = start;
    for (int s = 0; s < kSeconds; ++s) {
      for (const Bytes& m : sim.runTo(std::chrono::seconds{s})) {
        const std::uint64_t epoch = start + static_cast<std::uint64_t>(s) * 1000;
        const std::uint64_t sent = std::max(lineFree, epoch) + m.size() * 10 * 1000 / kBaud;
        port().arriveAt(sent, m);
        lineFree = sent;
      }
    }
  }
};

TEST_P(RecordReplayRoundTrip, TheReplayShowsWhatTheLiveSessionShowed) {
  writeIni("[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=" + std::string(GetParam().dataType) +
           "\r\n[SERIAL]\r\nMODE=RS232\r\n[UNITS]\r\nLATLON=2\r\n");
  start();
  // The Keldor build listens for "@@" until told otherwise; this receiver speaks the native protocol.
  p.rx.KeldorSwitchedToBinary = 1;
  const std::string gps = (dir() / "data" / "session.gps").string();
  prompts().answerFile(gps);
  p.hooks.RecordLiveData();
  ASSERT_EQ(p.rec.RecordActive(), 1);

  clickRun();
  std::map<std::string, std::vector<std::string>> live;
  std::vector<testsupport::DisplayTexts> liveEpochs;
  {
    TextTrace trace(p.forms);
    scheduleReceiver();
    loop().advance(kSeconds * 1000 + 500);
    live = trace.texts;
    liveEpochs = trace.epochs;
  }
  clickRun();  // Stop: the recording is closed with its settings
  ASSERT_FALSE(p.files.isOpen(skytally::commands::kRecordFile));
  ASSERT_GT(liveEpochs.size(), 5u);
  ASSERT_NE(liveEpochs.back().at("SatelliteFm.Satellite_List"), "");

  prompts().answerFile(gps);
  p.hooks.OpenReplayFile();
  p.rec.ReplayStepDelay = 100;
  std::map<std::string, std::vector<std::string>> replayed;
  std::vector<testsupport::DisplayTexts> replayedEpochs;
  std::unique_ptr<TextTrace> trace;
  // Traced from Play on: the replay start has reset the displays, as Run did.
  loop().callAfter(1000, [&] {
    trace = std::make_unique<TextTrace>(p.forms);
    p.nav().NavReplayControl.press(forms::ReplayBar::Button::Play);
  });
  clickRun();
  ASSERT_NE(trace, nullptr);
  replayed = trace->texts;
  replayedEpochs = trace->epochs;
  trace.reset();

  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "EOF");
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  for (const auto& [key, values] : live) {
    EXPECT_EQ(replayed[key], values) << key;
  }
  for (const auto& [key, values] : replayed) {
    EXPECT_TRUE(live.count(key)) << key << " changed only in the replay: " << values.back();
  }
  ASSERT_EQ(replayedEpochs.size(), liveEpochs.size());
  for (std::size_t i = 0; i < liveEpochs.size(); ++i) {
    EXPECT_EQ(testsupport::displayChanges(liveEpochs[i], replayedEpochs[i]), std::vector<std::string>{})
        << "at the time shown " << liveEpochs[i].at("NavigationFm.NavTimeOfDay");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordReplayRoundTrip,
                         ::testing::Values(RoundTripCase{"Nmea", Protocol::Nmea, "NMEA"},
                                           RoundTripCase{"Binary", Protocol::Binary, "BINARY"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The round trip on USB, through the real USB control on the fake HID bus
// with the simulated receiver plugged in: the replay decodes the messages the
// run decoded, the same ones in the same order, sentences and packets. The
// usual start has BINARY selected and the receiver powering up in NMEA: the
// program follows it to NMEA, and so does the recording.
struct UsbRoundTripCase {
  const char* name;
  Protocol protocol;  // the receiver's at power-up
  const char* dataType;
  // Set Rcvr > "...to Binary" half way through the run.
  bool toBinaryHalfWay;
};

class UsbRecordReplay : public uitest::UiTest, public ::testing::WithParamInterface<UsbRoundTripCase> {
 protected:
  // Every message a decoder takes from here on, with all its fields or words.
  void traceDecodes() {
    runchoice::traceDecodes(p, [this](std::string text) { decoded.push_back(std::move(text)); });
  }
  void clickRun() { p.nav().MnuFileTypeRun[0].click(); }

  std::vector<std::string> decoded;
};

TEST_P(UsbRecordReplay, TheReplayDecodesWhatTheRunDecoded) {
  writeIni("[COM]\r\nPORT= 1\r\n[DATA]\r\nTYPE=" + std::string(GetParam().dataType) + "\r\n[SERIAL]\r\nMODE=USB\r\n");
  start();
  p.rx.KeldorSwitchedToBinary = 1;
  const Options options = optionsFor(GetParam().protocol);
  testsupport::UsbReceiver receiver(hid(), loop(), options, *options.start);
  const std::string gps = (dir() / "usb.gps").string();
  prompts().answerFile(gps);
  p.hooks.RecordLiveData();
  ASSERT_EQ(p.rec.RecordActive(), 1);
  traceDecodes();

  if (GetParam().toBinaryHalfWay) loop().callAfter(6000, [this] { p.nav().MnuSetRcvr[1].click(); });
  loop().callAfter(kSeconds * 1000, [this] { clickRun(); });  // Stop
  clickRun();
  ASSERT_FALSE(p.files.isOpen(skytally::commands::kRecordFile));
  const std::vector<std::string> live = std::move(decoded);
  decoded.clear();
  ASSERT_GT(live.size(), 20u);
  if (GetParam().toBinaryHalfWay) {
    // Sentences first, packets after the switch.
    EXPECT_TRUE(live.front().starts_with("G")) << live.front();
    EXPECT_TRUE(live.back().starts_with("1")) << live.back();
  }

  prompts().answerFile(gps);
  p.hooks.OpenReplayFile();
  p.rec.ReplayStepDelay = 100;
  loop().callAfter(1000, [this] { p.nav().NavReplayControl.press(forms::ReplayBar::Button::Play); });
  clickRun();
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "EOF");
  EXPECT_EQ(p.stats.DataPktStats.BadCount, 0);
  EXPECT_EQ(decoded, live);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UsbRecordReplay,
    ::testing::Values(UsbRoundTripCase{"NmeaReceiverBinarySelected", Protocol::Nmea, "BINARY", false},
                      UsbRoundTripCase{"NmeaReceiverNmeaSelected", Protocol::Nmea, "NMEA", false},
                      UsbRoundTripCase{"SwitchedToBinaryHalfWay", Protocol::Nmea, "NMEA", true},
                      UsbRoundTripCase{"FollowedToNmeaThenSwitchedToBinary", Protocol::Nmea, "BINARY", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simtest
