#include "decode/nmea_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <ctime>
#include <optional>
#include <string>

#include "decode/field_text.h"
#include "decode/latlon.h"
#include "decode/lists.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/channel_fm.h"
#include "windows/navigation_fm.h"
#include "windows/prodtest_options.h"
#include "windows/prodtest_window.h"

namespace skytally::decode {

namespace {

constexpr char kTab = '\t';

// The mask of the channel PRNs, taken apart once (the satellite columns' are shared).
constexpr numtext::Mask kUpTo2("#0");

// Field k of a sentence; a field the array does not hold reads empty.
std::string_view field(const NmeaFields& f, std::size_t k) {
  return k < f.size() ? std::string_view(f[k]) : std::string_view{};
}

// Characters start..start+len-1 (1-based), clipped to the text.
std::string_view mid(std::string_view s, std::size_t start, std::size_t len) {
  return start - 1 < s.size() ? s.substr(start - 1, len) : std::string_view{};
}

std::string_view right(std::string_view s, std::size_t len) {
  return s.size() > len ? s.substr(s.size() - len) : s;
}

void erase(NmeaFields& f) {
  for (auto& s : f) s.clear();
}

// A field converted to a 16-bit integer (halves to even); nothing for a text
// that is not a number or lies outside the range, so the target keeps its text.
std::optional<std::int64_t> integerValue(std::string_view text) {
  const auto v = NumericValue(text);
  if (!v) return std::nullopt;
  const std::int64_t n = numtext::roundHalfEven(*v);
  if (n < -32768 || n > 32767) return std::nullopt;
  return n;
}

// One part of a time field: its number, at least two digits ('7' -> '07').
std::string timePart(std::string_view text) {
  return numtext::format(std::trunc(numtext::leadingNumber(text)), "00");
}

bool testRunning(const Program& p) { return p.test.TestRunning == 1; }

// Position, fix and course checks: the item replaces the failure list.
void failReplacing(Program& p, std::string_view item, forms::Label& label) {
  p.test.TestFailList = std::string(item);
  p.test.TestFailed = 1;
  label.setBackColor(forms::color::kRed);
}

// Satellite, self-test and identity checks: the item (with its own leading
// blank where it has one) goes at the end of the list.
void failAppending(Program& p, std::string_view item) {
  p.test.TestFailList += item;
  p.test.TestFailed = 1;
}

std::chrono::sys_days localToday(std::chrono::system_clock::time_point now) {
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return std::chrono::floor<std::chrono::days>(now);
  return std::chrono::sys_days(std::chrono::year(tm.tm_year + 1900) / (tm.tm_mon + 1) / tm.tm_mday);
}

// Calendar days from the PC's date to the date the Test window shows
// (negative when the shown date is earlier); nothing when it is no date.
std::optional<long> daysFromToday(Program& p, std::string_view shown) {
  const auto date = ReadShownDate(shown);
  if (!date) return std::nullopt;
  return (std::chrono::sys_days(*date) - localToday(p.loop.now())).count();
}

// ---- GGA: time, position, satellites used, altitude ----------------------

void decodeGGA(Program& p, NmeaFields& f) {
  auto& t = p.tables;
  const std::string_view time = field(f, 2);
  const std::string hh = timePart(mid(time, 1, 2));
  const std::string mm = timePart(mid(time, 3, 2));
  const std::string ss = timePart(mid(time, 5, 2));
  if (hh != "00" || mm != "00" || ss != "00") {
    t.NavText[7] = hh + ":" + mm + ":" + ss;
    p.nav().NavTimeOfDay.setCaption("UTC Time:  " + t.NavText[7]);
    if (testRunning(p)) p.testForm().TstTime.setCaption(t.NavText[7]);
  }

  if (auto lat = FormatNmeaLatLon(field(f, 3), field(f, 4), false, p.ui.LatLonFormat)) t.NavText[1] = lat->text;
  if (t.NavText[1] != kNoNmeaPosition) p.nav().NavLat.setCaption("Latitude: " + t.NavText[1] + std::string(field(f, 4)));
  if (auto lon = FormatNmeaLatLon(field(f, 5), field(f, 6), true, p.ui.LatLonFormat)) t.NavText[2] = lon->text;
  if (t.NavText[2] != kNoNmeaPosition) {
    p.nav().NavLon.setCaption("Longitude: " + t.NavText[2] + std::string(field(f, 6)));
  }

  if (auto used = integerValue(field(f, 8))) t.NavText[11] = std::to_string(*used);
  p.nav().NavTotSatUsed.setCaption("Total Satellites Used in Solution: " + t.NavText[11]);

  t.NavText[3] = Trimmed(field(f, 10));
  if (t.NavText[3].empty()) return;
  p.nav().NavAlt.setCaption("Altitude: " + t.NavText[3] + " meters");

  if (!testRunning(p)) return;
  p.testForm().TstPosHgt.setCaption(t.NavText[3]);
  if (p.test.TestStep != 6) return;
  p.test.TestReport[12] = t.NavText[3];
  const double h = numtext::leadingNumber(t.NavText[3]);
  const bool dunmore = p.testOptions().OpTestLocation[0].value();
  const bool pass = dunmore ? (h >= 1043 && h <= 1366) : (h >= -166 && h <= 166);
  if (!pass) failReplacing(p, "ALT", p.testForm().TstPosHgt);
}

// ---- GSA: satellites used, fix mode and dilutions -----------------------

std::string masked(std::string_view text, const numtext::Mask& mask) {
  return numtext::formatNumericText(TrimmedView(text), mask);
}

void decodeGSA(Program& p, NmeaFields& f) {
  // The PRNs written as the satellites-in-view sentences write them ("04" is 4).
  for (std::size_t i = 1; i <= 12; ++i) p.tables.SatPRN[i] = masked(field(f, i + 3), kUpTo3);
  if (!testRunning(p)) return;
  std::string mode(field(f, 3));
  if (mode == "3") {
    mode = "3-D";
    p.test.TestGotGsa3D = 1;
  } else if (mode == "2") {
    mode = "2-D";
  } else if (mode == "1") {
    mode = "No Fix";
  }
  auto& test = p.testForm();
  test.TstNavMode.setCaption(mode);
  test.TstE3DPE.setCaption(std::string(field(f, 16)));
  test.TstEHPE.setCaption(std::string(field(f, 17)));
  test.TstEVPE.setCaption(std::string(field(f, 18)));
}

// ---- RMC: test position, speed, course, date ----------------------------

// The RMC position while a test runs: always degrees, minutes and seconds.
void rmcPosition(Program& p, NmeaFields& f, bool isLongitude) {
  auto& t = p.tables;
  const std::size_t at = isLongitude ? 6 : 4;
  std::string& text = t.NavText[isLongitude ? 2 : 1];
  if (auto r = FormatNmeaLatLon(field(f, at), field(f, at + 1), isLongitude, 3)) text = r->text;
  forms::Label& label = isLongitude ? p.testForm().TstPosLon : p.testForm().TstPosLat;
  if (text != kNoNmeaPosition) label.setCaption(text + std::string(field(f, at + 1)));
  if (p.test.TestStep != 8) return;
  p.test.TestReport[isLongitude ? 15 : 14] = text;
  const double degrees = numtext::leadingNumber(field(f, at).substr(0, isLongitude ? 3 : 2));
  const bool pass = isLongitude ? (degrees >= 105 && degrees <= 107) : (degrees >= 30 && degrees <= 32);
  if (!pass) failReplacing(p, isLongitude ? "LON" : "LAT", label);
}

void decodeRMC(Program& p, NmeaFields& f) {
  auto& t = p.tables;
  if (testRunning(p)) {
    rmcPosition(p, f, false);
    rmcPosition(p, f, true);
  }

  const double speed = numtext::leadingNumber(field(f, 8));
  t.NavText[4] = numtext::general(speed);
  p.nav().NavSpeed.setCaption("Speed Over Ground: " + t.NavText[4] + " knots");
  if (testRunning(p)) {
    p.testForm().TstSpeedCur.setCaption(t.NavText[4]);
    if (p.test.TestStep == 8) {
      p.test.TestReport[16] = t.NavText[4];
      if (!(speed >= -2 && speed <= 2)) failReplacing(p, "SPD", p.testForm().TstSpeedCur);
    }
  }

  t.NavText[5] = Trimmed(field(f, 9));
  p.nav().NavCourse.setCaption("Course Over Ground: " + t.NavText[5] + " deg");

  const std::string_view date = field(f, 10);
  t.NavText[15] = std::string(mid(date, 3, 2)) + "-" + std::string(mid(date, 1, 2)) + "-" + std::string(right(date, 2));
  p.nav().NavUTCDate.setCaption("UTC Date:  " + t.NavText[15]);

  // The date checks read the date back from the Test window; one that does
  // not read as a date fails.
  if (!testRunning(p)) return;
  p.testForm().TstDate.setCaption(t.NavText[15]);
  if (p.test.TestStep == 4) {
    p.test.TestReport[11] = t.NavText[15];
    const auto d = daysFromToday(p, p.testForm().TstDate.caption());
    if (!d || -*d < 10) failReplacing(p, "INIT DATE", p.testForm().TstDate);
    p.test.TestGotRmc = 1;
  }
  if (p.test.TestStep == 8) {
    p.testForm().TstDate.setCaption(t.NavText[15]);
    p.test.TestReport[17] = t.NavText[15];
    const auto d = daysFromToday(p, p.testForm().TstDate.caption());
    if (!d || *d > 1) failReplacing(p, "NAV DATE", p.testForm().TstDate);
    p.test.TestGotRmc = 1;
  }
}

// ---- GSV: satellites in view ---------------------------------------------

// A satellite slot no sentence of the current group carries.
void clearSatelliteSlot(decode::Tables& t, std::size_t i) {
  t.SatPRN[i].clear();
  t.SatElev[i].clear();
  t.SatAzim[i].clear();
  t.SatCNo[i].clear();
  t.SatLine[i] = std::string(4, kTab);
}

void decodeGSV(Program& p, NmeaFields& f, std::size_t sentence) {
  auto& t = p.tables;
  if (sentence == 1) {
    t.NavText[10] = std::to_string(integerValue(field(f, 4)).value_or(0));
    p.nav().NavTotSatVisible.setCaption("Total Satellites Visible: " + t.NavText[10]);
  }
  const std::size_t first = 4 * (sentence - 1) + 1;
  for (std::size_t k = 1; k <= 4; ++k) {
    const std::size_t i = first + k - 1;
    t.SatPRN[i] = masked(field(f, 4 * k + 1), kUpTo3);
    t.SatElev[i] = masked(field(f, 4 * k + 2), kUpTo3);
    t.SatAzim[i] = masked(field(f, 4 * k + 3), kUpTo4);
    t.SatCNo[i] = masked(field(f, 4 * k + 4), kUpTo3);
    SatelliteLine(t.SatLine[i], t.SatPRN[i], t.SatElev[i], t.SatAzim[i], t.SatCNo[i]);
  }
  // A group shorter than the one before leaves no satellites of the older
  // group behind: the slots beyond its sentences are emptied.
  if (const auto total = integerValue(field(f, 2)); total && *total >= 1 && *total <= 3) {
    for (auto i = static_cast<std::size_t>(4 * *total + 1); i <= 12; ++i) clearSatelliteSlot(t, i);
  }

  if (testRunning(p)) {
    for (std::size_t i = first; i < first + 4; ++i) {
      if (t.SatPRN[i].empty()) t.SatPRN[i] = "- -";
      if (t.SatCNo[i].empty()) t.SatCNo[i] = "- -";
    }
    auto& list = p.testForm().TstSatList;
    list.clear();
    for (std::size_t j = 1; j <= 12; ++j) {
      list.addItem(" " + std::to_string(j) + kTab + t.SatPRN[j] + kTab + t.SatCNo[j]);
    }
    if (p.testForm().TstNavMode.caption() == "3-D") {
      for (std::size_t i = first; i < first + 4; ++i) {
        if (numtext::leadingNumber(t.SatCNo[i]) > 48) failAppending(p, "SAT " + std::to_string(i) + " C/No HI");
      }
    }
  }
  erase(f);
}

// ---- ZCH: channel status ---------------------------------------------------

bool idleChannel(std::string_view prn) { return prn == "0" || prn.empty(); }

void decodeZCH(Program& p, NmeaFields& f) {
  auto& t = p.tables;
  const auto flag = [](char bit) { return std::string(1, bit == '1' ? 'Y' : 'N'); };
  // The satellite lines' PRNs, read once for all the channels.
  std::array<std::optional<PrnKey>, 13> satellitePrn;
  for (std::size_t k = 1; k <= 12; ++k) satellitePrn[k].emplace(PrnField(t.SatLine[k]));
  for (std::size_t c = 1; c <= 12; ++c) {
    t.ChanPRN[c] = masked(field(f, 2 * c), kUpTo2);
    // The status digit's bits, most significant first: DGPS, in track,
    // ephemeris available, used in navigation.
    const std::string bits = HexToBits(field(f, 2 * c + 1), 1);
    t.ChanFlag4[c] = flag(bits[0]);
    t.ChanFlag3[c] = flag(bits[1]);
    t.ChanFlag2[c] = flag(bits[2]);
    t.ChanFlag1[c] = flag(bits[3]);
    // The C/No of the last satellite line with the channel's PRN: the line
    // pairs a PRN with its own C/No, which the slot tables no longer do once
    // a GSA has rewritten the PRNs. A channel no satellite line names has no
    // C/No to show (the one it had belongs to another satellite).
    t.ChanText[c] = "n/a";
    const PrnKey channel(t.ChanPRN[c]);
    for (std::size_t k = 1; k <= 12; ++k) {
      if (!satellitePrn[k]->same(channel)) continue;
      const std::string_view cno = CNoField(t.SatLine[k]);
      t.ChanText[c] = cno.empty() ? "n/a" : std::string(cno);
    }
    ChannelLine(t.ChanLine[c], t.ChanPRN[c], t.ChanFlag4[c], t.ChanFlag3[c], t.ChanFlag2[c], t.ChanFlag1[c],
                t.ChanText[c]);
  }

  // The channel view follows in place: a channel's line replaces the line of
  // its PRN or joins at the end; then every line no channel stands for goes.
  auto& list = p.channels().Channel_List;
  ListEdit edit(list);
  for (std::size_t c = 1; c <= 12; ++c) {
    if (!edit.replaceAll(t.ChanLine[c]) && !idleChannel(t.ChanPRN[c])) edit.add(t.ChanLine[c]);
  }
  edit.keepIf([&t](std::string_view line) {
    return std::find(t.ChanLine.begin() + 1, t.ChanLine.end(), line) != t.ChanLine.end();
  });
  edit.commit(list);
  erase(f);
}

// ---- BIT and RID: self-test and identity (production test) ---------------

constexpr std::string_view kExpectedVersion = "02.30";
constexpr std::string_view kExpectedFirmwareDate = "06/19/00";

// The receiver's self-test results, each "0000" when it passed.
struct SelfTest {
  std::size_t field;
  std::string_view item;
};
constexpr SelfTest kSelfTests[] = {
    {2, " ROM BIT"}, {3, " RAM BIT"}, {4, " EEP BIT"}, {5, " DPR BIT"}, {6, " DSP BIT"}};

void decodeBIT(Program& p, NmeaFields& f) {
  auto& report = p.test.TestReport;
  report[2] = field(f, 3);
  report[3] = field(f, 2);
  report[4] = field(f, 4);
  report[5] = field(f, 5);
  report[6] = field(f, 6);
  report[7] = field(f, 12);
  for (const auto& st : kSelfTests) {
    if (field(f, st.field) != "0000") failAppending(p, st.item);
  }
  auto& revision = p.testForm().TstFWrev;
  revision.setCaption(std::string(field(f, 12)));
  if (field(f, 12) != kExpectedVersion) {
    failAppending(p, " FW-VER");
    revision.setBackColor(forms::color::kRed);
  }
  p.test.TestGotBit = 1;
  erase(f);
}

void decodeRID(Program& p, NmeaFields& f) {
  if (!testRunning(p) || p.test.TestStep != 2) return;
  auto& test = p.testForm();
  test.TstFWdate.setCaption(std::string(field(f, 4)));
  p.test.TestReport[9] = field(f, 4);
  if (field(f, 4) != kExpectedFirmwareDate) {
    failAppending(p, " FW-DATE");
    test.TstFWdate.setBackColor(forms::color::kRed);
  }
  test.TstFWrev.setCaption(std::string(field(f, 3)));
  p.test.TestReport[10] = field(f, 3);
  if (field(f, 3) != kExpectedVersion) {
    failAppending(p, " FW-VER");
    test.TstFWrev.setBackColor(forms::color::kRed);
  }
  p.test.TestGotRid = 1;
  erase(f);
}

struct KindRow {
  std::string_view kind;
  void (*decode)(Program&, NmeaFields&);
};

constexpr KindRow kKinds[] = {
    {"GGA", decodeGGA},
    {"GSA", decodeGSA},
    {"GSV1", [](Program& p, NmeaFields& f) { decodeGSV(p, f, 1); }},
    {"GSV2", [](Program& p, NmeaFields& f) { decodeGSV(p, f, 2); }},
    {"GSV3", [](Program& p, NmeaFields& f) { decodeGSV(p, f, 3); }},
    {"RMC", decodeRMC},
    {"ZCH", decodeZCH},
    {"BIT", decodeBIT},
    {"RID", decodeRID},
};

}  // namespace

void DecodeNMEAMsg(Program& p, std::string_view kind, NmeaFields& fields) {
  p.loop.doEvents();
  for (const auto& row : kKinds) {
    if (row.kind == kind) {
      row.decode(p, fields);
      return;
    }
  }
}

std::optional<std::chrono::year_month_day> ReadShownDate(std::string_view text) {
  const std::string t = Trimmed(text);
  int parts[3] = {0, 0, 0};
  std::size_t digits[3] = {0, 0, 0};
  std::size_t part = 0;
  char separator = 0;
  for (const char c : t) {
    if (c >= '0' && c <= '9') {
      if (digits[part] == 4) return std::nullopt;
      parts[part] = parts[part] * 10 + (c - '0');
      ++digits[part];
    } else if ((c == '-' || c == '/') && part < 2 && digits[part] > 0 && (separator == 0 || separator == c)) {
      separator = c;
      ++part;
    } else {
      return std::nullopt;
    }
  }
  if (part != 2 || digits[0] > 2 || digits[1] > 2 || (digits[2] != 2 && digits[2] != 4)) return std::nullopt;
  int year = parts[2];
  if (digits[2] == 2) year += year >= 80 ? 1900 : 2000;
  const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(parts[0])),
                                         std::chrono::day(static_cast<unsigned>(parts[1]))};
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace skytally::decode
