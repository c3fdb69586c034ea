/*
 * Builds the receivers' text command sentences and sends them, and reads the typed position
 * entries. A typed position goes from the window's text through ReadEntryAngle and the range tests
 * into an InitPosition; the first failure shows a box and gives nullopt, and SendInitPosition then
 * sends and saves nothing. The time and position senders fill an item array in which each field
 * brings its own comma, and sendSentence adds the checksum and writes it out. Both save the
 * window's texts only after sending.
 */
#include "commands/nmea_commands.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>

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
  // A blank text has no first character, and substr would throw on npos, so it is answered as
  // empty here.
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

std::string padTwo(std::string_view s) {
  std::string out(s);
  // The size test also keeps the unsigned subtraction from wrapping. Longer texts pass uncut,
  // which is why lastTwo cuts before it pads.
  if (out.size() < 2) out.insert(0, 2 - out.size(), '0');
  return out;
}

// "2024" gives "24" and "5" gives "05".
std::string lastTwo(std::string_view s) { return padTwo(s.size() > 2 ? s.substr(s.size() - 2) : s); }

// The receivers take a command sentence one character per write.
void writeCharByChar(Program& p, std::string_view text) {
  auto& port = p.gps().Comm1;
  for (char c : text) (void)port.output(std::string_view(&c, 1));
}

void sendSentence(Program& p, SentenceItems& items) {
  // Stored before the items are joined. The "$" is added outside the array, so it is never handed
  // to the checksum.
  items[kLastChecked + 1] = "*" + link::ComputeNmeaChkSum(items, kLastChecked);
  std::string text = "$";
  for (const auto& item : items) text += item;
  text += "\r\n";
  writeCharByChar(p, text);
}

// An entered number as it goes into a field: the number read from the entry,
// never its raw text ("+5" goes out as 5).
std::string numberField(double v) {
  std::string text = numtext::format(v, "0.######");
  // A whole number formatted with this pattern can end in a bare point, which must not go out: 5
  // becomes "5," and 12.5 becomes "12.5,".
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text + ",";
}

}  // namespace

void RefuseEntry(Program& p, std::string_view text, forms::Control& field) {
  p.prompts.messageBox(text, MsgButtons::Ok, MsgIcon::None, kEntryErrorTitle);
  field.setFocus();
}

bool EntryInRange(Program& p, std::optional<double> v, double lo, double hi, std::string_view refusal,
                  forms::Control& field) {
  // An unread value is refused just like one out of range, so callers can pass a reading straight
  // in and may dereference it once this returns true.
  if (v && *v >= lo && *v <= hi) return true;
  RefuseEntry(p, refusal, field);
  return false;
}

std::optional<double> ReadEntryAngle(std::string_view text) {
  std::array<double, 3> pieces{};  // degrees, minutes, seconds
  bool negative = false;
  std::string_view rest = text;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    // Each mark is looked for only after the one before it, which fixes their order: in "33m 5d
    // 0s" the degrees piece would be "33m 5", which is no number.
    const auto end = rest.find("dms"[i]);
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view piece = trimmed(rest.substr(0, end));
    rest.remove_prefix(end + 1);
    // Only the degrees may carry a sign.
    const bool sign = !piece.empty() && (piece.front() == '-' || piece.front() == '+');
    if (sign && i > 0) return std::nullopt;
    if (sign) negative = piece.front() == '-';
    const auto value = numtext::wholeNumber(piece);
    if (!value) return std::nullopt;
    // The sign is held in `negative`, so the pieces add up as magnitudes: "-117d 45.5m 0s" gives
    // 117 + 45.5/60, about 117.758, and is negated at the end. Adding to -117 directly would move
    // the angle towards zero.
    pieces[i] = std::fabs(*value);
  }
  // Written as "not below 60" so that a NaN is refused too.
  if (!trimmed(rest).empty() || !(pieces[1] < 60) || !(pieces[2] < 60)) return std::nullopt;
  const double magnitude = pieces[0] + (pieces[1] + pieces[2] / 60) / 60;
  return negative ? -magnitude : magnitude;
}

std::optional<EntryAngles> ReadEntryAngles(Program& p) {
  const auto latitude = ReadEntryAngle(p.nav().NavInitPosLAT.text());
  const auto longitude = ReadEntryAngle(p.nav().NavInitPosLON.text());
  // Both entries are read before this test, so two bad ones still show a single box.
  if (!latitude || !longitude) {
    p.prompts.messageBox(kAngleFormRequired, MsgButtons::Ok, MsgIcon::None, "Skytally - Error");
    return std::nullopt;
  }
  return EntryAngles{*latitude, *longitude};
}

namespace {

// A speed is one number, optionally followed by the unit the sentence's
// unit field names ("12.5 knots"); the number's text and that field.
struct TypedSpeed {
  // A view into the text given to typedSpeed, usable only while that text lives.
  std::string_view number;
  const char* unitField = "K,";
};

TypedSpeed typedSpeed(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // The match is case-sensitive and at the end only. Any other unit stays in the number's text, so
  // "12 mph" later fails as a number.
  for (const auto& [unit, field] : {std::pair{"m/sec", "M,"}, std::pair{"knots", "N,"}}) {
    if (text.ends_with(unit)) return {text.substr(0, text.size() - std::string_view(unit).size()), field};
  }
  return {text};
}

}  // namespace

std::optional<InitPosition> ReadInitPosition(Program& p, std::string_view directionRefusal, SpeedUnits units) {
  const auto angles = ReadEntryAngles(p);
  if (!angles) return std::nullopt;
  auto& nav = p.nav();
  InitPosition pos;
  pos.latitudeDeg = angles->latitudeDeg;
  pos.longitudeDeg = angles->longitudeDeg;
  if (!EntryInRange(p, pos.latitudeDeg, -90, 90, "Latitude must be between +/- 90 Degrees!", nav.NavInitPosLAT)) {
    return std::nullopt;
  }
  if (!EntryInRange(p, pos.longitudeDeg, -180, 180, "Longitude must be between +/- 180 Degrees!", nav.NavInitPosLON)) {
    return std::nullopt;
  }
  // Each value is the whole text as one number ("12abc" is no speed of 12),
  // a speed with its unit after it.
  const auto altitude = numtext::wholeNumber(nav.NavInitPosALT.text());
  if (!EntryInRange(p, altitude, -40000, 40000, "Altitude must be between +/- 40,000 Meters!", nav.NavInitPosALT)) {
    return std::nullopt;
  }
  const TypedSpeed typed = typedSpeed(nav.NavInitVelSpd.text());
  // A speed in knots would go out as that many metres per second.
  const bool unitCarried = units == SpeedUnits::SentenceField || std::string_view(typed.unitField) != "N,";
  // Knots meant for the binary message become an unread value here, so the test below refuses them
  // with the ordinary speed box.
  const auto speed = unitCarried ? numtext::wholeNumber(typed.number) : std::nullopt;
  if (!EntryInRange(p, speed, 0, 1000, "Speed must be between 0 - 1,000 m/sec!", nav.NavInitVelSpd)) {
    return std::nullopt;
  }
  const auto direction = numtext::wholeNumber(nav.NavInitVelDir.text());
  if (!EntryInRange(p, direction, 0, 360, directionRefusal, nav.NavInitVelDir)) return std::nullopt;
  // All three hold a value by now, since an unread one was refused by its range test.
  pos.altitudeM = *altitude;
  pos.speedMps = *speed;
  pos.directionDeg = *direction;
  return pos;
}

std::optional<std::string> NmeaAngleField(double degrees, int degreeDigits) {
  // Infinity and NaN have no integer value, so they are turned away before the rounding.
  if (!std::isfinite(degrees) || degreeDigits < 1 || degreeDigits > 3) return std::nullopt;
  // Rounded once, in thousandths of a minute, before degrees and minutes are split, so a carry
  // reaches the degrees and the minutes never print as 60.000. 9.999995 degrees is 599999.7,
  // rounded to 600000, which splits into 10 and 0: "1000.000" with two degree digits.
  const std::int64_t thousandths = numtext::roundHalfEven(std::fabs(degrees) * kThousandthsPerDegree);
  const std::int64_t whole = thousandths / kThousandthsPerDegree;
  const std::int64_t rest = thousandths % kThousandthsPerDegree;
  // Tested after the rounding, which can add a digit: 99.999999 degrees rounds to 100 and no
  // longer fits two digits.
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
  // The hook is optional; without it the rest of the switch still runs.
  if (p.hooks.ShowNativeEntries) p.hooks.ShowNativeEntries();
  WriteIniValue(p, ini::DataType, "BINARY");
  link::Delay(p, 1000);
  // Both menu items are set so that only the binary one is left checked.
  p.nav().MnuSetRcvr[1].setChecked(true);
  p.nav().MnuSetRcvr[0].setChecked(false);
  p.options().GPSDataType[1].setValue(true);
}

void SendInitTime(Program& p) {
  auto& nav = p.nav();
  SentenceItems items;
  items[0] = "PKZVINIT,";
  items[1] = "A,";
  // The position and velocity fields go out empty but keep their commas, so that time and date
  // stay in their places.
  for (int i = 2; i <= 12; ++i) items[static_cast<std::size_t>(i)] = ",";
  // The seconds are fixed at 00. Hour 9 and minute 5 give "090500,", and the next item turns 7
  // March 2024 into "070324,".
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
  const auto pos =
      ReadInitPosition(p, "Direction must be between 0 & 360 degrees! (CW from North)", SpeedUnits::SentenceField);
  // The user has already seen a box for the refused entry.
  if (!pos) return;
  // Within their ranges both angles fit their fields.
  const auto lat = NmeaAngleField(pos->latitudeDeg, 2);
  const auto lon = NmeaAngleField(pos->longitudeDeg, 3);
  if (!lat || !lon) return;

  SentenceItems items;
  items[0] = "PKZVINIT,";
  items[1] = "A,";
  items[2] = ",";
  items[3] = ",";
  // The hemisphere follows the typed sign, also that of "-0d 0m 0s".
  items[4] = *lat + ",";
  items[5] = std::signbit(pos->latitudeDeg) ? "S," : "N,";
  items[6] = *lon + ",";
  items[7] = std::signbit(pos->longitudeDeg) ? "W," : "E,";
  items[8] = numberField(pos->altitudeM);
  items[9] = numberField(pos->speedMps);
  // Read from the entry again because InitPosition has no unit. The number is not converted: "12.5
  // knots" goes out as "12.5,N,".
  items[10] = typedSpeed(p.nav().NavInitVelSpd.text()).unitField;
  items[11] = numberField(pos->directionDeg);
  items[12] = "T,";  // true north
  // Time and date stay empty here, the reverse of SendInitTime, in the same field layout.
  items[13] = ",";
  items[14] = ",";
  sendSentence(p, items);
  // Reached only with accepted entries, so a refused one does not replace the saved texts.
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
