// A line that sends, for half a minute and at its own pace, bytes that begin
// no message (filler, a stuck line, a device that repeats the start of a
// sentence): each receive pass of the polling timer still ends in its time,
// so that what the passes recorded is on the disk while the flood goes on,
// and the messages after the flood are read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "state/program.h"
#include "tests/support/recorded_lines.h"
#include "tests/ui/ui_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes repeated(const Bytes& unit, std::size_t total) {
  Bytes out;
  out.reserve(total);
  while (out.size() < total) out.push_back(unit[out.size() % unit.size()]);
  return out;
}

enum class Protocol { Nmea, Binary, Keldor };

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
const std::string kRmc = "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
const std::string kGsv31 = "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n";
// Message 1000 with two data words, and the "@@" Cf reply.
const Bytes kMsg1000{0xFF, 0x81, 0xE8, 0x03, 0x02, 0x00, 0x00, 0x00, 0x17, 0x7A, 0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x41};
const Bytes kCf{0x40, 0x40, 0x43, 0x66, 0x25, 0x0D, 0x0A};

struct FloodCase {
  const char* name;
  Protocol protocol;
  Bytes good;                         // sent before the flood and again after it
  std::vector<std::string> decodes;   // what the good messages decode as
  std::vector<std::string> recorded;  // and the lines they are recorded as
  Bytes floodUnit;                    // the flood: this, again and again
};

const FloodCase kCases[] = {
    {"FF", Protocol::Binary, kMsg1000, {"1000"}, {"81FF03E8000200007A171234ABCD41FF"}, {0xFF}},
    {"At", Protocol::Keldor, kCf, {"CF"}, {"436640404366250D0A"}, {0x40}},
    {"Dollar", Protocol::Nmea, bytesOf(kGga + kRmc), {"GGA", "RMC"},
     {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47",
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,*6A"},
     {'$'}},
    {"GgaWithoutLineEnds", Protocol::Nmea, bytesOf(kGga + kRmc), {"GGA", "RMC"},
     {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47",
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,*6A"},
     bytesOf("$GPGGA,1111111111")},
    // Each first member of a group holds the next one back, for ever.
    {"GsvFirstMembersWithBlankLines", Protocol::Nmea, bytesOf(kGga + kRmc), {"GGA", "RMC"},
     {"$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,,*47",
      "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W,*6A"},
     bytesOf(kGsv31 + "\r\n\r\n")},
};

void PrintTo(const FloodCase& c, std::ostream* os) { *os << c.name; }

// At 19200 baud: the program polls every 350 ms, a pass may run as long, and
// the line brings 1.92 bytes a millisecond.
constexpr std::uint32_t kBudgetMs = 350;
constexpr std::uint64_t kFloodMs = 30000;
// The longest message of these streams at the line's pace (a group's first
// member read with its blank lines), and what the timer's tick adds.
constexpr std::uint64_t kOneMessageMs = 60;

class Flood : public uitest::UiTest, public ::testing::WithParamInterface<FloodCase> {
 protected:
  Flood() : UiTest(skytally::Config{.keldorOption = GetParam().protocol == Protocol::Keldor}) {}

  std::filesystem::path gps() const { return dir() / "flood.gps"; }

  // Bytes arriving from `at` on, a few at a time at the line's pace.
  static constexpr std::size_t kPiece = 19;  // 10 ms of the line
  void arriveAtLinePace(std::uint64_t at, const Bytes& bytes) {
    for (std::size_t i = 0; i < bytes.size(); i += kPiece) {
      const auto end = std::min(bytes.size(), i + kPiece);
      port().arriveAt(at + i / kPiece * 10, Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(i),
                                                  bytes.begin() + static_cast<std::ptrdiff_t>(end)));
    }
  }
};

TEST_P(Flood, EveryPassEndsInItsTimeAndWhatCameBeforeIsOnTheDisk) {
  const FloodCase& c = GetParam();
  writeIni(std::string("[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=") +
           (c.protocol == Protocol::Nmea ? "NMEA" : "BINARY") + "\r\n[SERIAL]\r\nMODE=RS232\r\n");
  start();
  std::vector<std::string> decoded;
  p.hooks.DecodeNMEAMsg = [&decoded](std::string_view kind, skytally::decode::NmeaFields&) {
    decoded.emplace_back(kind);
  };
  p.hooks.DecodeBinaryMsg = [&decoded](std::int16_t id, skytally::link::WordArray&) {
    decoded.push_back(std::to_string(id));
  };
  p.hooks.DecodeKeldorMsg = [&decoded](std::string_view id, skytally::link::KeldorByteArray&) {
    decoded.emplace_back(id);
  };
  prompts().answerFile(gps().string());
  p.nav().MnuOptionsType[1].click();
  ASSERT_EQ(p.rec.RecordActive(), 1);
  p.nav().MnuFileTypeRun[0].click();
  // The receiver talks "@@" unless the build has no Keldor receiver.
  p.rx.KeldorSwitchedToBinary = c.protocol == Protocol::Keldor ? 0 : 1;

  const std::uint64_t t0 = loop().elapsed() + 500;
  const std::uint64_t floodFrom = t0 + 200;
  const std::uint64_t floodTo = floodFrom + kFloodMs;
  arriveAtLinePace(t0, c.good);
  arriveAtLinePace(floodFrom, repeated(c.floodUnit, kFloodMs / 10 * kPiece));
  arriveAtLinePace(floodTo + 20, c.good);
  const std::uint64_t end = floodTo + 3000;

  // Each tick of the polling timer: its pass and the work after it.
  std::uint64_t longestTick = 0;
  int ticks = 0;
  auto tick = p.nav().Timer1.onTimer;
  p.nav().Timer1.onTimer = [&, tick] {
    const std::uint64_t from = loop().elapsed();
    tick();
    longestTick = std::max(longestTick, loop().elapsed() - from);
    ++ticks;
  };
  std::vector<std::string> midFlood;
  std::vector<std::string> decodedMidFlood;
  loop().callAt(floodFrom + kFloodMs / 2, [&] {
    midFlood = testsupport::RecordedLines(gps());
    decodedMidFlood = decoded;
  });
  loop().advance(static_cast<std::uint32_t>(end - loop().elapsed()));

  EXPECT_GT(ticks, 80);
  EXPECT_LE(longestTick, kBudgetMs + kOneMessageMs);
  // Halfway through the flood the messages before it are decoded and on the disk.
  ASSERT_GE(midFlood.size(), c.recorded.size());
  EXPECT_EQ(std::vector<std::string>(midFlood.begin(), midFlood.begin() + static_cast<std::ptrdiff_t>(c.recorded.size())),
            c.recorded);
  ASSERT_GE(decodedMidFlood.size(), c.decodes.size());
  EXPECT_EQ(std::vector<std::string>(decodedMidFlood.begin(),
                                     decodedMidFlood.begin() + static_cast<std::ptrdiff_t>(c.decodes.size())),
            c.decodes);
  // And those after it are decoded too, last.
  ASSERT_GE(decoded.size(), 2 * c.decodes.size());
  EXPECT_EQ(std::vector<std::string>(decoded.end() - static_cast<std::ptrdiff_t>(c.decodes.size()), decoded.end()),
            c.decodes);
  EXPECT_EQ(port().lostBytes(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lines, Flood, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
