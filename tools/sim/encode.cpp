/*
 * Turns a simulated fix into what a receiver would send, as NMEA sentences or as binary messages
 * made of 16-bit words. nmeaEpoch and binaryEpoch give the whole set for one moment, queryReply a
 * single message by its ID. Binary builders fill a Data by word number and let its message() wrap
 * the words; wireBytes and textBytes then make the bytes for the line. Nothing is kept between
 * calls, so the same arguments give the same output.
 */
#include "tools/sim/encode.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "link/binary_frame.h"
#include "link/nmea_checksum.h"

namespace skytally::sim {

namespace {

using std::numbers::pi;
constexpr double kDeg = pi / 180.0;
// 3600 seconds an hour over 1852 metres a nautical mile: 10 m/s is 19.44 knots.
constexpr double kKnotsPerMps = 3600.0 / 1852.0;

// Data words 1..count of a message under construction (index 0 unused, as
// the message layouts count from 1).
class Data {
 public:
  // One element more than count, so that word number count is a valid index. Words that are never
  // set go out as 0.
  explicit Data(std::size_t count) : w_(count + 1, 0) {}
  // Keeps the low 16 bits, so -1 becomes FFFF. A word number past the count throws from at()
  // instead of writing outside the message.
  void set(std::size_t k, long long v) { w_.at(k) = static_cast<std::uint16_t>(v & 0xFFFF); }
  // A 32-bit field, low word at k.
  void setLong(std::size_t k, long long v) {
    // Through the signed type first, so negative values split as two's complement: -2 gives FFFE
    // at k and FFFF at k + 1.
    const auto u = static_cast<std::uint32_t>(static_cast<std::int32_t>(v));
    set(k, u & 0xFFFF);
    set(k + 1, u >> 16);
  }
  // A character in the low or high byte of word k.
  void setChar(std::size_t k, bool high, char c) {
    // Through unsigned char, since a negative char would be sign-extended and spill into the other
    // byte.
    const auto b = static_cast<std::uint16_t>(static_cast<unsigned char>(c));
    // The other byte of the word is kept, so the two characters of a word can be set in either
    // order.
    w_.at(k) = high ? static_cast<std::uint16_t>((w_.at(k) & 0x00FF) | (b << 8))
                    : static_cast<std::uint16_t>((w_.at(k) & 0xFF00) | b);
  }
  Words message(std::uint16_t id) const {
    return link::buildBinaryMsg(id, 0, std::span(w_).subspan(1));
  }

 private:
  Words w_;
};

// Output messages carry no flags.
long long scaled(double v, double unitSize) { return std::llround(v / unitSize); }

struct CivilTime {
  int year;
  unsigned month, day, hour, minute, second;
};

// Splits a time into calendar fields. Fractions of a second are cut, not rounded, which fits the
// fixed .00 in the sentences.
CivilTime civil(UtcTime t) {
  using namespace std::chrono;
  const auto day = floor<days>(t);
  const year_month_day ymd{day};
  const hh_mm_ss hms{floor<seconds>(t - day)};
  return {static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
          static_cast<unsigned>(hms.hours().count()), static_cast<unsigned>(hms.minutes().count()),
          static_cast<unsigned>(hms.seconds().count())};
}

std::string format(const char* fmt, auto... args) {
  // Room for 127 characters; anything longer is cut, so sentences with a field per channel are
  // joined from short pieces.
  char buf[128];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

// ddmm.mmmm,N or dddmm.mmmm,W
std::string nmeaAngle(double deg, bool longitude) {
  const char hemi = longitude ? (deg < 0 ? 'W' : 'E') : (deg < 0 ? 'S' : 'N');
  const double a = std::abs(deg);
  auto whole = static_cast<int>(a);
  // Rounds to the four printed decimals before the test for 60. 47.9999999 degrees has 59.999994
  // minutes, which round to 60.0000 and carry to 4800.0000; without the carry the text would read
  // 4760.0000.
  double minutes = std::round((a - whole) * 60.0 * 10000.0) / 10000.0;
  if (minutes >= 60.0) {
    minutes -= 60.0;
    ++whole;
  }
  return format(longitude ? "%03d%07.4f,%c" : "%02d%07.4f,%c", whole, minutes, hemi);
}

std::string prnField(std::uint16_t prn) { return format("%02u", static_cast<unsigned>(prn)); }

}  // namespace

std::string nmeaSentence(std::string_view body) {
  // The checksum covers the body alone, without the $ and the *.
  return "$" + std::string(body) + "*" + link::NmeaChecksumText(link::NmeaXor(body)) + "\r\n";
}

std::vector<std::string> nmeaEpoch(const Fix& f, bool withVtg) {
  const CivilTime c = civil(f.time);
  const std::string time = format("%02u%02u%02u.00", c.hour, c.minute, c.second);
  const std::string lat = nmeaAngle(f.latitudeDeg, false), lon = nmeaAngle(f.longitudeDeg, true);
  std::vector<std::string> out;

  out.push_back(nmeaSentence(format("GPGGA,%s,%s,%s,1,%02d,%.1f,%.1f,M,-32.5,M,,", time.c_str(), lat.c_str(),
                                    lon.c_str(), f.used(), f.dops.hdop, f.altitudeM)));

  std::string gsa = "GPGSA,A,3";
  int listed = 0;
  for (const Channel& ch : f.channels) {
    if (ch.status & kUsedInNav) {
      gsa += "," + prnField(ch.prn);
      ++listed;
    }
  }
  // Empty fields fill the list up to kChannels, so the three DOP values keep their position
  // however many satellites are used.
  for (; listed < kChannels; ++listed) gsa += ",";
  gsa += format(",%.1f,%.1f,%.1f", f.dops.pdop, f.dops.hdop, f.dops.vdop);
  out.push_back(nmeaSentence(gsa));

  std::vector<const Channel*> inView;
  for (const Channel& ch : f.channels)
    if (ch.prn != 0) inView.push_back(&ch);
  // Four satellites a sentence, rounded up: 9 in view give (9 + 3) / 4 = 3 sentences, the last
  // with one satellite and three empty groups. With none in view no GSV is sent.
  const std::size_t total = (inView.size() + 3) / 4;
  for (std::size_t s = 0; s < total; ++s) {
    std::string gsv = format("GPGSV,%zu,%zu,%02zu", total, s + 1, inView.size());
    for (std::size_t k = 4 * s; k < 4 * s + 4; ++k) {
      if (k < inView.size()) {
        const Channel& ch = *inView[k];
        // The remainder comes after the rounding: 359.6 rounds to 360 and must print as 000.
        gsv += format(",%s,%02ld,%03ld,%02d", prnField(ch.prn).c_str(), std::lround(ch.elevationDeg),
                      std::lround(ch.azimuthDeg) % 360, ch.cno);
      } else {
        gsv += ",,,,";  // the reader counts four fields per satellite
      }
    }
    out.push_back(nmeaSentence(gsv));
  }

  const double knots = f.speedMps * kKnotsPerMps;
  out.push_back(nmeaSentence(format("GPRMC,%s,A,%s,%s,%.2f,%.1f,%02u%02u%02d,12.2,E", time.c_str(), lat.c_str(),
                                    lon.c_str(), knots, f.courseDeg, c.day, c.month, c.year % 100)));

  std::string zch = "PKZVZCH";
  // Idle channels are listed too, as PRN 00, because the position in the sentence tells the
  // channel.
  for (const Channel& ch : f.channels) zch += "," + prnField(ch.prn) + format(",%X", static_cast<unsigned>(ch.status));
  out.push_back(nmeaSentence(zch));

  if (withVtg) {
    // The magnetic course takes off the same 12.2 degrees east that RMC states. Adding 360 before
    // fmod keeps it from going negative: 5.0 true gives 352.8.
    out.push_back(nmeaSentence(format("GPVTG,%.1f,T,%.1f,M,%.2f,N,%.2f,K", f.courseDeg,
                                      std::fmod(f.courseDeg - 12.2 + 360.0, 360.0), knots, f.speedMps * 3.6)));
  }
  return out;
}

Words msg1000(const Fix& f, const UnitState& unit) {
  // A setLong takes its word and the next, so 10 also fills 11. The second of the week needs that,
  // as it runs past 65535.
  Data d(54);
  const CivilTime c = civil(f.time);
  d.set(5, unit.navigating ? 0 : 1);  // bit 0 clear: navigating, not acquiring
  d.set(6, unit.navigating ? 16 : 0);  // three-dimensional fix ("G")
  d.set(7, f.used());
  d.set(9, f.gpsWeek);
  d.setLong(10, f.gpsSecondOfWeek);
  d.set(14, c.day);
  d.set(15, c.month);
  d.set(16, c.year);
  d.set(17, c.hour);
  d.set(18, c.minute);
  d.set(19, c.second);
  // Angles go out in radians: 45 degrees is 0.785398163, sent as 78539816. The largest longitude,
  // 314159265, still fits 32 signed bits.
  d.setLong(22, scaled(f.latitudeDeg * kDeg, 1e-8));
  d.setLong(24, scaled(f.longitudeDeg * kDeg, 1e-8));
  d.setLong(26, scaled(f.altitudeM, 1e-2));
  d.setLong(29, scaled(f.speedMps, 1e-2));
  d.set(31, scaled(f.courseDeg * kDeg, 1e-3));
  d.setLong(35, scaled(f.ehpeM, 1e-2));
  d.setLong(37, scaled(f.evpeM, 1e-2));
  d.setLong(39, scaled(f.eteM, 1e-2));
  d.setLong(42, scaled(f.clockBiasM, 1e-2));
  d.setLong(46, scaled(f.clockDriftMps, 1e-2));
  return d.message(1000);
}

Words msg1002(const Fix& f) {
  Data d(45);
  for (std::size_t i = 1; i <= kChannels; ++i) {
    const Channel& ch = f.channels[i - 1];
    // Three words a channel from word 10 on; channel 12 ends at word 45, the last one there is, so
    // a larger kChannels would throw.
    d.set(3 * i + 7, ch.status);
    d.set(3 * i + 8, ch.prn);
    d.set(3 * i + 9, ch.prn != 0 ? ch.cno : 0);
  }
  return d.message(1002);
}

Words msg1003(const Fix& f) {
  // visible() must agree with the PRN test in the loop, since it sizes the message: with two
  // satellites there are 15 words, and a third would throw.
  const auto n = static_cast<std::size_t>(f.visible());
  Data d(9 + 3 * n);
  d.set(4, scaled(f.dops.gdop, 1e-2));
  d.set(9, static_cast<long long>(n));
  std::size_t i = 0;
  for (const Channel& ch : f.channels) {
    if (ch.prn == 0) continue;
    // Counts listed satellites, not channels, so idle channels leave no gap.
    ++i;
    d.set(3 * i + 7, ch.prn);
    // Needs all 16 bits unsigned: 270 degrees is 47124, above the signed range.
    d.set(3 * i + 8, scaled(ch.azimuthDeg * kDeg, 1e-4));
    d.set(3 * i + 9, scaled(ch.elevationDeg * kDeg, 1e-4));
  }
  return d.message(1003);
}

Words msg1012(const Fix&) {
  Data d(21);
  d.set(7, scaled(kMaskAngleDeg * kDeg, 1e-3));
  return d.message(1012);
}

Words msg1108(const Fix& f) {
  Data d(20);
  d.set(11, kLeapSeconds);
  d.setLong(12, f.utcOffsetNs);
  return d.message(1108);
}

std::vector<Words> binaryEpoch(const Fix& f, const UnitState& unit) {
  return {msg1000(f, unit), msg1002(f), msg1003(f), msg1012(f), msg1108(f)};
}

Fix withEveryChannelTracking(const Fix& f) {
  // Works on a copy. Idle channels get PRNs 33, 34 and so on in channel order; channels that have
  // a PRN stay as they are.
  Fix all = f;
  std::uint16_t spare = 33;  // PRNs past the constellation's, one per idle channel
  for (Channel& ch : all.channels) {
    if (ch.prn != 0) continue;
    ch.prn = spare++;
    ch.cno = 40;
    ch.elevationDeg = 45;
    ch.status = kInTrack;
  }
  return all;
}

std::optional<Words> queryReply(std::uint16_t id, const Fix& f, const UnitState& unit) {
  const Identity& id0 = kIdentity;
  switch (id) {
    case 1000:
      return msg1000(f, unit);
    case 1002:
      return msg1002(f);
    case 1011: {
      Data d(58);
      // The version's five characters and the date's, where the decoder
      // takes them from.
      const std::string_view v = id0.version, dt = id0.date;
      // Characters are indexed without a check, so the version needs at least five and the date
      // eight. The date's characters 2 and 5 are not sent.
      d.setChar(16, false, v[0]);
      d.setChar(15, false, v[1]);
      d.setChar(15, true, v[2]);
      d.setChar(14, false, v[3]);
      d.setChar(14, true, v[4]);
      d.setChar(27, false, dt[0]);
      d.setChar(27, true, dt[1]);
      d.setChar(25, true, dt[3]);
      d.setChar(26, false, dt[4]);
      d.setChar(24, false, dt[6]);
      d.setChar(24, true, dt[7]);
      d.set(44, id0.oemSubVersion);
      d.set(45, id0.oemMonth);
      d.set(46, id0.oemDay);
      d.set(47, id0.oemYear);
      return d.message(1011);
    }
    case 1100: {
      Data d(19);  // words 4 to 8: every self-test passed (0000)
      if (unit.bitFault) d.set(5, 0x0001);  // the RAM test
      d.set(14, id0.softwareVersion);
      return d.message(1100);
    }
    case 1136: {
      Data d(17);
      d.set(12, 0x0100);  // frequency status good
      return d.message(1136);
    }
    case 1138: {
      Data d(24);
      d.set(4, 1);  // data valid
      d.set(5, id0.serialNumber & 0xFFFF);
      d.set(6, id0.serialNumber >> 16);
      // Two characters a word, the first in the low byte: k = 0 and 1 fill word 7, k = 6 and 7
      // word 10.
      for (std::size_t k = 0; k < 8; ++k) d.setChar(7 + k / 2, k % 2 == 1, id0.mfgDate[k]);
      return d.message(1138);
    }
    default:
      // Other IDs have no reply, even 1003, 1012 and 1108, which binaryEpoch does send.
      return std::nullopt;
  }
}

Bytes wireBytes(std::span<const std::uint16_t> words) {
  Bytes out;
  out.reserve(words.size() * 2);
  for (std::uint16_t w : words) {
    // Low byte first, so the word 81FF goes out as FF 81, the order in which the packet decoder
    // looks for it.
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return out;
}

Bytes textBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

}  // namespace skytally::sim
