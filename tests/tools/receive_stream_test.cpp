// Everything the receiver sends reaches the windows and the recording, in
// order: a minute of the simulated receiver's output at each line speed
// through the program's own receive timer, a box held open in the middle of
// a recorded run (on the serial port and on USB), a line that damages a few
// messages (each costs itself only, and the recording replays the same), and
// a port lost behind a box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>
#include <set>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/binary_frame.h"
#include "commands/run_choice.h"
#include "state/program.h"
#include "tests/support/headless_program.h"
#include "tests/support/program_fixture.h"
#include "tests/support/recorded_lines.h"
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

using testsupport::RecordedLines;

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

// The lengths of the "@@" messages the program reads, by ID letters.
const std::map<std::string, std::size_t, std::less<>> kKeldorLengths{
    {"Ad", 11}, {"Ae", 11}, {"Af", 15}, {"Ag", 8},  {"As", 20}, {"At", 8},  {"Aw", 8},  {"Az", 11}, {"Bb", 92},
    {"Bj", 8},  {"Bo", 8},  {"Cf", 7},  {"Cj", 294}, {"Ea", 76}, {"En", 69}, {"Fa", 9},  {"Wb", 8}};

std::string hexOf(std::uint8_t b) {
  char hex[3];
  std::snprintf(hex, sizeof hex, "%02X", b);
  return hex;
}

class ReceiveStream : public ::testing::Test {
 protected:
  // The program set up for the receiver's protocol on the bus at baud, the
  // receiver plugged in, a recording chosen; File > Run is the test's.
  void setUp(sim::Protocol protocol, bool usb, int baud,
             std::function<std::vector<Bytes>(const Bytes&)> line = nullptr) {
    // The Keldor build offers no USB bus (its "@@" receiver is serial only);
    // a timing receiver needs it.
    skytally::Config config;
    if (usb) config.keldorOption = false;
    keldor_ = protocol == sim::Protocol::Keldor;
    if (keldor_) config.keldorOption = true;
    config_ = config;
    parts_ = std::make_unique<testsupport::ProgramParts>(config);
    usb_ = usb;
    binary_ = protocol != sim::Protocol::Nmea;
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
    auto keldorDecode = p().hooks.DecodeKeldorMsg;
    p().hooks.DecodeKeldorMsg = [this, keldorDecode](std::string_view id, skytally::link::KeldorByteArray& bytes) {
      decoded.push_back(std::string(id) + "*" + keldorChecksumOf(bytes, id));
      keldorDecode(id, bytes);
    };
    skytally::ui::StartProgram(p());
    // The receiver talks the native protocol, not "@@", unless it is a timing receiver.
    p().rx.KeldorSwitchedToBinary = keldor_ ? 0 : 1;
    const sim::Options o = simtest::optionsFor(protocol, 0.0, baud);
    if (usb) {
      usbReceiver_ = std::make_unique<testsupport::UsbReceiver>(parts_->hid, loop(), o, *o.start);
      usbReceiver_->setAckLatencyMs(1);
      usbReceiver_->onLine = line;
    } else {
      parts_->port.keepArrivals();
      serialReceiver_ = std::make_unique<testsupport::SerialReceiver>(parts_->port, loop(), o);
      serialReceiver_->onLine = line;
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
    expectHeld(RecordedLines(gps()), s.recorded, "recorded");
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
      EXPECT_EQ(actual, sent) << what << firstDifference(actual, sent);
      return;
    }
    auto from = std::find(actual.begin(), actual.end(), sent.front());
    ASSERT_NE(from, actual.end()) << what << ": the first message is missing: " << sent.front();
    const std::vector<std::string> run(from, from + std::min<std::ptrdiff_t>(actual.end() - from, sent.size()));
    EXPECT_EQ(run, sent) << what << firstDifference(run, sent);
  }

  // Where two lists part, with what stands around it.
  static std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return {};
    std::string out = "; they part at " + std::to_string(i) + " of " + std::to_string(a.size()) + " and " +
                      std::to_string(b.size()) + ":";
    for (const auto* list : {&a, &b}) {
      out += "\n ";
      for (std::size_t k = i >= 3 ? i - 3 : 0; k < std::min(list->size(), i + 4); ++k) out += " " + (*list)[k];
    }
    return out;
  }

  // The bytes that reached the program (on USB, those of the messages the
  // receiver made in the window sent() says).
  Bytes arrived() const {
    if (!usb_) return parts_->port.arrivals();
    Bytes stream;
    for (const auto& said : usbReceiver_->said()) {
      if (said.madeAtMs < runFromMs_ + 1500 || said.madeAtMs + 1000 > quietFromMs_) continue;
      stream.insert(stream.end(), said.bytes.begin(), said.bytes.end());
    }
    return stream;
  }

  // The checksum byte of a decoded "@@" message, in hex.
  static std::string keldorChecksumOf(const skytally::link::KeldorByteArray& bytes, std::string_view id);

  std::unique_ptr<testsupport::ProgramParts> parts_;
  skytally::Program& p() { return *parts_->program; }
  std::vector<std::string> decoded;
  skytally::Config config_;
  bool usb_ = false;
  bool binary_ = false;
  bool keldor_ = false;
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

// A box held open 20 s, and the adapter pulled out the moment it closes:
// what the program took meanwhile is decoded and recorded
// before the run ends, and the box that says so names the port.
TEST_F(ReceiveStream, APortLostBehindABoxEndsTheRunAfterWhatCameIsRead) {
  setUp(sim::Protocol::Nmea, false, 19200);
  std::vector<testsupport::ScriptedPrompts::Box> lostBoxes;
  parts_->prompts.answerUnscripted([&](const testsupport::ScriptedPrompts::Box& b) {
    if (b.text.starts_with("COM1 went away")) lostBoxes.push_back(b);
    return platform::MsgAnswer::Ok;
  });
  loop().callAfter(5000, [this] {
    p().nav().NavInitPosLAT.setText("north");
    parts_->prompts.whileOpen([this] {
      loop().advance(20000);
      parts_->port.disconnect();
    });
    parts_->prompts.answer(platform::MsgAnswer::Ok);
    p().nav().NavInitPosCmd.click();
  });
  p().nav().MnuFileTypeRun[0].click();
  loop().advance(30000);
  ASSERT_EQ(lostBoxes.size(), 1u);
  EXPECT_EQ(lostBoxes[0].text,
            "COM1 went away (device removed?): the run has stopped.\r\rChoose File > Run once the device is back.");
  EXPECT_EQ(p().rec.running(), skytally::commands::Running::Nothing);
  EXPECT_EQ(p().rec.RecordActive(), 0);
  const Sent s = sent();
  ASSERT_GT(s.decodes.size(), 150u);
  EXPECT_EQ(decoded, s.decodes);
  EXPECT_EQ(RecordedLines(gps()), s.recorded);
}

std::string ReceiveStream::keldorChecksumOf(const skytally::link::KeldorByteArray& bytes, std::string_view id) {
  // The decoder's name is the letters in capitals ("EA"); the table's are as sent.
  for (const auto& [letters, length] : kKeldorLengths) {
    std::string upper = letters;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == id) return hexOf(bytes[length - 2]);
  }
  return "?";
}

// --- a line that damages messages ---

// The line damages about one message in thirty, in one of the ways lines do:
// a byte changed, a checksum wrong, a byte lost, a line end lost. Each costs
// that message only: every good message with a reader is decoded once, in
// order, and recorded, and the recording replays to the same decodes.
struct NoiseCase {
  const char* name;
  sim::Protocol protocol;
  bool usb;
  bool box;
  double rate;  // of messages damaged
};

class DamagedLine : public ReceiveStream, public ::testing::WithParamInterface<NoiseCase> {
 protected:

  // What the line makes of one message: most go as they are; a few damaged;
  // on a binary line a message of an ID the program does not know behind
  // every 1000, its checksum ending in FF (the next sync follows an FF).
  std::vector<Bytes> line(const Bytes& m) {
    std::vector<Bytes> out{m};
    Bytes& d = out.front();
    const bool nmea = !m.empty() && m.front() == '$';
    const bool keldor = m.size() >= 2 && m[0] == '@' && m[1] == '@';
    if (std::uniform_real_distribution<double>(0, 1)(rng_) < GetParam().rate && m.size() > 12) {
      ++damaged_;
      const auto pick = [&](std::size_t from, std::size_t to) {
        return std::uniform_int_distribution<std::size_t>(from, to - 1)(rng_);
      };
      switch (pick(0, 4)) {
        case 0:  // a byte changed
          d[pick(0, d.size())] ^= static_cast<std::uint8_t>(pick(1, 256));
          break;
        case 1:  // the checksum wrong
          if (nmea) {
            d[d.size() - 4] = d[d.size() - 4] == '0' ? '1' : '0';
          } else if (keldor) {
            d[d.size() - 3] ^= 0x5A;
          } else {
            d[d.size() - 1] ^= 0x5A;
          }
          break;
        case 2:  // a byte lost
          d.erase(d.begin() + static_cast<std::ptrdiff_t>(pick(1, d.size() - 3)));
          break;
        default:  // the line end lost (a binary message has none: a byte lost)
          if (nmea) {
            d.pop_back();
          } else if (keldor) {
            // Changed rather than lost: a timing receiver's message is the
            // last of its second, so nothing would come to fill its length.
            d[d.size() - 1] = '@';
          } else {
            d.erase(d.begin() + static_cast<std::ptrdiff_t>(pick(2, d.size())));
          }
          break;
      }
    }
    if (!nmea && !keldor && m.size() > 4 && m[2] == 0xE8 && m[3] == 0x03) {
      // ID 1999 (07CF), one data word 000A, checksum FFF6.
      out.push_back({0xFF, 0x81, 0xCF, 0x07, 0x01, 0x00, 0x00, 0x00, 0x31, 0x76, 0x0A, 0x00, 0xF6, 0xFF});
    }
    return out;
  }

  struct Expected {
    std::vector<std::string> decodes;
    std::vector<std::string> recorded;
  };

  // The good messages with a reader in what arrived, found as a receiving
  // end must find them: each checked whole, a damaged one skipped without
  // taking what follows it.
  Expected expected(const Bytes& b) const {
    if (GetParam().protocol == sim::Protocol::Nmea) return goodSentences(b);
    if (GetParam().protocol == sim::Protocol::Keldor) return goodKeldor(b);
    return goodBinary(b);
  }

  static Expected goodSentences(const Bytes& b) {
    Expected e;
    const std::string s(b.begin(), b.end());
    std::size_t at = s.find('$');
    while (at != std::string::npos) {
      const std::size_t lf = s.find('\n', at);
      if (lf == std::string::npos) break;
      // A "$" before the line end begins another sentence.
      const std::size_t start = s.rfind('$', lf);
      const std::string text = s.substr(start, lf - start);
      at = s.find('$', lf);
      const std::size_t star = text.find('*');
      if (star == std::string::npos || star + 3 > text.size()) continue;
      std::uint8_t x = 0;
      for (std::size_t i = 1; i < star; ++i) x ^= static_cast<std::uint8_t>(text[i]);
      if (text.substr(star + 1, 2) != hexOf(x)) continue;
      const std::string sentence = text.substr(0, star + 3);
      const std::string kind = kindOf(sentence);
      if (kind.empty()) continue;
      e.decodes.push_back(kind + "*" + sentence.substr(star + 1));
      e.recorded.push_back(recordedForm(sentence));
    }
    return e;
  }

  Expected goodBinary(const Bytes& b) const {
    Expected e;
    const auto word = [&](std::size_t at) { return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8); };
    const auto text = [](std::uint16_t w) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "%04X", w);
      return std::string(hex);
    };
    std::size_t i = 0;
    while (i + 10 <= b.size()) {
      if (!(b[i] == 0xFF && b[i + 1] == 0x81)) {
        ++i;
        continue;
      }
      std::uint16_t sum = 0;
      for (std::size_t k = 0; k < 4; ++k) sum = static_cast<std::uint16_t>(sum + word(i + 2 * k));
      if (static_cast<std::uint16_t>(sum + word(i + 8)) != 0) {
        i += 2;  // a bad header: hunted through from behind its sync
        continue;
      }
      const std::uint16_t id = word(i + 2), count = word(i + 4);
      const std::size_t end = i + 10 + 2 * (static_cast<std::size_t>(count) + 1);
      if (count > 252 || end > b.size()) break;
      std::uint16_t dataSum = 0;
      for (std::size_t k = 0; k < count; ++k) dataSum = static_cast<std::uint16_t>(dataSum + word(i + 10 + 2 * k));
      const bool good = static_cast<std::uint16_t>(dataSum + word(end - 2)) == 0;
      if (!good) {
        i += 10;  // its body is hunted through
        continue;
      }
      if (id == 1000 || id == 1002 || id == 1003 || id == 1012 || id == 1108) {
        std::string conventional, wire;
        for (std::size_t at = i; at < end; at += 2) {
          conventional += text(word(at));
          wire += at < i + 10 ? text(word(at)) : hexOf(b[at]) + hexOf(b[at + 1]);
        }
        e.decodes.push_back(std::to_string(id) + "*" + text(word(end - 2)));
        e.recorded.push_back(usb_ ? wire : conventional);
      }
      i = end;
    }
    return e;
  }

  static Expected goodKeldor(const Bytes& b) {
    Expected e;
    std::size_t i = 0;
    while (i + 4 <= b.size()) {
      if (!(b[i] == '@' && b[i + 1] == '@' && b[i + 2] != '@')) {
        ++i;
        continue;
      }
      const std::string letters{static_cast<char>(b[i + 2]), static_cast<char>(b[i + 3])};
      const auto row = kKeldorLengths.find(letters);
      if (row == kKeldorLengths.end()) {
        i += 3;  // no length to read by: hunted on from its second letter
        continue;
      }
      const std::size_t n = row->second;
      if (i + n > b.size()) break;
      std::uint8_t x = 0;
      for (std::size_t k = 2; k + 3 < n; ++k) x ^= b[i + k];
      if (b[i + n - 3] != x) {
        i += 4;  // its body is hunted through
        continue;
      }
      std::string upper = letters, pairs = hexOf(b[i + 2]) + hexOf(b[i + 3]) + "4040";
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      for (std::size_t k = 2; k < n; ++k) pairs += hexOf(b[i + k]);
      e.decodes.push_back(upper + "*" + hexOf(x));
      e.recorded.push_back(pairs);
      const auto lineEnd = [](std::uint8_t c) { return c == '\r' || c == '\n'; };
      // Two bytes where its line end was due that are none go to the hunt.
      i += lineEnd(b[i + n - 2]) && lineEnd(b[i + n - 1]) ? n : n - 2;
    }
    return e;
  }

  // What the recording holds of the expected messages: the lines that are
  // one of them, in order (the damaged ones it holds too are left out).
  static std::vector<std::string> recordedOf(const std::vector<std::string>& lines,
                                             const std::vector<std::string>& wanted) {
    const std::set<std::string> good(wanted.begin(), wanted.end());
    std::vector<std::string> out;
    for (const auto& l : lines) {
      if (good.count(l) != 0) out.push_back(l);
    }
    return out;
  }

  std::mt19937_64 rng_{20261214};
  int damaged_ = 0;
};

TEST_P(DamagedLine, CostsTheDamagedMessagesOnly) {
  const NoiseCase& c = GetParam();
  setUp(c.protocol, c.usb, 19200, [this](const Bytes& m) { return line(m); });
  std::vector<std::pair<std::uint32_t, std::function<void()>>> actions;
  if (c.box) {
    actions.emplace_back(5000, [this] {
      p().nav().NavInitPosLAT.setText("north");
      parts_->prompts.whileOpen([this] { loop().advance(20000); });
      parts_->prompts.answer(platform::MsgAnswer::Ok);
      p().nav().NavInitPosCmd.click();
    });
  }
  parts_->prompts.answerUnscripted([](const testsupport::ScriptedPrompts::Box&) { return platform::MsgAnswer::Ok; });
  run(c.box ? 40000 : 60000, std::move(actions));
  ASSERT_GE(damaged_, 4);
  const Expected e = expected(arrived());
  // A timing receiver sends one message a second.
  ASSERT_GT(e.decodes.size(), c.protocol == sim::Protocol::Keldor ? 30u : 100u);
  expectHeld(decoded, e.decodes, "decoded");
  const std::vector<std::string> lines = RecordedLines(gps());
  expectHeld(recordedOf(lines, e.recorded), e.recorded, "recorded");
  EXPECT_GT(p().stats.DataPktStats.BadCount, 0);

  // Every line of the recording begins where a message begins.
  for (const auto& l : lines) {
    EXPECT_TRUE(l.starts_with('$') || l.starts_with("81FF") || (c.protocol == sim::Protocol::Keldor && l.size() >= 8 &&
                                                                   l.substr(4, 4) == "4040"))
        << l;
  }
  // "@@" messages are not replayed; the others replay to what was decoded.
  if (c.protocol == sim::Protocol::Keldor) return;
  testsupport::HeadlessProgram fresh(config_);
  std::vector<std::string> replayed;
  fresh.p().hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& fields) {
    replayed.push_back(std::string(kind) + "*" + fields.back());
  };
  fresh.p().hooks.DecodeBinaryMsg = [&](std::int16_t id, skytally::link::WordArray& words) {
    const auto& sum = words[static_cast<std::size_t>(fresh.p().rx.RxWordCount) + 1];
    replayed.push_back(std::to_string(id) + "*" + skytally::link::wordText(sum.value));
  };
  fresh.playRecording(gps().string());
  EXPECT_EQ(replayed, decoded) << firstDifference(replayed, decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Links, DamagedLine,
    ::testing::Values(NoiseCase{"SerialNmea", sim::Protocol::Nmea, false, false, 0.03},
                      NoiseCase{"SerialNmeaBehindABox", sim::Protocol::Nmea, false, true, 0.03},
                      NoiseCase{"SerialBinary", sim::Protocol::Binary, false, false, 0.05},
                      NoiseCase{"SerialBinaryBehindABox", sim::Protocol::Binary, false, true, 0.05},
                      NoiseCase{"SerialKeldor", sim::Protocol::Keldor, false, false, 0.2},
                      NoiseCase{"SerialKeldorBehindABox", sim::Protocol::Keldor, false, true, 0.2},
                      NoiseCase{"UsbNmea", sim::Protocol::Nmea, true, false, 0.03},
                      NoiseCase{"UsbNmeaBehindABox", sim::Protocol::Nmea, true, true, 0.03},
                      NoiseCase{"UsbBinary", sim::Protocol::Binary, true, false, 0.05},
                      NoiseCase{"UsbBinaryBehindABox", sim::Protocol::Binary, true, true, 0.05}),
    [](const auto& info) { return std::string(info.param.name); });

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
  const std::vector<std::string> got = RecordedLines(gps());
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
