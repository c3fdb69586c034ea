#include "commands/nmea_commands.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "commands/settings_ini.h"
#include "link/delay.h"
#include "link/nmea_checksum.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"

namespace skytally::commands {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

// Items 0 to 14 carry the sentence, item 15 its checksum; 16 and 17 stay unused.
using SentenceItems = std::array<std::string, 18>;
constexpr int kLastChecked = 14;
constexpr std::int64_t kThousandthsPerDegree = 60 * 1000;  // minutes to three decimals

std::string_view trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::string padTwo(std::string_view s) {
  std::string out(s);
  if (out.size() < 2) out.insert(0, 2 - out.size(), '0');
  return out;
}

std::string lastTwo(std::string_view s) { return padTwo(s.size() > 2 ? s.substr(s.size() - 2) : s); }

// A "-" as the first character that is not a blank.
bool startsNegative(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  return first != std::string_view::npos && text[first] == '-';
}

// The receivers take a command sentence one character per write.
void writeCharByChar(Program& p, std::string_view text) {
  auto& port = p.gps().Comm1;
  for (char c : text) (void)port.output(std::string_view(&c, 1));
}

void sendSentence(Program& p, SentenceItems& items) {
  items[kLastChecked + 1] = "*" + link::ComputeNmeaChkSum(items, kLastChecked);
  std::string text = "$";
  for (const auto& item : items) text += item;
  text += "\r\n";
  writeCharByChar(p, text);
}

// An entered number as it goes into a field: the number read from the entry,
// never its raw text, so a typed "," or "*" cannot break the sentence.
std::string numberField(double v) {
  std::string text = numtext::format(v, "0.######");
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + ",";
}

// The field text and hemisphere of an entered angle, or nullopt when it lies
// beyond maxDegrees.
struct AngleItems {
  std::string field;
  bool negative = false;
};
std::optional<AngleItems> angleItems(std::string_view text, int degreeDigits, int maxDegrees) {
  const double angle = ReadEntryAngle(text);
  if (!std::isfinite(angle) || std::fabs(angle) > maxDegrees) return std::nullopt;
  auto field = NmeaAngleField(angle, degreeDigits);
  if (!field) return std::nullopt;
  return AngleItems{*field, angle < 0 || startsNegative(text)};
}

}  // namespace

void RefuseEntry(Program& p, std::string_view text, forms::Control& field) {
  p.prompts.messageBox(text, MsgButtons::Ok, MsgIcon::None, kEntryErrorTitle);
  field.setFocus();
}

bool EntryInRange(Program& p, double v, double lo, double hi, std::string_view refusal, forms::Control& field) {
  if (v >= lo && v <= hi) return true;
  RefuseEntry(p, refusal, field);
  return false;
}

double ReadEntryAngle(std::string_view text) {
  const double degrees = numtext::leadingNumber(text);
  const double sign = startsNegative(text) ? -1.0 : 1.0;
  const auto after = [&](char delimiter) {
    const auto pos = text.find(delimiter);
    return pos == std::string_view::npos ? 0.0 : numtext::leadingNumber(text.substr(pos + 1));
  };
  return degrees + sign * (after('d') + after('m') / 60) / 60;
}

std::optional<std::string> NmeaAngleField(double degrees, int degreeDigits) {
  if (!std::isfinite(degrees) || degreeDigits < 1 || degreeDigits > 3) return std::nullopt;
  const std::int64_t thousandths = numtext::roundHalfEven(std::fabs(degrees) * kThousandthsPerDegree);
  const std::int64_t whole = thousandths / kThousandthsPerDegree;
  const std::int64_t rest = thousandths % kThousandthsPerDegree;
  if (whole >= (degreeDigits == 3 ? 1000 : degreeDigits == 2 ? 100 : 10)) return std::nullopt;
  char buf[48];  // room for any value of the three numbers
  std::snprintf(buf, sizeof buf, "%0*lld%02lld.%03lld", degreeDigits, static_cast<long long>(whole),
                static_cast<long long>(rest / 1000), static_cast<long long>(rest % 1000));
  return std::string(buf);
}

std::string BinarySwitchSentence() {
  const std::array<std::string, 1> item{"PKZVIPRO,0,RBIN"};
  return "$" + item[0] + "*" + link::ComputeNmeaChkSum(item, 0) + "\r\n";
}

void SendBinarySwitch(Program& p) {
  const std::string sentence = BinarySwitchSentence();
  if (p.rs232()) {
    writeCharByChar(p, sentence);
  } else {
    (void)p.USB_IO1.setOutputData(sentence);
    (void)p.USB_IO1.setDataType("BINARY");
  }
}

void SetBinaryMode(Program& p) {
  SendBinarySwitch(p);
  p.options().GPSDataType[1].setValue(true);
  if (p.hooks.ShowNativeEntries) p.hooks.ShowNativeEntries();
  WriteIniValue(p, ini::DataType, "BINARY");
  link::Delay(p, 1000);
  p.nav().MnuSetRcvr[1].setChecked(true);
  p.nav().MnuSetRcvr[0].setChecked(false);
  p.options().GPSDataType[1].setValue(true);
}

void SendInitTime(Program& p) {
  auto& nav = p.nav();
  SentenceItems items;
  items[0] = "PKZVINIT,";
  items[1] = "A,";
  for (int i = 2; i <= 12; ++i) items[static_cast<std::size_t>(i)] = ",";
  items[13] = padTwo(trimmed(nav.NavUTCHr.caption())) + padTwo(trimmed(nav.NavUTCMin.caption())) + "00,";
  items[14] = padTwo(trimmed(nav.NavUTCDay.caption())) + padTwo(trimmed(nav.NavUTCMonth.caption())) +
              lastTwo(trimmed(nav.NavUTCYear.caption())) + ",";
  sendSentence(p, items);
  SaveInitTimeLabels(p);
}

void SaveInitTimeLabels(Program& p) {
  // The offset is kept with the others but never sent.
  WriteIniValue(p, ini::InitUtcOffset, p.nav().NavUTCOffset.caption());
  WriteIniValue(p, ini::InitUtcYear, p.nav().NavUTCYear.caption());
  WriteIniValue(p, ini::InitUtcMonth, p.nav().NavUTCMonth.caption());
  WriteIniValue(p, ini::InitUtcDay, p.nav().NavUTCDay.caption());
  WriteIniValue(p, ini::InitUtcHour, p.nav().NavUTCHr.caption());
  WriteIniValue(p, ini::InitUtcMinute, p.nav().NavUTCMin.caption());
}

void SendInitPosition(Program& p) {
  auto& nav = p.nav();
  const std::string latText = nav.NavInitPosLAT.text();
  const std::string lonText = nav.NavInitPosLON.text();
  const std::string altText = nav.NavInitPosALT.text();
  const std::string spdText = nav.NavInitVelSpd.text();
  const std::string dirText = nav.NavInitVelDir.text();

  const auto lat = angleItems(latText, 2, 90);
  if (!lat) return RefuseEntry(p, "Latitude must be between +/- 90 Degrees!", nav.NavInitPosLAT);
  const auto lon = angleItems(lonText, 3, 180);
  if (!lon) return RefuseEntry(p, "Longitude must be between +/- 180 Degrees!", nav.NavInitPosLON);
  const double alt = numtext::leadingNumber(altText);
  if (!EntryInRange(p, alt, -40000, 40000, "Altitude must be between +/- 40,000 Meters!", nav.NavInitPosALT)) return;
  const double spd = numtext::leadingNumber(spdText);
  if (!EntryInRange(p, spd, 0, 1000, "Speed must be between 0 - 1,000 m/sec!", nav.NavInitVelSpd)) return;
  const double dir = numtext::leadingNumber(dirText);
  if (!EntryInRange(p, dir, 0, 360, "Direction must be between 0 & 360 degrees! (CW from North)", nav.NavInitVelDir)) {
    return;
  }

  SentenceItems items;
  items[0] = "PKZVINIT,";
  items[1] = "A,";
  items[2] = ",";
  items[3] = ",";
  items[4] = lat->field + ",";
  items[5] = lat->negative ? "S," : "N,";
  items[6] = lon->field + ",";
  items[7] = lon->negative ? "W," : "E,";
  items[8] = numberField(alt);
  items[9] = numberField(spd);
  // The unit comes from what was typed.
  items[10] = spdText.find("m/sec") != std::string::npos   ? "M,"
              : spdText.find("knots") != std::string::npos ? "N,"
                                                           : "K,";
  items[11] = numberField(dir);
  items[12] = "T,";  // true north
  items[13] = ",";
  items[14] = ",";
  sendSentence(p, items);
  SaveInitPositionEntries(p);
}

void SaveInitPositionEntries(Program& p) {
  WriteIniValue(p, ini::InitLat, p.nav().NavInitPosLAT.text());
  WriteIniValue(p, ini::InitLon, p.nav().NavInitPosLON.text());
  WriteIniValue(p, ini::InitAlt, p.nav().NavInitPosALT.text());
  WriteIniValue(p, ini::InitSpd, p.nav().NavInitVelSpd.text());
  WriteIniValue(p, ini::InitDir, p.nav().NavInitVelDir.text());
}

}  // namespace skytally::commands
