/*
 * Builds the outgoing "@@" messages and carries out the commands that arrive. keldorCommand takes
 * a payload already stripped of letters and checksum, changes the caller's KeldorSettings and
 * returns whole messages ready to send. Replies and reports get their frame from keldorMessage,
 * while Payload places fields by their byte number in the message. No state is kept here between
 * calls: the settings belong to the caller, and the reports are computed from the Fix passed in.
 */
#include "tools/sim/keldor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <string>

namespace skytally::sim {

namespace {

constexpr double kMasPerDegree = 3600000.0;

// The identity reply's text, blank-padded to its fixed size.
constexpr std::string_view kIdentityLines =
    "KELDOR TIMING RECEIVER  (SIMULATED)\r\n"
    "SOFTWARE VER 1.00  02/14/24\r\n"
    "8 CHANNEL  1PPS  TIME RAIM\r\n";
constexpr std::size_t kIdentitySize = 287;

// Payload bytes under construction, by their byte number in the message
// (the payload starts at byte 5).
class Payload {
 public:
  // Starts with zeros, so bytes that a message never sets go out as 0. A byte number outside the
  // payload makes at() throw.
  explicit Payload(std::size_t size) : b_(size, 0) {}
  void u8(std::size_t byteNo, long long v) { b_.at(byteNo - 5) = static_cast<std::uint8_t>(v & 0xFF); }
  void u16(std::size_t byteNo, long long v) {
    u8(byteNo, v >> 8);
    u8(byteNo + 1, v);
  }
  void u32(std::size_t byteNo, long long v) {
    // Goes through int32 so that negative latitudes, longitudes and heights are sent as two's
    // complement: -1 goes out as FF FF FF FF.
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    u16(byteNo, u >> 16);
    u16(byteNo + 2, u & 0xFFFF);
  }
  const Bytes& bytes() const { return b_; }

 private:
  Bytes b_;
};

std::int32_t be32(std::span<const std::uint8_t> p, std::size_t at) {
  return static_cast<std::int32_t>(std::uint32_t{p[at]} << 24 | std::uint32_t{p[at + 1]} << 16 |
                                   std::uint32_t{p[at + 2]} << 8 | p[at + 3]);
}

// A payload whose first n bytes are all 0x99 asks for the held value instead of setting it.
bool allNines(std::span<const std::uint8_t> p, std::size_t n) {
  return p.size() >= n && std::all_of(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(n),
                                      [](std::uint8_t b) { return b == 0x99; });
}

long long masOf(double degrees) { return std::llround(degrees * kMasPerDegree); }

// The tracking channels first, in channel order, then the idle ones.
std::array<Channel, 8> firstEight(const Fix& f) {
  std::array<Channel, 8> out{};
  std::size_t n = 0;
  for (const Channel& c : f.channels) {
    if (c.prn != 0 && n < out.size()) out[n++] = c;
  }
  return out;
}

// The held position: the first fix until a command sets one.
void holdFirstFix(KeldorSettings& s, const Fix& f) {
  // Runs before each command is carried out, so Ad, which sets only the latitude, finds the other
  // two coordinates already filled.
  if (s.positionSet) return;
  s.latitudeMas = static_cast<std::int32_t>(masOf(f.latitudeDeg));
  s.longitudeMas = static_cast<std::int32_t>(masOf(f.longitudeDeg));
  s.heightCm = static_cast<std::int32_t>(std::llround(f.altitudeM * 100.0));
  s.positionSet = true;
}

Bytes reply(std::string_view letters, std::initializer_list<std::uint8_t> payload) {
  const Bytes p(payload);
  return keldorMessage(letters, p);
}

Bytes reply32(std::string_view letters, std::int32_t v, std::size_t size = 4) {
  Payload p(size);
  p.u32(5, v);
  return keldorMessage(letters, p.bytes());
}

}  // namespace

// The XOR covers letters and payload but not the "@@". For "Cf" with no payload it is 43 ^ 66 = 25
// in hex, and the message is 40 40 43 66 25 0D 0A.
Bytes keldorMessage(std::string_view letters, std::span<const std::uint8_t> payload) {
  Bytes out{'@', '@'};
  std::uint8_t x = 0;
  for (char c : letters) {
    out.push_back(static_cast<std::uint8_t>(c));
    x ^= static_cast<std::uint8_t>(c);
  }
  for (std::uint8_t b : payload) {
    out.push_back(b);
    x ^= b;
  }
  out.insert(out.end(), {x, '\r', '\n'});
  return out;
}

// The length counts the whole message, 7 bytes more than the payload: Ad with 11 carries 4 bytes,
// En with 22 carries 15. The framer relies on it to find the end of a command. An ID added here
// needs a branch in keldorCommand as well, or it is reported as not known.
std::optional<std::size_t> keldorCommandLength(char first, char second) {
  struct Row {
    char a, b;
    std::size_t length;
  };
  constexpr std::array<Row, 13> kCommands = {{{'C', 'f', 7},
                                              {'C', 'j', 7},
                                              {'F', 'a', 7},
                                              {'A', 't', 8},
                                              {'A', 'w', 8},
                                              {'A', 'g', 8},
                                              {'B', 'o', 8},
                                              {'E', 'a', 8},
                                              {'W', 'b', 8},
                                              {'A', 'd', 11},
                                              {'A', 'e', 11},
                                              {'A', 'f', 12},
                                              {'E', 'n', 22}}};
  for (const Row& r : kCommands) {
    if (r.a == first && r.b == second) return r.length;
  }
  return std::nullopt;
}

std::string keldorIdentity() {
  std::string text(kIdentityLines);
  text.resize(kIdentitySize, ' ');
  return text;
}

Bytes keldorEa(const Fix& f) {
  using namespace std::chrono;
  // The payload runs from byte 5 to byte 73. Bytes 12 to 15, 28 to 31 and 36 to 38 are not set and
  // stay 0.
  Payload p(69);
  const auto day = floor<days>(f.time);
  const year_month_day ymd{day};
  const hh_mm_ss hms{floor<seconds>(f.time - day)};
  p.u8(5, static_cast<unsigned>(ymd.month()));
  p.u8(6, static_cast<unsigned>(ymd.day()));
  p.u16(7, static_cast<int>(ymd.year()));
  p.u8(9, hms.hours().count());
  p.u8(10, hms.minutes().count());
  p.u8(11, hms.seconds().count());
  p.u32(16, masOf(f.latitudeDeg));
  p.u32(20, masOf(f.longitudeDeg));
  p.u32(24, std::llround(f.altitudeM * 100.0));
  p.u16(32, std::clamp<long long>(std::llround(f.speedMps * 100.0), 0, 0xFFFF));
  // The remainder is taken after rounding: 359.97 degrees becomes 3600 and must go out as 0.
  p.u16(34, std::llround(f.courseDeg * 10.0) % 3600);
  p.u8(39, f.visible());
  p.u8(40, f.used());
  const auto channels = firstEight(f);
  for (std::size_t c = 1; c <= channels.size(); ++c) {
    const Channel& ch = channels[c - 1];
    // Four bytes per channel: channel 1 starts at byte 41 and channel 8 at byte 69, which ends
    // just before the status in byte 73.
    const std::size_t at = 37 + 4 * c;
    const bool used = (ch.status & kUsedInNav) != 0;
    const bool tracked = (ch.status & kInTrack) != 0;
    p.u8(at, ch.prn);
    // Tracking mode: 8 available for position, 5 message sync, 7 ephemeris, 1 acquiring.
    p.u8(at + 1, ch.prn == 0 ? 0 : used ? 8 : tracked ? 5 : (ch.status & kEphemeris) != 0 ? 7 : 1);
    p.u8(at + 2, ch.prn == 0 ? 0 : ch.cno);
    // Status bits: 7 used for the position, 1 used for the time.
    p.u8(at + 3, used ? 0x82 : tracked ? 0x02 : 0x00);
  }
  const int used = f.used();
  std::uint8_t status = 0;
  if (f.visible() < 3) status |= 0x02;
  // Exactly one of these three bits is set, whatever the line above did: 5 visible and 3 used give
  // 0x10.
  status |= used >= 4 ? 0x20 : used == 3 ? 0x10 : 0x08;
  p.u8(73, status);
  return keldorMessage("Ea", p.bytes());
}

Bytes keldorEn(const KeldorSettings& s, const Fix& f) {
  Payload p(62);
  const int used = f.used();
  p.u8(5, s.enRate);
  p.u8(6, s.raim);
  p.u16(7, s.alarmLimit);
  p.u8(9, s.ppsMode);
  p.u8(20, s.ppsMode != 0 && used >= 1 ? 1 : 0);
  p.u8(21, s.timeMode == 1 ? 1 : 0);
  // Byte 22 also needs raim switched on, while byte 23 goes by the count alone: with raim 1 and
  // five satellites in use they are 0 and 1.
  p.u8(22, s.raim == 1 && used >= 5 ? 0 : 2);
  p.u8(23, used >= 6 ? 0 : used == 5 ? 1 : 2);
  // Integer division: 8 satellites give 20 + 12 = 32, and 3 give 53.
  p.u16(24, used > 0 ? 20 + 100 / used : 999);
  p.u8(26, used > 0 ? 5 : 255);
  const auto channels = firstEight(f);
  const auto second = std::chrono::floor<std::chrono::seconds>(f.time).time_since_epoch().count();
  for (std::size_t k = 0; k < channels.size(); ++k) {
    p.u8(27 + 5 * k, channels[k].prn);
    // A few tens of nanoseconds either side of the second, per satellite.
    const long long ns = channels[k].prn == 0 ? 0 : (channels[k].prn * 37 + second * 11) % 60;
    p.u32(28 + 5 * k, ns);
  }
  return keldorMessage("En", p.bytes());
}

Bytes keldorUnknown() { return reply("Hn", {0x01, 0x02, 0x03}); }

KeldorAnswer keldorCommand(KeldorSettings& s, char first, char second, std::span<const std::uint8_t> payload,
                           const Fix& f) {
  holdFirstFix(s, f);
  KeldorAnswer a;
  const auto cmd = std::string{first, second};
  const std::uint8_t b0 = payload.empty() ? 0 : payload[0];
  if (cmd == "Cf") {
    // The held position survives the return to defaults. positionSet must be true again, or the
    // next command would overwrite the position with its own fix.
    const KeldorSettings held = s;
    s = KeldorSettings{};
    s.latitudeMas = held.latitudeMas;
    s.longitudeMas = held.longitudeMas;
    s.heightCm = held.heightCm;
    s.positionSet = true;
    a.replies.push_back(reply("Cf", {}));
  } else if (cmd == "Cj") {
    const std::string text = keldorIdentity();
    a.replies.push_back(keldorMessage("Cj", Bytes(text.begin(), text.end())));
  } else if (cmd == "Fa") {
    a.replies.push_back(reply("Fa", {0x00, 0x00}));
  } else if (cmd == "Wb") {
    a.replies.push_back(reply("Wb", {b0}));
    a.toBinary = true;
  } else if (cmd == "Bo") {
    a.replies.push_back(reply("Bo", {static_cast<std::uint8_t>(kLeapSeconds)}));
  } else if (cmd == "Ea") {
    s.eaRate = b0;
  } else if (cmd == "At") {
    // A value above 2 leaves the mode as it is, so such a command works as a query; the reply
    // carries the mode now in force.
    if (b0 <= 2) s.holdMode = b0;
    a.replies.push_back(reply("At", {s.holdMode}));
  } else if (cmd == "Aw") {
    if (b0 <= 1) s.timeMode = b0;
    a.replies.push_back(reply("Aw", {s.timeMode}));
  } else if (cmd == "Ag") {
    if (b0 != 0xFF) s.maskAngle = b0;
    a.replies.push_back(reply("Ag", {s.maskAngle}));
  } else if (cmd == "Ad" || cmd == "Ae") {
    std::int32_t& held = cmd == "Ad" ? s.latitudeMas : s.longitudeMas;
    if (!allNines(payload, 4) && payload.size() >= 4) held = be32(payload, 0);
    a.replies.push_back(reply32(cmd, held));
  } else if (cmd == "Af") {
    if (!allNines(payload, 5) && payload.size() >= 4) s.heightCm = be32(payload, 0);
    a.replies.push_back(reply32("Af", s.heightCm, 8));
  } else if (cmd == "En") {
    // all_of is true for an empty payload, so that counts as a poll as well. When setting, only
    // the first five bytes are used.
    const bool poll = std::all_of(payload.begin(), payload.end(), [](std::uint8_t b) { return b == 0xFF; });
    if (!poll && payload.size() >= 5) {
      s.enRate = payload[0];
      s.raim = payload[1];
      s.alarmLimit = static_cast<std::uint16_t>(payload[2] << 8 | payload[3]);
      s.ppsMode = payload[4];
    }
    a.replies.push_back(keldorEn(s, f));
  } else {
    a.known = false;
  }
  return a;
}

}  // namespace skytally::sim
