// Everything the receiver sends reaches the windows and the recording, in
// order: a minute of the simulated receiver's output at each line speed
// through the program's own receive timer, and a box held open in the middle
// of a recorded run (on the serial port and on USB).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "link/binary_frame.h"
#include "commands/run_choice.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "tests/support/serial_receiver.h"
#include "tests/support/usb_receiver.h"
#include "tests/tools/sim_support.h"
#include "ui/navigation_fm.h"
#include "ui/startup.h"

namespace {

namespace sim = skytally::sim;
using Bytes = std::vector<std::uint8_t>;

// The NMEA decoder's kind of a sentence ("GGA", "GSV2", ...); empty for a
// sentence no reader takes (VTG).
std::string kindOf(const std::string& sentence) {
  for (const char* k : {"GGA", "GSA", "RMC"}) {
    if (sentence.starts_with(std::string("$GP") + k + ",")) return k;
  }
  if (sentence.starts_with("$PKZVZCH,")) return "ZCH";
  // "$GPGSV,3,2,...": its own number in the group.
  if (sentence.starts_with("$GPGSV,") && sentence.size() > 9) return std::string("GSV") + sentence[9];
  return {};
}

// The whole sentences of a stream (a first one cut at its start and a last
// one without its line end left out), without CR LF.
std::vector<std::string> sentencesIn(const Bytes& stream) {
  std::vector<std::string> out;
  const std::string s(stream.begin(), stream.end());
  std::size_t at = s.find('$');
  while (at != std::string::npos) {
    const std::size_t end = s.find("\r\n", at);
    if (end == std::string::npos) break;
    out.push_back(s.substr(at, end - at));
    at = s.find('$', end);
  }
  return out;
}

// The native binary messages of a stream (from the first FF 81 on), each as
// its words in four upper-case hex digits, high byte first, run together.
std::vector<std::string> binaryMessagesIn(const Bytes& stream) {
  std::vector<std::string> out;
  std::size_t i = 0;
  const auto word = [&](std::size_t at) { return static_cast<unsigned>(stream[at] | stream[at + 1] << 8); };
  while (i + 1 < stream.size() && !(stream[i] == 0xFF && stream[i + 1] == 0x81)) ++i;
  while (i + 10 <= stream.size()) {
    const std::size_t words = 5 + (word(i + 4) == 0 ? 0 : word(i + 4) + 1);
    if (i + 2 * words > stream.size()) break;
    std::string text;
    char hex[5];
    for (std::size_t w = 0; w < words; ++w) {
      std::snprintf(hex, sizeof hex, "%04X", word(i + 2 * w));
      text += hex;
    }
    out.push_back(text);
    i += 2 * words;
  }
  return out;
}

// What the record file holds after its first line (the settings path).
std::vector<std::string> recordedLines(const std::filesystem::path& gps) {
  std::ifstream in(gps, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// A packet as a USB recording holds it: its header words high byte first,
// then its data words as the bytes came, low byte first.
std::string wireOrder(const std::string& m) {
  std::string out = m.substr(0, 20);
  for (std::size_t i = 20; i + 4 <= m.size(); i += 4) out += m.substr(i + 2, 2) + m.substr(i, 2);
  return out;
}

// A sentence as a recording holds it: a comma after its last field.
std::string recordedForm(const std::string& sentence) {
  const std::size_t star = sentence.find('*');
  return sentence.substr(0, star) + "," + sentence.substr(star);
}

class ReceiveStream : public ::testing::Test {
 protected:
  // The program set up for the receiver's protocol on the bus at baud, the
  // receiver plugged in, a recording chosen; File > Run is the test's.
  void setUp(sim::Protocol protocol, bool usb, int baud) {
    // The Keldor build offers no USB bus (its "@@" receiver is serial only).
    skytally::Config config;
    if (usb) config.keldorOption = false;
    parts_ = std::make_unique<testsupport::ProgramParts>(config);
    usb_ = usb;
    binary_ = protocol == sim::Protocol::Binary;
    std::ofstream(p().paths.settingsIni(), std::ios::binary)
        << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=" << baud << ",n,8,1\r\n[DATA]\r\nTYPE="
        << (binary_ ? "BINARY" : "NMEA") << "\r\n[SERIAL]\r\nMODE=" << (usb ? "USB" : "RS232") << "\r\n";
    auto nmea = p().hooks.DecodeNMEAMsg;
    p().hooks.DecodeNMEAMsg = [this, nmea](std::string_view kind, skytally::decode::NmeaFields& fields) {
      decoded.push_back(std::string(kind) + "*" + fields.back());
      nmea(kind, fields);
    };
    auto binaryDecode = p().hooks.DecodeBinaryMsg;
    p().hooks.DecodeBinaryMsg = [this, binaryDecode](std::int16_t id, skytally::link::WordArray& words) {
      const auto& sum = words[static_cast<std::size_t>(p().rx.RxWordCount) + 1];
      decoded.push_back(std::to_string(id) + "*" + skytally::link::wordText(sum.value));
      binaryDecode(id, words);
    };
    skytally::ui::StartProgram(p());
    p().rx.KeldorSwitchedToBinary = 1;  // the receiver talks the native protocol, not "@@"
    const sim::Options o = simtest::optionsFor(protocol, 0.0, baud);
    if (usb) {
      usbReceiver_ = std::make_unique<testsupport::UsbReceiver>(parts_->hid, loop(), o, *o.start);
      usbReceiver_->setAckLatencyMs(1);
    } else {
      parts_->port.keepArrivals();
      serialReceiver_ = std::make_unique<testsupport::SerialReceiver>(parts_->port, loop(), o);
    }
    parts_->prompts.answerFile(gps().string());
    p().nav().MnuOptionsType[1].click();
    ASSERT_EQ(p().rec.RecordActive(), 1);
  }

  platform::VirtualEventLoop& loop() { return parts_->loop; }
  std::filesystem::path gps() const { return parts_->dir.path() / "stream.gps"; }

  // File > Run for ms of the run, with the test's own actions at their
  // times in it; then the receiver falls silent (a USB one is powered off
  // at Stop), the program reads what waits, and File > Stop.
  void run(std::uint32_t ms, std::vector<std::pair<std::uint32_t, std::function<void()>>> actions = {}) {
    runFromMs_ = loop().elapsed();
    for (auto& [at, action] : actions) loop().callAfter(at, std::move(action));
    loop().callAfter(ms, [this] {
      quietFromMs_ = loop().elapsed();
      serialReceiver_.reset();
      loop().callAfter(2000, [this] { p().nav().MnuFileTypeRun[0].click(); });
    });
    // A USB run polls inside File > Run until its Stop.
    p().nav().MnuFileTypeRun[0].click();
    if (!usb_) loop().advance(ms + 3000);
    ASSERT_EQ(p().rec.RecordActive(), 0);
    ASSERT_EQ(p().rec.running(), skytally::commands::Running::Nothing);
  }

  // What the receiver sent that reached the program: each message with a
  // reader, as the decode trace notes it and as the recording holds it. On
  // USB, the messages the receiver made from a second and a half after the
  // start of the run (a receiver that talks binary is heard once the
  // program has told it so) to a second before it fell silent; on the
  // serial port everything that arrived.
  struct Sent {
    std::vector<std::string> decodes;
    std::vector<std::string> recorded;
  };
  Sent sent() const {
    Sent s;
    Bytes stream;
    if (usb_) {
      for (const auto& said : usbReceiver_->said()) {
        if (said.madeAtMs < runFromMs_ + 1500 || said.madeAtMs + 1000 > quietFromMs_) continue;
        EXPECT_FALSE(said.lost) << "lost at the receiver, made at " << said.madeAtMs << " ms";
        stream.insert(stream.end(), said.bytes.begin(), said.bytes.end());
      }
    } else {
      stream = parts_->port.arrivals();
    }
    if (binary_) {
      for (const std::string& m : binaryMessagesIn(stream)) {
        const unsigned id = std::stoul(m.substr(4, 4), nullptr, 16);
        s.decodes.push_back(std::to_string(id) + "*" + m.substr(m.size() - 4));
        s.recorded.push_back(usb_ ? wireOrder(m) : m);
      }
      return s;
    }
    for (const std::string& sentence : sentencesIn(stream)) {
      const std::string kind = kindOf(sentence);
      if (kind.empty()) continue;
      s.decodes.push_back(kind + "*" + sentence.substr(sentence.find('*') + 1));
      s.recorded.push_back(recordedForm(sentence));
    }
    return s;
  }

  void expectEverythingSentDecodedAndRecorded() {
    const Sent s = sent();
    ASSERT_GT(s.decodes.size(), 100u);
    expectHeld(decoded, s.decodes, "decoded");
    expectHeld(recordedLines(gps()), s.recorded, "recorded");
    EXPECT_EQ(p().stats.DataPktStats.BadCount, 0);
    if (!usb_) {
      EXPECT_EQ(parts_->port.lostBytes(), 0u);
    }
  }

  // On the serial port `actual` is `sent` exactly; on USB, whose window of
  // what was sent is cut at both ends, it holds `sent` as one run.
  void expectHeld(const std::vector<std::string>& actual, const std::vector<std::string>& sent,
                  const char* what) const {
    if (!usb_) {
      EXPECT_EQ(actual, sent) << what;
      return;
    }
    auto from = std::find(actual.begin(), actual.end(), sent.front());
    ASSERT_NE(from, actual.end()) << what << ": the first message is missing: " << sent.front();
    const std::vector<std::string> run(from, from + std::min<std::ptrdiff_t>(actual.end() - from, sent.size()));
    EXPECT_EQ(run, sent) << what;
  }

  std::unique_ptr<testsupport::ProgramParts> parts_;
  skytally::Program& p() { return *parts_->program; }
  std::vector<std::string> decoded;
  bool usb_ = false;
  bool binary_ = false;
  std::uint64_t runFromMs_ = 0;
  std::uint64_t quietFromMs_ = 0;
  std::unique_ptr<testsupport::SerialReceiver> serialReceiver_;
  std::unique_ptr<testsupport::UsbReceiver> usbReceiver_;
};

// A minute of NMEA at each speed, the program polling as it does at that
// speed: every sentence with a reader is decoded and recorded, in order.
class NmeaAtEachSpeed : public ReceiveStream, public ::testing::WithParamInterface<int> {};

TEST_P(NmeaAtEachSpeed, AMinuteIsDecodedAndRecordedWhole) {
  setUp(sim::Protocol::Nmea, false, GetParam());
  run(60000);
  expectEverythingSentDecodedAndRecorded();
}

INSTANTIATE_TEST_SUITE_P(Speeds, NmeaAtEachSpeed, ::testing::Values(4800, 9600, 19200),
                         [](const auto& info) { return "Baud" + std::to_string(info.param); });

// A box held open for 20 s in the middle of a recorded run: what the receiver
// sent meanwhile waits in the program's own input and is read, decoded and
// recorded once the box has closed.
struct BoxCase {
  const char* name;
  sim::Protocol protocol;
  bool usb;
};

class BoxHeldOpen : public ReceiveStream, public ::testing::WithParamInterface<BoxCase> {};

TEST_P(BoxHeldOpen, WhatCameMeanwhileIsReadWhenItCloses) {
  const BoxCase& c = GetParam();
  setUp(c.protocol, c.usb, 19200);
  run(30000, {{5000, [this] {
                 // Set Pos+Vel with a latitude that does not read: its box stays open.
                 p().nav().NavInitPosLAT.setText("north");
                 parts_->prompts.whileOpen([this] { loop().advance(20000); });
                 parts_->prompts.answer(platform::MsgAnswer::Ok);
                 p().nav().NavInitPosCmd.click();
                 ASSERT_NE(parts_->prompts.last(), nullptr);
                 EXPECT_EQ(parts_->prompts.last()->title, "Skytally - Error");
               }}});
  expectEverythingSentDecodedAndRecorded();
}

INSTANTIATE_TEST_SUITE_P(Links, BoxHeldOpen,
                         ::testing::Values(BoxCase{"SerialNmea", sim::Protocol::Nmea, false},
                                           BoxCase{"SerialBinary", sim::Protocol::Binary, false},
                                           BoxCase{"UsbNmea", sim::Protocol::Nmea, true},
                                           BoxCase{"UsbBinary", sim::Protocol::Binary, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The program's own input holds over an hour of a receiver's output; one
// made small here overflows behind a box held open: what was lost is said
// once a run, in a box, and reading goes on.
TEST_F(ReceiveStream, AnOverflowBehindABoxIsToldOnceARun) {
  setUp(sim::Protocol::Nmea, false, 19200);
  parts_->port.setInBufferSize(2048);
  std::vector<testsupport::ScriptedPrompts::Box> overflowBoxes;
  parts_->prompts.answerUnscripted([&](const testsupport::ScriptedPrompts::Box& b) {
    if (b.text.starts_with("The receiver sent more")) overflowBoxes.push_back(b);
    return platform::MsgAnswer::Ok;
  });
  const auto holdABox = [this] {
    p().nav().NavInitPosLAT.setText("north");
    parts_->prompts.whileOpen([this] { loop().advance(20000); });
    parts_->prompts.answer(platform::MsgAnswer::Ok);
    p().nav().NavInitPosCmd.click();
  };
  std::size_t decodedBefore = 0;
  run(60000, {{5000, holdABox}, {30000, [&] { decodedBefore = decoded.size(); }}, {31000, holdABox}});
  ASSERT_EQ(overflowBoxes.size(), 1u);
  EXPECT_TRUE(overflowBoxes[0].text.ends_with(" bytes were lost.")) << overflowBoxes[0].text;
  EXPECT_EQ(overflowBoxes[0].title, "Skytally - Error");
  EXPECT_GT(decoded.size(), decodedBefore + 20);
}

// The USB control's own input, made small here, overflows behind a box held
// open: what the receiver sent up to the bound is decoded once the box has
// closed, the rest is counted and said once a run in a box, and reading goes
// on after it. Nothing is decoded twice or out of order.
TEST_F(ReceiveStream, AUsbOverflowBehindABoxIsCountedAndToldOnceARun) {
  setUp(sim::Protocol::Nmea, true, 19200);
  constexpr std::size_t kBound = 2048;
  parts_->usb.setInputBound(kBound);
  std::vector<std::string> overflowTexts;
  parts_->prompts.answerUnscripted([&](const testsupport::ScriptedPrompts::Box& b) {
    if (b.text.starts_with("The receiver sent more")) {
      overflowTexts.push_back(b.text);
      EXPECT_EQ(b.title, "Skytally - Error");
    }
    return platform::MsgAnswer::Ok;
  });
  std::vector<std::pair<std::uint64_t, std::uint64_t>> boxes;  // open from, to
  const auto holdABox = [&] {
    p().nav().NavInitPosLAT.setText("north");
    parts_->prompts.whileOpen([&] {
      const std::uint64_t from = loop().elapsed();
      loop().advance(20000);
      boxes.emplace_back(from, loop().elapsed());
    });
    parts_->prompts.answer(platform::MsgAnswer::Ok);
    p().nav().NavInitPosCmd.click();
  };
  run(50000, {{5000, holdABox}, {27000, holdABox}});
  ASSERT_EQ(boxes.size(), 2u);

  // Said once, after the first box: its loss is what the receiver offered
  // while it was open, less what was kept (the bound, short of a report at
  // most), give or take the messages cut at either end.
  ASSERT_EQ(overflowTexts.size(), 1u);
  const std::string prefix = "The receiver sent more than the program could hold while it waited: ";
  const std::string& text = overflowTexts[0];
  ASSERT_TRUE(text.starts_with(prefix) && text.ends_with(" bytes were lost.")) << text;
  const std::size_t lost = std::stoul(text.substr(prefix.size()));
  std::size_t offered = 0;
  std::size_t longest = 0;
  for (const auto& said : usbReceiver_->said()) {
    longest = std::max(longest, said.bytes.size());
    if (said.offeredAtMs && *said.offeredAtMs > boxes[0].first && *said.offeredAtMs <= boxes[0].second) {
      offered += said.bytes.size();
    }
  }
  ASSERT_GT(offered, 4 * kBound);
  EXPECT_LE(lost, offered + longest - kBound + 15);
  EXPECT_GE(lost + 2 * longest, offered - kBound);

  // What was recorded (and decoded) is what the receiver said, in order, each
  // once: up to the first box's bound, then again from the first box's end
  // to the second's bound, then from its end on.
  std::vector<std::string> said;
  for (const auto& m : usbReceiver_->said()) {
    for (const std::string& sentence : sentencesIn(m.bytes)) {
      if (!kindOf(sentence).empty()) said.push_back(recordedForm(sentence));
    }
  }
  const std::vector<std::string> got = recordedLines(gps());
  std::size_t i = 0;
  std::size_t skipped = 0;
  for (std::size_t k = 0; i < got.size() && k < said.size(); ++k) {
    if (got[i] == said[k]) {
      ++i;
    } else {
      ++skipped;
    }
  }
  EXPECT_EQ(i, got.size()) << "recorded out of order or twice: " << got[std::min(i, got.size() - 1)];
  EXPECT_GT(skipped, 20u);
  EXPECT_EQ(decoded.size(), got.size());
  EXPECT_EQ(p().stats.DataPktStats.BadCount, 0);
}

}  // namespace
