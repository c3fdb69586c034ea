/*
 * Turns one received Keldor message, named by its two-letter id in capitals, into display texts,
 * captions, channel list rows or a message box. DecodeKeldorMsg runs pending events and then hands
 * the byte array to the handler that kHandlers pairs with the id. The handlers pick big-endian
 * fields out by fixed index, with the data after the four header characters starting at index 5.
 * Ea fills the navigation captions and the channel list; Ad, Ae, Af and Ag write into the same
 * NavText and SatText tables and also show a box. The remaining handlers report through boxes, and
 * two of them change receive state: En clears its show flag and Wb switches the protocol.
 */
#include "decode/keldor_decoder.h"

#include <array>
#include <string>

#include "decode/latlon.h"
#include "decode/lists.h"
#include "decode/pps_interval.h"
#include "platform/ansi_text.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/channel_fm.h"
#include "windows/navigation_fm.h"

namespace skytally::decode {

namespace {

using Bytes = link::KeldorByteArray;
using platform::AnsiShown;

constexpr char kTab = '\t';
constexpr char kCr = '\r';
constexpr std::string_view kReceivedTitle = "Keldor Message Received";
// 60 minutes of 60 seconds of 1000 milliarcseconds: a raw value of 324000000 is 90 degrees.
constexpr double kMasPerDegree = 3600000.0;
constexpr int kKeldorChannels = 8;

// ---- fields: big-endian, byte k of the message at index k ------------------

std::uint8_t u8(const Bytes& b, int k) { return b[static_cast<std::size_t>(k)]; }

// Two-byte fields (year, speed, course, limits) read as 0 to 65535.
std::uint16_t u16(const Bytes& b, int k) { return static_cast<std::uint16_t>(u8(b, k) << 8 | u8(b, k + 1)); }

// Each byte is widened before its shift, because a plain byte would become a signed int and a top
// byte of 80 or more would run into the sign bit. Bytes 00 00 01 2C give 300. No index is checked
// here, so the array must reach k + 3.
std::uint32_t u32(const Bytes& b, int k) {
  return std::uint32_t{u8(b, k)} << 24 | std::uint32_t{u8(b, k + 1)} << 16 | std::uint32_t{u8(b, k + 2)} << 8 |
         u8(b, k + 3);
}

// The same four bytes as two's complement: FF FF FF FF is -1 here and 4294967295 through u32.
std::int32_t s32(const Bytes& b, int k) { return static_cast<std::int32_t>(u32(b, k)); }

// Bit 0 is the lowest: 50 hex has bits 4 and 6 set.
bool bit(std::uint32_t value, int n) { return ((value >> n) & 1u) != 0; }

// ---- texts -----------------------------------------------------------------

std::string twoDigits(unsigned v) {
  // Pads but does not cut: 7 gives "07", 123 stays "123".
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 1, '0');
  return s;
}

void box(Program& p, const std::string& text, std::string_view title) {
  p.prompts.messageBox(text, platform::MsgButtons::Ok, platform::MsgIcon::None, title);
}

// A latitude or longitude in milliarcseconds into its NavText slot (kept when
// the format is none of the three) and its hemisphere.
std::string position(Program& p, std::int32_t mas, bool isLongitude, std::string& text) {
  // The division is in floating point, so fractions of a degree survive: -270000000 gives -75.0,
  // which is " W" as a longitude and " S" as a latitude. Exactly zero counts as north or east. The
  // hemisphere follows the new value even when the text is kept.
  const double degrees = mas / kMasPerDegree;
  if (auto f = FormatLatLon(degrees, isLongitude, p.ui.LatLonFormat)) text = std::move(f->text);
  return degrees < 0 ? (isLongitude ? " W" : " S") : (isLongitude ? " E" : " N");
}

// ---- Ea: position, status and channels -------------------------------------

constexpr std::array<std::string_view, 9> kTrackingModes = {"CdSrch", "CdAcqu", "AgcSet", "PreAcq", "BitSyn",
                                                            "MsgSyn", "SatTme", "EphAcq", "Av4Pos"};

// The index is the bit number in the status byte. Each text starts with a blank because several
// can be set and are joined without a separator: 24 hex (bits 2 and 5) reads " Diff Fix 3D Fix".
constexpr std::array<std::string_view, 8> kReceiverStatus = {" Bad Almanac", " < 3 SAT's vis", " Diff Fix",
                                                             " Acq SAT's",   " 2D Fix",         " 3D Fix",
                                                             " Poor Geo (DOP>12)", " Pos Prop Mode"};

// Builds the table entries and the finished list line of channel c, counted from 1 as the tables
// are. The four bytes are satellite, tracking mode, level and status.
void eaChannel(Program& p, const Bytes& b, int c) {
  auto& t = p.tables;
  const auto i = static_cast<std::size_t>(c);
  // Channel 1 starts at 41 and channel 8 at 69, so the last block ends at 72, just before the
  // receiver status at 73.
  const int at = 37 + 4 * c;
  const std::uint8_t mode = u8(b, at + 1);
  const std::uint8_t status = u8(b, at + 3);
  const std::string level = std::to_string(u8(b, at + 2));
  t.ChanPRN[i] = std::to_string(u8(b, at));
  // A mode past the end of the table leaves the column empty instead of reading beyond it.
  t.ChanFlag4[i] = mode < kTrackingModes.size() ? std::string(kTrackingModes[mode]) : std::string();
  t.ChanText[i] = t.ChanPRN[i] + ":" + level;
  // A later flag replaces an earlier one of the same column.
  t.ChanFlag1[i] = "------ -- ------";
  t.ChanFlag3[i] = "----";
  t.ChanFlag2[i] = "----";
  // The order of these tests is the priority: in ChanFlag2 bit 6 beats bit 4, which beats bit 3,
  // and in ChanFlag1 bit 7 beats bit 1. Status 92 hex (bits 7, 4 and 1) gives POSITION and HEALTH,
  // and ChanFlag3 keeps its dashes.
  if (bit(status, 1)) t.ChanFlag1[i] = "TIME";
  if (bit(status, 3)) t.ChanFlag2[i] = "INAC";
  if (bit(status, 4)) t.ChanFlag2[i] = "HEALTH";
  if (bit(status, 5)) t.ChanFlag3[i] = "SPOOF";
  if (bit(status, 6)) t.ChanFlag2[i] = "MOMEMTUM";
  if (bit(status, 7)) t.ChanFlag1[i] = "POSITION";
  // The satellite number has to come first, since eaChannelList finds a line's satellite again
  // through PrnField.
  std::string line = t.ChanPRN[i];
  for (const std::string* flag : {&t.ChanFlag4[i], &t.ChanFlag3[i], &t.ChanFlag2[i], &t.ChanFlag1[i]}) {
    line.append(1, kTab).append(*flag);
  }
  t.ChanLine[i] = line.append(1, kTab).append("    ").append(level);
}

// The channel list holds one row per satellite of the eight channel lines:
// a row of the same satellite is rewritten, a new satellite (not 0) gets a
// row, and every row that is none of the eight lines goes.
void eaChannelList(Program& p) {
  const auto& lines = p.tables.ChanLine;
  auto& list = p.channels().Channel_List;
  for (int c = 1; c <= kKeldorChannels; ++c) {
    const std::string& line = lines[static_cast<std::size_t>(c)];
    const std::string_view key = PrnField(line);
    bool matched = false;
    // The search goes on after a match, so every row of this satellite gets the new line. When two
    // channels track one satellite, the later channel's line is the one that remains.
    for (int r = 0; r < list.listCount(); ++r) {
      if (PrnField(list.items()[static_cast<std::size_t>(r)]) == key) {
        list.setList(r, line);
        matched = true;
      }
    }
    // An idle channel reporting satellite 0 adds no row, while several new satellites each append
    // one at the end.
    if (!matched && numtext::leadingNumber(key) != 0) list.addItem(line);
  }
  // Runs from the last row up, because a removal shifts the rows below it and a forward loop would
  // skip one. The whole line is compared, which works only because the first pass has already
  // brought the rows up to date.
  for (int r = list.listCount() - 1; r >= 0; --r) {
    const std::string& row = list.items()[static_cast<std::size_t>(r)];
    bool current = false;
    for (int c = 1; c <= kKeldorChannels; ++c) current = current || row == lines[static_cast<std::size_t>(c)];
    if (!current) list.removeItem(r);
  }
}

void decodeEa(Program& p, Bytes& b) {
  auto& t = p.tables;
  // Bytes 3 and 9 followed by 07 D0 give "03-09-2000". Date and time are both written before the
  // 1PPS logging below, which would otherwise carry the previous message's values.
  t.NavText[15] = twoDigits(u8(b, 5)) + "-" + twoDigits(u8(b, 6)) + "-" + std::to_string(u16(b, 7));
  p.nav().NavUTCDate.setCaption("UTC Date:  " + t.NavText[15]);
  t.NavText[7] = twoDigits(u8(b, 9)) + ":" + twoDigits(u8(b, 10)) + ":" + twoDigits(u8(b, 11));
  p.nav().NavTimeOfDay.setCaption("UTC Time:  " + t.NavText[7]);
  // The 1PPS line carries this message's date and time.
  if (p.rec.PpsLogging == 1) LogPpsInterval(p);

  const std::string ns = position(p, s32(b, 16), false, t.NavText[1]);
  p.nav().NavLat.setCaption("Latitude: " + t.NavText[1] + ns);
  const std::string ew = position(p, s32(b, 20), true, t.NavText[2]);
  p.nav().NavLon.setCaption("Longitude: " + t.NavText[2] + ew);

  // Hundredths of a meter, signed: 12345 is 123.45. The caption is made from the number read back
  // out of this text, so the slot must stay readable by leadingNumber.
  t.NavText[3] = numtext::signColumn(s32(b, 24) / 100.0);
  p.nav().NavAlt.setCaption("Altitude: " + numtext::format(numtext::leadingNumber(t.NavText[3]), "##0.00") +
                            " meters");
  // Unsigned hundredths, so 1234 shows as 12.34 and the largest speed is 655.35. The course below
  // is in tenths: 2705 shows as 270.5.
  t.NavText[4] = numtext::format(u16(b, 32) / 100.0, "##0.00");
  p.nav().NavSpeed.setCaption("Speed Over Ground: " + t.NavText[4] + " m/s");
  t.NavText[5] = numtext::format(u16(b, 34) / 10.0, "##0.0");
  p.nav().NavCourse.setCaption("Course Over Ground: " + t.NavText[5] + " deg");
  t.NavText[10] = std::to_string(u8(b, 39));
  p.nav().NavTotSatVisible.setCaption("Total Satellites Visible: " + t.NavText[10]);
  t.NavText[11] = std::to_string(u8(b, 40));
  p.nav().NavTotSatUsed.setCaption("Total Satellites Used in Solution: " + t.NavText[11]);

  // All eight lines must be rebuilt before eaChannelList runs, since it removes each row that
  // equals none of them.
  for (int c = 1; c <= kKeldorChannels; ++c) eaChannel(p, b, c);
  p.channels().Channel_List_Lbl.setCaption(std::string(kKeldorChannelListHeader));
  // The list keeps these lines as they are: the native rebuild of the
  // channel lines would put them in another layout and drop their levels.
  eaChannelList(p);

  const std::uint8_t status = u8(b, 73);
  std::string text = "NavStatus:";
  for (int n = 0; n < 8; ++n) {
    if (bit(status, n)) text += kReceiverStatus[static_cast<std::size_t>(n)];
  }
  p.nav().NavStat.setCaption(text);
  // Has to stay last: from here on every field of the array reads as zero. The other handlers
  // leave their bytes as received.
  b.fill(0);
}

// ---- Cj, At, Aw, Bo, En: identity, modes, UTC offset, time RAIM ------------

void decodeCj(Program& p, Bytes& b) {
  // Starts at index 1, so the header characters are shown along with the identity text.
  std::string text;
  for (int k = 1; k <= 294; ++k) text += AnsiShown(u8(b, k));
  box(p, text, "Keldor Receiver ID Msg");
}

// A mode reply: the prompt with the name of the mode the receiver reports
// (none for a mode the menu does not have), whose item of the change menu
// alone then carries the check mark.
void modeReply(Program& p, std::uint8_t mode, std::string_view prompt, std::initializer_list<std::string_view> names,
               forms::ControlArray<forms::MenuItem>& changeItems, std::string_view title) {
  std::string text(prompt);
  // A mode without a name leaves the check marks as they were and shows the prompt alone. The
  // number of names also sets how many menu items are touched, so names and menu items must agree
  // in count and order.
  if (mode < names.size()) {
    text += *(names.begin() + mode);
    for (int i = 0; i < static_cast<int>(names.size()); ++i) changeItems[i].setChecked(i == mode);
  }
  box(p, text, title);
}

void decodeAt(Program& p, Bytes& b) {
  modeReply(p, u8(b, 5), "Position Hold Mode: ", {"Disabled", "Enabled", "Automatic Site Survey in Progress..."},
            p.nav().mnuKeldorTypeATChg, "Keldor Position Hold Mode");
}

void decodeAw(Program& p, Bytes& b) {
  modeReply(p, u8(b, 5), "Time Mode: ", {"GPS", "UTC"}, p.nav().mnuKeldorTypeAWChg, "Keldor Time Mode");
}

void decodeBo(Program& p, Bytes& b) {
  box(p, "UTC Offset = " + numtext::signColumn(u8(b, 5)) + " seconds", "Keldor UTC Offset Status Message");
}

// A value past the list gives an empty text, so its line in the box shows just the label. The
// views refer to string literals and therefore outlive the list itself.
std::string_view pick(std::uint8_t v, std::initializer_list<std::string_view> texts) {
  return v < texts.size() ? *(texts.begin() + v) : std::string_view();
}

void decodeEn(Program& p, Bytes& b) {
  // The box is shown only on request: the flag must be nonzero beforehand, and it is cleared once
  // the box call returns. Further En messages are then ignored until it is set again.
  if (p.rx.KeldorEnShow == 0) return;
  std::string text = "@@En\r\r";
  const auto line = [&text](std::string_view label, int tabs, const std::string& value) {
    text.append(label).append(static_cast<std::size_t>(tabs), kTab).append(value).append(1, kCr);
  };
  const std::uint8_t rate = u8(b, 5);
  // Zero means the message is sent only when asked for; 5 shows as "5 sec".
  line("RAIM Output Msg Rate: ", 1, rate == 0 ? "Polled" : std::to_string(rate) + " sec");
  line("RAIM Algorithm: ", 2, u8(b, 6) == 1 ? "ON" : "OFF");
  line("RAIM Alarm Limit: ", 2, std::to_string(u16(b, 7)) + "nS");
  line("1PPS Control: ", 2,
       std::string(pick(u8(b, 9), {"Always OFF", "Always ON", "ON if Tracking >= 1 Sat",
                                   "ON if RAIM Alg is within Alarm Limits"})));
  line("Pulse Status: ", 2, u8(b, 20) == 1 ? "ON" : "OFF");
  line("1PPS Pulse Sync: ", 2, u8(b, 21) == 1 ? "Referenced to UTC" : "Referenced to GPS time");
  line("Time RAIM Solution Status: ", 1,
       std::string(pick(u8(b, 22), {"OK: within limits", "ALARM: Limit exceeded",
                                    "UNKNOWN: Threshold too low/RAIM Off/Insufficient Sat's"})));
  line("Time RAIM Status: ", 2,
       std::string(pick(u8(b, 23), {"Detection and Isolation Possible", "Detection Only Possible",
                                    "Neither Detection or Isolation Possible"})));
  line("Est Time Solution Accuracy: ", 1, std::to_string(u16(b, 24)) + "nS");
  line("Time Error of 1PPS: ", 1, std::to_string(u8(b, 26)) + "nS");
  // Eight groups of five bytes, a satellite number and a four-byte count: the first starts at 27,
  // the last at 62 and ends at 66.
  for (int k = 0; k < 8; ++k) {
    // Shown as received, also a count of 2^31 ns or more.
    text.append("SAT ID: ").append(std::to_string(u8(b, 27 + 5 * k))).append(3, kTab);
    text.append("Fractional GPS: ").append(std::to_string(u32(b, 28 + 5 * k))).append("nS").append(1, kCr);
  }
  box(p, text, kReceivedTitle);
  p.rx.KeldorEnShow = 0;
}

// ---- Ad, Ae, Af, Ag: setting replies ---------------------------------------

void decodeLatLonSetting(Program& p, Bytes& b, bool isLongitude) {
  // These are the slots Ea fills too, so a setting reply replaces the position text until the next
  // Ea message.
  std::string& text = p.tables.NavText[isLongitude ? 2 : 1];
  const std::string hemisphere = position(p, s32(b, 5), isLongitude, text);
  box(p, (isLongitude ? "Longitude: " : "Latitude: ") + text + hemisphere, kReceivedTitle);
}

void decodeAd(Program& p, Bytes& b) { decodeLatLonSetting(p, b, false); }
void decodeAe(Program& p, Bytes& b) { decodeLatLonSetting(p, b, true); }

void decodeAf(Program& p, Bytes& b) {
  std::string& text = p.tables.NavText[3];
  // Shares its slot with the Ea altitude but is written in another number format; the box again
  // formats the value read back from the text.
  text = numtext::general(s32(b, 5) / 100.0);
  box(p, "Height: " + numtext::format(numtext::leadingNumber(text), "####0.00") + " meters", kReceivedTitle);
}

void decodeAg(Program& p, Bytes& b) {
  p.tables.SatText[1] = numtext::format(u8(b, 5), "#0");
  box(p, "Mask Angle: " + p.tables.SatText[1] + " deg", kReceivedTitle);
}

// ---- Fa, Cf, Wb, Az, As: self test, confirmations, cable delay ------------

void decodeFa(Program& p, Bytes& b) {
  struct Test {
    int bit;
    std::string_view label;
    int tabs;
  };
  // Bit 11 has no entry and is therefore not reported; bits 14 and 15 are handled after the loop.
  // A set bit means failure: 8200 hex reports ROM Test FAILED and an open antenna, everything else
  // PASSED.
  constexpr std::array<Test, 13> kTests = {{{0, "CH1 Correlation Test", 1},
                                            {1, "CH2 Correlation Test", 1},
                                            {2, "CH3 Correlation Test", 1},
                                            {3, "CH4 Correlation Test", 1},
                                            {4, "CH5 Correlation Test", 1},
                                            {5, "CH6 Correlation Test", 1},
                                            {6, "CH7 Correlation Test", 1},
                                            {7, "CH8 Correlation Test", 1},
                                            {8, "1kHz Presence Test", 1},
                                            {9, "ROM Test", 2},
                                            {10, "RAM Test", 2},
                                            {12, "Temp Sensor Test", 2},
                                            {13, "RTC Comm & Time Test", 1}}};
  const std::uint16_t word = u16(b, 5);
  std::string text;
  for (const Test& t : kTests) {
    text.append(t.label).append(static_cast<std::size_t>(t.tabs), kTab);
    text.append(bit(word, t.bit) ? "FAILED" : "PASSED").append(1, kCr);
  }
  // Bits 15 and 14: open and shorted; both set reads as shorted.
  if (bit(word, 14)) {
    text += "Antenna SHORTED!\tFAILED\r";
  } else if (bit(word, 15)) {
    text += "Antenna OPEN!\tFAILED\r";
  } else {
    text += "Antenna Properly Connected\tPASSED\r";
  }
  box(p, text, "Keldor Self Test Results");
}

void decodeCf(Program& p, Bytes&) { box(p, "@@Cf\r\rReceiver has been Set to Defaults\r", kReceivedTitle); }

void decodeWb(Program& p, Bytes&) {
  box(p, "@@Wb\r\rReceiver has been set to Tessaron Protocol\r", kReceivedTitle);
  // From the next byte on the receive loop reads native binary messages.
  p.rx.KeldorSwitchedToBinary = 1;
}

void decodeAz(Program& p, Bytes& b) {
  box(p, "@@Az\r\r1PPS Cable Delay = " + std::to_string(s32(b, 5)) + "\r", kReceivedTitle);
}

void decodeAs(Program& p, Bytes& b) {
  // The position-hold position stays in the box: no display text changes.
  std::string lat, lon;
  // Local strings take the place of the NavText slots. They start empty, so a format that is none
  // of the three leaves only the hemisphere in the box.
  const std::string ns = position(p, s32(b, 5), false, lat);
  const std::string ew = position(p, s32(b, 9), true, lon);
  std::string text = "@@As\r\rLatitude: " + lat + ns + "\rLongitude: " + lon + ew + "\rHeight: ";
  text += numtext::format(s32(b, 13) / 100.0, "##0.00") + " meters\r";
  box(p, text, kReceivedTitle);
}

// ---- dispatch ------------------------------------------------------------------

struct Handler {
  std::string_view id;
  void (*decode)(Program&, Bytes&);
};

// The ids are compared exactly and are all different, so their order does not matter. A new
// message needs its handler, an entry here and a larger array size.
constexpr std::array<Handler, 15> kHandlers = {{{"EA", decodeEa},
                                                {"CJ", decodeCj},
                                                {"AT", decodeAt},
                                                {"BO", decodeBo},
                                                {"EN", decodeEn},
                                                {"AD", decodeAd},
                                                {"AE", decodeAe},
                                                {"AF", decodeAf},
                                                {"AG", decodeAg},
                                                {"AW", decodeAw},
                                                {"FA", decodeFa},
                                                {"CF", decodeCf},
                                                {"WB", decodeWb},
                                                {"AZ", decodeAz},
                                                {"AS", decodeAs}}};

}  // namespace

// Events run before the lookup, so a handler sees flags and settings as those events left them. An
// id without an entry has no further effect.
void DecodeKeldorMsg(Program& p, std::string_view id, link::KeldorByteArray& bytes) {
  p.loop.doEvents();
  for (const Handler& h : kHandlers) {
    if (h.id == id) {
      h.decode(p, bytes);
      return;
    }
  }
}

}  // namespace skytally::decode
