#include "decode/binary_decoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "decode/field_text.h"
#include "decode/latlon.h"
#include "decode/lists.h"
#include "platform/ansi_text.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/channel_fm.h"
#include "windows/error_fm.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"
#include "windows/prodtest_window.h"
#include "windows/satellite_fm.h"

namespace skytally::decode {

namespace {

using link::WordArray;
using platform::AnsiChar;
using platform::kDegreeSign;

constexpr double kPi = 3.14159265358979;
constexpr char kTab = '\t';

// The mask of the DOP, taken apart once.
constexpr numtext::Mask kTwoDecimals("##.00");

// ---- words --------------------------------------------------------------------

// Word k as 0..65535, the reading of the satellite and reply messages.
std::optional<std::uint16_t> wordValue(const WordArray& w, std::size_t k) {
  if (k >= w.size() || !w[k].valid) return std::nullopt;
  return w[k].value;
}

// Words `high` and `low` as a signed 32-bit value.
std::optional<std::int32_t> longOf(const WordArray& w, std::size_t high, std::size_t low) {
  const auto h = wordValue(w, high);
  const auto l = wordValue(w, low);
  if (!h || !l) return std::nullopt;
  return static_cast<std::int32_t>((std::uint32_t{*h} << 16) | *l);
}

// A word's four-digit text, as the self-test results are compared and reported.
std::optional<std::string> wordText(const WordArray& w, std::size_t k) {
  const auto v = wordValue(w, k);
  if (!v) return std::nullopt;
  return numtext::hexField(*v, 4);
}

std::uint8_t lowByte(std::uint16_t v) { return static_cast<std::uint8_t>(v & 0xFF); }
std::uint8_t highByte(std::uint16_t v) { return static_cast<std::uint8_t>(v >> 8); }

// Characters from the bytes of words, each given as (word, high byte?); a byte
// of an unreadable word is left out.
std::string charsOf(const WordArray& w, std::initializer_list<std::pair<std::size_t, bool>> bytes) {
  std::string out;
  for (const auto& [k, high] : bytes) {
    if (const auto v = wordValue(w, k)) out += AnsiChar(high ? highByte(*v) : lowByte(*v));
  }
  return out;
}

void erase(WordArray& w) { std::fill(w.begin(), w.end(), link::Word{}); }

// ---- texts ----------------------------------------------------------------------

// Two-digit time and date parts: a one-character text gets a leading "0".
std::string twoDigits(std::int64_t v) {
  std::string s = std::to_string(v);
  if (s.size() == 1) s.insert(0, 1, '0');
  return s;
}

// The C/No part of a channel text: what follows its first colon (all of it
// when there is none).
std::string_view cnoPart(std::string_view chanText) {
  const auto colon = chanText.find(':');
  return colon == std::string_view::npos ? chanText : chanText.substr(colon + 1);
}

// An angle word of the satellite messages in degrees: units of 10^-4 (azimuth,
// elevation) or 10^-3 (mask angle) radian.
double degreesOf(std::uint16_t v, double unit) { return v * 360.0 / (2 * kPi) * unit; }

// ---- production test ------------------------------------------------------------

bool testRunning(const Program& p) { return p.test.TestRunning == 1; }

// Position, speed, date and C/No checks: the item replaces the failure list.
void failReplacing(Program& p, std::string_view item) {
  p.test.TestFailed = 1;
  p.test.TestFailList = std::string(item);
}

// Identity and self-test checks: the item (with its leading blank) is appended.
void failAppending(Program& p, std::string_view item) {
  p.test.TestFailed = 1;
  p.test.TestFailList += item;
}

// ---- 1000: navigation solution ------------------------------------------------

std::string_view statusSuffix(int code) {
  switch (code) {
    case 1: return " (P)";
    case 2: return " (A)";
    case 4: return " (I)";
    case 8: return " (R)";
    case 16: return " (G)";
    case 32: return " (C)";
    case 64: return " (D)";
    default: return " (-)";
  }
}

void navStatus(Program& p, const WordArray& w) {
  const auto status = HexWordValue(w, 6);
  const auto flags = HexWordValue(w, 5);
  if (!status || !flags) return;
  auto& t = p.tables;
  t.NavText[9] = (*flags & 1) != 0 ? "ACQ" : "NAV";
  const std::string shown = t.NavText[9] + std::string(statusSuffix(*status & 0xFF));
  p.nav().NavStat.setCaption("NavStatus: " + shown);
  if (!testRunning(p)) return;
  p.testForm().TstNavMode.setCaption(shown);
  if (p.test.TestStep == 6 && shown == "NAV (G)") {
    p.testForm().TstNavMode.setCaption(shown);
    p.test.TestGot3DNav = 1;
  }
}

// Latitude or longitude in degrees, with the test's window at step 8: whole
// degrees 32 to 34 north, -118 to -116 east.
void position(Program& p, double degrees, bool isLongitude) {
  auto& t = p.tables;
  std::string& text = t.NavText[isLongitude ? 2 : 1];
  if (auto f = FormatLatLon(degrees, isLongitude, p.ui.LatLonFormat)) text = std::move(f->text);
  const std::string hemisphere = degrees < 0 ? (isLongitude ? " W" : " S") : (isLongitude ? " E" : " N");
  auto& label = isLongitude ? p.nav().NavLon : p.nav().NavLat;
  label.setCaption((isLongitude ? "Longitude: " : "Latitude: ") + text + hemisphere);
  if (!testRunning(p)) return;
  auto tested = [&]() -> forms::Label& { return isLongitude ? p.testForm().TstPosLon : p.testForm().TstPosLat; };
  tested().setCaption(text + hemisphere);
  if (p.test.TestStep != 8) return;
  p.test.TestReport[isLongitude ? 15 : 14] = text + hemisphere;
  tested().setCaption(text + hemisphere);
  const double whole = std::trunc(degrees);
  const bool pass = isLongitude ? (whole >= -118 && whole <= -116) : (whole >= 32 && whole <= 34);
  if (!pass) failReplacing(p, isLongitude ? "LON" : "LAT");
}

void speed(Program& p, double mps) {
  auto& t = p.tables;
  t.NavText[4] = numtext::general(mps);
  p.nav().NavSpeed.setCaption("Speed Over Ground: " + t.NavText[4] + " m/s");
  if (testRunning(p)) p.testForm().TstSpeedCur.setCaption(t.NavText[4]);
  // The speed window also runs in the test's second running mode.
  if (p.test.TestStep != 8 || (p.test.TestRunning != 1 && p.test.TestRunning != 2)) return;
  p.test.TestReport[16] = t.NavText[4];
  p.testForm().TstSpeedCur.setCaption(t.NavText[4]);
  if (mps > 2 || mps < -2) failReplacing(p, "SPD");
}

// The date steps of the test. The program also compared the date at step 4
// and counted days from the PC's date at step 8 without acting on either.
// The date after the restart is the report's EPOCH, as the NMEA test has it
// (never its FW-VER column).
void dateSteps(Program& p) {
  auto& t = p.tables;
  auto& test = p.test;
  p.testForm().TstDate.setCaption(t.NavText[15]);
  switch (test.TestStep) {
    case 4:
      if (test.TestGotRmc == 0) test.TestReport[11] = t.NavText[15];
      test.TestGotEpochDate = 1;
      break;
    case 5:
      if (test.TestGotEpochYear == 0) {
        test.TestReport[11] = t.NavText[15];
        if (p.testForm().TstDate.caption().find("1992") == std::string::npos) failReplacing(p, "EPOCH DATE");
      }
      test.TestGotEpochYear = 1;
      break;
    case 8:
      test.TestReport[17] = t.NavText[15];
      test.TestGotPosition = 1;
      break;
    default:
      break;
  }
}

// One of EHPE, EVPE, ETE: metres, unformatted, mirrored on the test window.
void errorEstimate(Program& p, const WordArray& w, std::size_t k, std::size_t slot, forms::Label& label,
                   std::string_view caption, forms::Label& (*tested)(Program&)) {
  const auto v = HexLongValue(w, k);
  if (!v) return;
  auto& text = p.tables.ErrText[slot];
  text = numtext::general(*v * 1e-2);
  label.setCaption(std::string(caption) + text + " m");
  if (testRunning(p)) tested(p).setCaption(text);
}

void decode1000(Program& p, WordArray& w) {
  auto& t = p.tables;
  navStatus(p, w);

  if (const auto v = HexLongValue(w, 26)) {
    t.NavText[3] = numtext::general(*v * 1e-2);
    p.nav().NavAlt.setCaption("Altitude: " + t.NavText[3] + " meters");
    if (testRunning(p)) {
      p.testForm().TstPosHgt.setCaption(t.NavText[3]);
      // The report's altitude is the one of the first fix, as the NMEA
      // test takes it.
      if (p.test.TestStep == 6) p.test.TestReport[12] = t.NavText[3];
    }
  }
  // Units of 10^-8 radian; the two formulas are the program's own.
  if (const auto v = HexLongValue(w, 22)) position(p, static_cast<double>(*v) / (2 * kPi) * 360 * 1e-8, false);
  if (const auto v = HexLongValue(w, 24)) position(p, static_cast<double>(*v) * 360 / (2 * kPi) * 1e-8, true);
  if (const auto v = HexLongValue(w, 29)) speed(p, *v * 1e-2);
  if (const auto v = HexWordValue(w, 31)) {
    t.NavText[5] = numtext::general(*v * 1e-3);
    p.nav().NavCourse.setCaption("Course Over Ground: " + t.NavText[5] + " rad");
  }

  const auto hours = HexWordValue(w, 17);
  const auto minutes = HexWordValue(w, 18);
  const auto seconds = HexWordValue(w, 19);
  if (hours && minutes && seconds) {
    t.NavText[7] = twoDigits(*hours) + ":" + twoDigits(*minutes) + ":" + twoDigits(*seconds);
    p.nav().NavTimeOfDay.setCaption("UTC Time:  " + t.NavText[7]);
  }
  const auto month = HexWordValue(w, 15);
  const auto day = HexWordValue(w, 14);
  const auto year = HexWordValue(w, 16);
  if (month && day && year) {
    t.NavText[15] = twoDigits(*month) + "-" + twoDigits(*day) + "-" + std::to_string(*year);
    p.nav().NavUTCDate.setCaption("UTC Date:  " + t.NavText[15]);
  }
  if (const auto v = HexWordValue(w, 9)) {
    t.NavText[8] = std::to_string(*v);
    p.nav().NavWeek.setCaption("GPS Week: " + t.NavText[8]);
  }
  if (const auto v = HexLongValue(w, 10)) {
    t.NavText[16] = std::to_string(*v);
    p.nav().NavGpsSec.setCaption("GPS Sec: " + t.NavText[16]);
  }
  if (const auto v = HexWordValue(w, 7)) {
    t.NavText[11] = std::to_string(*v);
    p.nav().NavTotSatUsed.setCaption("Total Satellites Used in Solution: " + t.NavText[11]);
  }
  if (testRunning(p)) dateSteps(p);

  errorEstimate(p, w, 35, 1, p.errors().ErrEHPE_Disp, "EHPE (Expected Horizontal Position Error): ",
                [](Program& q) -> forms::Label& { return q.testForm().TstEHPE; });
  errorEstimate(p, w, 37, 2, p.errors().ErrEVPE_Disp, "EVPE (Expected Vertical Position Error): ",
                [](Program& q) -> forms::Label& { return q.testForm().TstEVPE; });
  errorEstimate(p, w, 39, 3, p.errors().ErrETE_Disp, "ETE (Expected Time Error): ",
                [](Program& q) -> forms::Label& { return q.testForm().TstETE; });
  if (const auto v = HexLongValue(w, 42)) {
    t.ErrText[5] = numtext::format(*v * 1e-2, "##0.00");
    p.errors().ErrCB_Disp.setCaption("CB (Clock Bias): " + t.ErrText[5] + " m");
  }
  if (const auto v = HexLongValue(w, 46)) {
    t.ErrText[6] = numtext::general(*v * 1e-2);
    p.errors().ErrCD_Disp.setCaption("CD (Clock Drift): " + numtext::formatNumericText(t.ErrText[6], "0.00") + " m");
  }
  erase(w);
}

// ---- 1002: channel summary ----------------------------------------------------

// The test's listing of the channels: " i", PRN and C/No, tab-separated.
std::string testChannelItem(const Program& p, std::size_t i) {
  const auto& t = p.tables;
  std::string item(1, ' ');
  item.append(std::to_string(i)).append(1, kTab).append(t.ChanPRN[i]).append(1, kTab).append(cnoPart(t.ChanText[i]));
  return item;
}

void channelTestSteps(Program& p) {
  if (!testRunning(p) || (p.test.TestStep != 6 && p.test.TestStep != 7)) return;
  auto& list = p.testForm().TstSatList;
  list.clear();
  double highest = 0;
  double lowest = 100;
  for (std::size_t i = 1; i <= 12; ++i) {
    const double cno = numtext::leadingNumber(cnoPart(p.tables.ChanText[i]));
    highest = std::max(highest, cno);
    lowest = std::min(lowest, cno);
    list.addItem(testChannelItem(p, i));
  }
  if (p.test.TestStep != 7) return;
  // Every channel counts, an idle one too: its C/No of 0 fails the low bound.
  if (highest > 46) failReplacing(p, "C/No > 46");
  if (lowest < 35) failReplacing(p, "C/No < 35");
  p.test.TestGotCNo = 1;
}

void decode1002(Program& p, WordArray& w) {
  auto& t = p.tables;
  const std::string no = "N";
  for (auto* flags : {&t.ChanFlag1, &t.ChanFlag2, &t.ChanFlag3, &t.ChanFlag4}) {
    std::fill(flags->begin() + 1, flags->end(), no);
  }
  for (std::size_t i = 1; i <= 12; ++i) {
    const std::size_t k = 3 * i + 7;
    if (const auto status = wordValue(w, k)) {
      // The four lowest bits: used in navigation, ephemeris, in track, DGPS.
      if ((*status & 1) != 0) t.ChanFlag1[i] = "Y";
      if ((*status & 2) != 0) t.ChanFlag2[i] = "Y";
      if ((*status & 4) != 0) t.ChanFlag3[i] = "Y";
      if ((*status & 8) != 0) t.ChanFlag4[i] = "Y";
    }
    if (const auto prn = HexWordValue(w, k + 1)) t.ChanPRN[i] = std::to_string(*prn);
    if (const auto cno = HexWordValue(w, k + 2)) t.ChanText[i] = t.ChanPRN[i] + ":" + std::to_string(*cno);
    ChannelLine(t.ChanLine[i], t.ChanPRN[i], t.ChanFlag4[i], t.ChanFlag3[i], t.ChanFlag2[i], t.ChanFlag1[i],
                cnoPart(t.ChanText[i]));
  }

  // The channel window follows in place: a channel's line replaces the line
  // of its PRN or joins at the end when it has a satellite; then every line no
  // channel stands for goes.
  auto& list = p.channels().Channel_List;
  ListEdit edit(list);
  for (std::size_t i = 1; i <= 12; ++i) {
    if (!edit.replaceFirst(t.ChanLine[i]) && numtext::leadingNumber(t.ChanLine[i]) > 0) edit.add(t.ChanLine[i]);
  }
  edit.keepIf([&t](std::string_view line) {
    return std::find(t.ChanLine.begin() + 1, t.ChanLine.end(), line) != t.ChanLine.end();
  });
  edit.commit(list);

  channelTestSteps(p);
  if (p.hooks.UpdateChannelList) p.hooks.UpdateChannelList();
  erase(w);
}

// ---- 1003: visible satellites -------------------------------------------------

// Satellite slots a message of N data words holds: three words each from
// word 10 on, twelve at most.
std::size_t satelliteSlots(std::int16_t wordCount) {
  if (wordCount < 12) return 0;
  return std::min<std::size_t>(12, static_cast<std::size_t>(wordCount - 9) / 3);
}

void decode1003(Program& p, WordArray& w) {
  auto& t = p.tables;
  if (const auto v = wordValue(w, 4)) {
    t.NavText[14] = numtext::format(*v * 0.01, kTwoDecimals);
    p.satellites().SatGDOP.setCaption("GDOP (Dillution of Precision): " + t.NavText[14] + " Theoretical");
  }
  if (const auto v = wordValue(w, 9)) {
    t.NavText[10] = std::to_string(*v);
    p.nav().NavTotSatVisible.setCaption("Total Satellites Visible: " + t.NavText[10]);
  }

  const std::size_t n = satelliteSlots(p.rx.RxWordCount);
  // The channels' PRNs, read once for all the satellites.
  std::array<std::optional<PrnKey>, 13> channelPrn;
  for (std::size_t j = 1; j <= 12; ++j) {
    const std::string_view chan = t.ChanText[j];
    const auto colon = chan.find(':');
    if (colon != std::string_view::npos) channelPrn[j].emplace(chan.substr(0, colon));
  }
  for (std::size_t i = 1; i <= n; ++i) {
    const std::size_t k = 3 * i + 7;
    if (const auto v = wordValue(w, k)) t.SatPRN[i] = std::to_string(*v);
    if (const auto v = wordValue(w, k + 1)) t.SatAzim[i] = numtext::format(degreesOf(*v, 1e-4), kUpTo4);
    if (const auto v = wordValue(w, k + 2)) t.SatElev[i] = numtext::format(degreesOf(*v, 1e-4), kUpTo3);
    // The C/No of the first channel tracking that PRN. Without one the slot
    // has none to show: what it held belonged to the satellite there before.
    t.SatCNo[i] = "n/a";
    const PrnKey satellite(t.SatPRN[i]);
    for (std::size_t j = 1; j <= 12; ++j) {
      if (channelPrn[j] && channelPrn[j]->same(satellite)) {
        const std::string_view chan = t.ChanText[j];
        t.SatCNo[i] = chan.substr(chan.find(':') + 1);
        break;
      }
    }
    SatelliteLine(t.SatLine[i], t.SatPRN[i], t.SatElev[i], t.SatAzim[i], t.SatCNo[i]);
  }

  // Only this message's slots are merged: a slot above n still holds the
  // satellite that stood there before, which may be in view in another slot
  // now and would overwrite that satellite's line.
  auto& list = p.satellites().Satellite_List;
  ListEdit edit(list);
  for (std::size_t i = 1; i <= n; ++i) {
    if (!edit.replaceFirst(t.SatLine[i]) && numtext::leadingNumber(PrnField(t.SatLine[i])) != 0) {
      edit.add(t.SatLine[i]);
    }
  }
  const auto first = t.SatLine.begin() + 1;
  const auto last = first + static_cast<std::ptrdiff_t>(n);
  edit.keepIf([&](std::string_view line) { return std::find(first, last, line) != last; });
  edit.orderByFallingKey(ElevationColumn);
  edit.commit(list);
  if (testRunning(p)) {
    // The test window lists in its own columns (CH, PRN, C/No): the row's
    // number, then the satellite's PRN and C/No, highest satellite first.
    auto& mirror = p.testForm().TstSatList;
    mirror.clear();
    for (std::size_t i = 0; i < edit.size(); ++i) {
      const std::string_view line = edit.line(i);
      std::string item(1, ' ');
      item.append(std::to_string(i + 1)).append(1, kTab).append(PrnField(line)).append(1, kTab);
      mirror.addItem(item.append(CNoField(line)));
    }
  }

  if (p.hooks.PlotSatellites) p.hooks.PlotSatellites();
  erase(w);
}

// ---- 1012 and 1108: mask angle, UTC offset --------------------------------------

void decode1012(Program& p, WordArray& w) {
  if (const auto v = wordValue(w, 7)) {
    p.tables.SatText[1] = numtext::format(degreesOf(*v, 1e-3), "#0.00");
    p.satellites().SatMaskAngDisp.setCaption("Mask Angle: " + p.tables.SatText[1] + " deg");
  }
  erase(w);
}

void decode1108(Program& p, WordArray& w) {
  const auto seconds = wordValue(w, 11);
  const auto nanoseconds = HexLongValue(w, 12);
  if (seconds && nanoseconds) {
    p.tables.NavText[17] = std::to_string(*seconds) + "s " + std::to_string(*nanoseconds) + "ns";
    p.nav().NavUTC.setCaption("UTC Time Offset:  " + p.tables.NavText[17]);
  }
  erase(w);
}

// ---- 1011: receiver identity ----------------------------------------------------

struct OemField {
  std::size_t word;
  std::uint16_t expected;
  std::string_view item;
};
constexpr OemField kOemFields[] = {
    {44, 416, " OEM_SubVer"}, {45, 12, " OEM_Month"}, {46, 23, " OEM_Day"}, {47, 1997, " OEM_Year"}};

void decode1011(Program& p, WordArray& w) {
  // The receiver packs the characters in this order, not in word order.
  const std::string version = charsOf(w, {{16, false}, {15, false}, {15, true}, {14, false}, {14, true}});
  const std::string date = charsOf(w, {{27, false}, {27, true}}) + "/" + charsOf(w, {{25, true}, {26, false}}) + "/" +
                           charsOf(w, {{24, false}, {24, true}});
  p.options().GPS_Rx_SW.setCaption("GPS Rcvr Software Version:  " + version + "      Date: " + date);
  // The firmware's date and version for the report, as the NMEA test takes
  // them from the identity sentence at the same step.
  if (testRunning(p) && p.test.TestStep == 2) {
    p.test.TestReport[9] = date;
    p.test.TestReport[10] = version;
  }
  if (p.test.TestStep == 2) {
    for (const auto& f : kOemFields) {
      if (wordValue(w, f.word) != f.expected) failAppending(p, f.item);
    }
  }
  erase(w);
  p.test.TestGotOem = 1;
}

// ---- 1100: built-in test (test step 3 only) ---------------------------------------

struct SelfTestResult {
  std::size_t word;
  std::size_t report;
  std::string_view item;
};
// In the order they are checked.
constexpr SelfTestResult kSelfTests[] = {
    {4, 3, " ROM BIT"}, {5, 2, " RAM BIT"}, {6, 4, " EEP BIT"}, {7, 5, " DPR BIT"}, {8, 6, " DSP BIT"}};
constexpr std::string_view kExpectedVersion = "02.30";

void decode1100(Program& p, WordArray& w) {
  if (p.test.TestStep != 3) return;
  auto& report = p.test.TestReport;
  std::optional<std::string> version;
  if (const auto v = wordValue(w, 14)) version = numtext::format(*v * 0.01, "00.00");
  for (const auto& st : kSelfTests) {
    if (const auto text = wordText(w, st.word)) report[st.report] = *text;
  }
  if (version) report[7] = *version;
  for (const auto& st : kSelfTests) {
    if (wordText(w, st.word) != "0000") failAppending(p, st.item);
  }
  if (testRunning(p) && version) p.testForm().TstFWrev.setCaption(*version);
  if (version != kExpectedVersion) failAppending(p, " SW-VER");
  erase(w);
  p.test.TestGotBit = 1;
}

// ---- 1102, 1135, 1136: temperature, nothing, frequency status ---------------------

void decode1102(Program& p, WordArray& w) {
  if (const auto count = wordValue(w, 18)) {
    const double celsius = (*count - 47000) * -0.007801056 + 23.0;
    p.tables.ErrText[7] = numtext::format(celsius, "#0.0");
    p.errors().ErrTemp_Disp.setCaption("Temperature:  " + p.tables.ErrText[7] + std::string(kDegreeSign) + " C");
  }
  erase(w);
}

void decode1135(Program&, WordArray&) {}

void decode1136(Program& p, WordArray& w) {
  if (p.test.TestStep != 9) return;
  // A status that cannot be read does not show the pass bit either.
  const auto status = wordValue(w, 12);
  if (!status || (*status & 0x100) == 0) failReplacing(p, "FREQ STAT BIT");
  p.test.TestGotFreqStat = 1;
  erase(w);
}

// ---- 1138 and 1190: reply boxes ---------------------------------------------------

constexpr std::string_view kBlankLine = "\r\n\r\n";

template <class T>
std::string signBlank(const std::optional<T>& v) {
  return v ? numtext::signColumn(static_cast<std::int64_t>(*v)) : std::string();
}

void decode1138(Program& p, WordArray& w) {
  std::string validity;
  if (const auto v = wordValue(w, 4)) validity = (*v & 1) != 0 ? "VALID" : "* INVALID *";
  // The serial number is unsigned: the entry that sets it takes 0 to 4294967295.
  std::optional<std::uint32_t> serial;
  if (const auto v = longOf(w, 6, 5)) serial = static_cast<std::uint32_t>(*v);
  const std::string date =
      charsOf(w, {{7, false}, {7, true}, {8, false}, {8, true}, {9, false}, {9, true}, {10, false}, {10, true}});
  const std::string text = "DATA IS: " + validity + std::string(kBlankLine) + "SN: " + signBlank(serial) +
                           std::string(kBlankLine) + "MFG DATE: " + date;
  p.prompts.messageBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, "Msg 1138 Response");
  erase(w);
}

constexpr std::array<std::string_view, 6> kErrorClasses = {
    "User Mode Exception", "Exec Mode Exception", "Trap", "Executive Error", "Executive Service Routine Error",
    "User Error"};

void decode1190(Program& p, WordArray& w) {
  // The set time comes high half first, unlike the other two-word fields.
  const auto setTime = longOf(w, 1, 2);
  std::string errorClass;
  if (const auto v = wordValue(w, 4); v && *v < kErrorClasses.size()) errorClass = kErrorClasses[*v];
  const std::string text = "SET TIME: " + signBlank(setTime) + std::string(kBlankLine) +
                           "SEQ NUM: " + signBlank(wordValue(w, 3)) + std::string(kBlankLine) +
                           "ERROR CLASS: " + errorClass + std::string(kBlankLine) +
                           "ERR NUM: " + signBlank(wordValue(w, 5)) + std::string(kBlankLine) +
                           "CODE ENV: " + signBlank(wordValue(w, 6)) + std::string(kBlankLine) +
                           "PROG CNTR: " + signBlank(wordValue(w, 7));
  p.prompts.messageBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, "Msg 1190 ERROR");
  erase(w);
}

// ---- 1170 and 1171: dead reckoning -------------------------------------------------

void decode1170(Program& p, WordArray& w) {
  const auto validity = wordValue(w, 4);
  const auto heading = wordValue(w, 5);
  if (!validity || !heading) return;
  p.nav().NavDRHeading.setCaption("DR Heading: " + numtext::format(*heading * 0.01, "#0.00") +
                                  std::string(kDegreeSign) + (*validity == 1 ? " Valid" : " Invalid"));
}

void decode1171(Program& p, WordArray& w) {
  const auto speed = wordValue(w, 4);
  const auto sign = wordValue(w, 6);
  if (!speed || !sign) return;
  p.nav().NavDRSpeed.setCaption("DR Speed: " + std::string(*sign == 1 ? "-" : "") +
                                numtext::format(*speed * 0.01, "#0.00") + " m/s");
}

// ---- dispatch ---------------------------------------------------------------------

struct Branch {
  std::int16_t id;
  void (*decode)(Program&, WordArray&);
};

constexpr Branch kBranches[] = {
    {1000, decode1000}, {1002, decode1002}, {1003, decode1003}, {1011, decode1011}, {1012, decode1012},
    {1100, decode1100}, {1102, decode1102}, {1108, decode1108}, {1135, decode1135}, {1136, decode1136},
    {1138, decode1138}, {1170, decode1170}, {1171, decode1171}, {1190, decode1190},
};

}  // namespace

std::optional<std::int16_t> HexWordValue(const WordArray& words, std::size_t k) {
  const auto v = wordValue(words, k);
  if (!v) return std::nullopt;
  return static_cast<std::int16_t>(*v);
}

std::optional<std::int32_t> HexLongValue(const WordArray& words, std::size_t k) { return longOf(words, k + 1, k); }

void DecodeBinaryMsg(Program& p, std::int16_t id, WordArray& words) {
  // Other handlers may run here, a further message read among them; nothing
  // is read before this point.
  p.loop.doEvents();
  for (const auto& b : kBranches) {
    if (b.id == id) {
      b.decode(p, words);
      return;
    }
  }
}

}  // namespace skytally::decode
