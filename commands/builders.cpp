#include "commands/builders.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

#include "link/binary_frame.h"
#include "link/delay.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::commands {

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

constexpr std::uint16_t kFlagsEnable = 0x6700;
constexpr std::uint16_t kFlagsQuery = 0x6F00;
constexpr std::uint16_t kFlagsQueryNoNav = 0x0F00;
constexpr std::uint16_t kFlagsCommand = 0x0700;

constexpr std::uint16_t kEnableData[] = {0x0000, 0x0001, 0x0000};
constexpr std::uint16_t kBitData[] = {0x0000, 0x0000};
constexpr std::uint16_t kFactoryTestData[] = {0x5A5B};

// The message table: one row per command the program sends. Rows without
// data take theirs from the builder's argument.
constexpr CommandRow kMsg1003{1003, kFlagsEnable, RunCheck::UnlessTestRunning, kEnableData};
constexpr CommandRow kMsg1012{1012, kFlagsEnable, RunCheck::UnlessTestRunning, kEnableData};
constexpr CommandRow kMsg1136{1136, kFlagsEnable, RunCheck::UnlessTestRunning, kEnableData};
constexpr CommandRow kMsg1102{1102, kFlagsEnable, RunCheck::UnlessTestRunning, kEnableData};
constexpr CommandRow kQuery1000{1000, kFlagsQuery, RunCheck::None, {}};
constexpr CommandRow kQuery1011{1011, kFlagsQuery, RunCheck::None, {}};
constexpr CommandRow kQuery1002{1002, kFlagsQuery, RunCheck::None, {}};
constexpr CommandRow kQuery1136{1136, kFlagsQueryNoNav, RunCheck::None, {}};
constexpr CommandRow kQuery1138{1138, kFlagsQueryNoNav, RunCheck::None, {}};
constexpr CommandRow kQuery1100{1100, kFlagsQueryNoNav, RunCheck::None, {}};
constexpr CommandRow kQuery1102{1102, kFlagsQueryNoNav, RunCheck::None, {}};
constexpr CommandRow kMsg1300{1300, kFlagsCommand, RunCheck::None, kBitData};
constexpr CommandRow kMsg1303{1303, kFlagsCommand, RunCheck::None, {}};
constexpr CommandRow kMsg1304{1304, kFlagsCommand, RunCheck::None, kFactoryTestData};
constexpr CommandRow kMsg1330{1330, kFlagsCommand, RunCheck::Always, {}};
constexpr CommandRow kMsg1331{1331, kFlagsCommand, RunCheck::UnlessTestRunning, {}};
constexpr CommandRow kMsg1338{1338, kFlagsCommand, RunCheck::UnlessTestRunning, {}};
constexpr CommandRow kMsg1212{1212, kFlagsCommand, RunCheck::None, {}};
constexpr CommandRow kMsg1217{1217, kFlagsCommand, RunCheck::None, {}};
constexpr CommandRow kMsg1200{1200, kFlagsCommand, RunCheck::None, {}};

constexpr std::uint16_t kValidPositionVelocity = 0x00F8;
constexpr std::uint16_t kValidDateTime = 0x0004;
// Pi as the receiver's scaling was worked out with it.
constexpr double kPi = 3.14159265358979;

constexpr std::uint16_t lowWord(std::int32_t v) { return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v)); }
constexpr std::uint16_t highWord(std::int32_t v) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16);
}

// A scaled value as a message field: the nearest whole number (a half to the
// even one), as 32-bit two's complement.
std::int32_t field32(double v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(numtext::roundHalfEven(v)));
}

std::uint16_t low16(std::int64_t v) { return static_cast<std::uint16_t>(static_cast<std::uint64_t>(v)); }

constexpr std::uint32_t kSerialNumberMax = 4294967295u;

// Today's local date as MM/DD/YY.
std::string todayText(Program& p) {
  const std::time_t t = std::chrono::system_clock::to_time_t(p.loop.now());
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%02d", (tm.tm_mon + 1) % 100, tm.tm_mday % 100, tm.tm_year % 100);
  return buf;
}

// A serial number as typed: a whole number 0 to 4294967295 and nothing else
// ("abc" or "12abc" would write serial 0 or 12 into the unit).
std::optional<std::uint32_t> serialNumberOf(std::string_view typed) {
  const auto value = numtext::wholeNumber(typed);
  if (!value || *value < 0 || *value > static_cast<double>(kSerialNumberMax) || *value != std::trunc(*value)) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(*value);
}

// Asks until the answer is a serial number in range; nullopt when the user
// gives up (Cancel, an empty answer, or Cancel at the range box).
std::optional<std::uint32_t> askSerialNumber(Program& p) {
  for (;;) {
    const auto answer = p.prompts.inputBox("Enter UUT SN:", "Enter Serial Number", "1");
    if (!answer || answer->empty()) return std::nullopt;
    if (const auto serialNumber = serialNumberOf(*answer)) return serialNumber;
    if (p.prompts.messageBox("SN value must be between 0 and 4294967295 ", MsgButtons::OkCancel, MsgIcon::None,
                             "SN Data Error") != MsgAnswer::Ok) {
      return std::nullopt;
    }
  }
}

// Asks until the answer is eight characters long (nothing else is checked).
std::optional<std::string> askManufacturingDate(Program& p) {
  for (;;) {
    const auto answer = p.prompts.inputBox("Enter UUT MFG DATE (MM/DD/YY):", "Enter Manufacturing Date", todayText(p));
    if (!answer || answer->empty()) return std::nullopt;
    if (answer->size() == 8) return *answer;
    if (p.prompts.messageBox("MFG DATE must be in the format of MM/DD/YY", MsgButtons::OkCancel, MsgIcon::None,
                             "DATE Format Error") != MsgAnswer::Ok) {
      return std::nullopt;
    }
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

}  // namespace

bool PassesRunCheck(Program& p, RunCheck check) {
  if (check == RunCheck::None || p.running()) return true;
  if (check == RunCheck::UnlessTestRunning && p.test.TestRunning != 0) return true;
  p.prompts.messageBox("You Must Select 'File-Run' from the Menu Bar First!", MsgButtons::Ok, MsgIcon::None,
                       "Skytally - Error");
  return false;
}

bool SendCommand(Program& p, const CommandRow& row) { return SendCommand(p, row, row.data); }

bool SendCommand(Program& p, const CommandRow& row, std::span<const std::uint16_t> data) {
  if (!PassesRunCheck(p, row.check)) return false;
  link::SendBinaryMsg(p, link::buildBinaryMsg(row.id, row.flags, data));
  return true;
}

void SendMsg1003(Program& p) { SendCommand(p, kMsg1003); }
void SendMsg1012(Program& p) { SendCommand(p, kMsg1012); }
void SendMsg1136(Program& p) { SendCommand(p, kMsg1136); }
void SendMsg1102(Program& p) { SendCommand(p, kMsg1102); }

void SendMsg1000Query(Program& p) { SendCommand(p, kQuery1000); }
void SendMsg1011Query(Program& p) { SendCommand(p, kQuery1011); }
void SendMsg1002Query(Program& p) { SendCommand(p, kQuery1002); }
void SendMsg1136Query(Program& p) { SendCommand(p, kQuery1136); }
void SendMsg1138Query(Program& p) { SendCommand(p, kQuery1138); }
void SendMsg1100Query(Program& p) { SendCommand(p, kQuery1100); }
void SendMsg1102Query(Program& p) { SendCommand(p, kQuery1102); }

void SendMsg1300(Program& p) { SendCommand(p, kMsg1300); }

void SendMsg1303(Program& p, std::int16_t restartCode) {
  const std::uint16_t data[] = {0x0000, restartCode == 1 ? std::uint16_t{0x8007} : std::uint16_t{0x8005}};
  SendCommand(p, kMsg1303, data);
}

void SendMsg1304(Program& p) { SendCommand(p, kMsg1304); }

void SendMsg1330(Program& p, std::string_view portSettings) {
  // Exact, case-sensitive: anything but the two faster speeds asks for 4800.
  std::uint16_t baudCode = 0x0005;
  if (portSettings == "19200,n,8,1") {
    baudCode = 0x0007;
  } else if (portSettings == "9600,n,8,1") {
    baudCode = 0x0006;
  }
  const std::uint16_t data[] = {0x0000, 0x0001, 0x0001, 0x0000, 0x0000, baudCode, 0, 0, 0, 0, 0, 0, 0, 0};
  SendCommand(p, kMsg1330, data);
}

void SendMsg1331(Program& p, std::string_view dataType) {
  const std::uint16_t data[] = {0x0000, 0x0000, dataType == "NMEA" ? std::uint16_t{0x0001} : std::uint16_t{0x0000}};
  SendCommand(p, kMsg1331, data);
}

void SendMsg1212(Program& p, std::int16_t maskAngleMilliradians) {
  const std::uint16_t data[] = {0x0000, static_cast<std::uint16_t>(maskAngleMilliradians)};
  SendCommand(p, kMsg1212, data);
}

void SendMsg1217(Program& p, std::int32_t ehpeCm, std::int32_t evpeCm) {
  const std::uint16_t data[] = {0x0000,          0x0000,         0x0000,          lowWord(ehpeCm),
                                highWord(ehpeCm), lowWord(evpeCm), highWord(evpeCm)};
  SendCommand(p, kMsg1217, data);
}

void SendMsg1200(Program& p, const Msg1200Data& data) { SendCommand(p, kMsg1200, data); }

Msg1200Data InitPositionData(const InitPosition& pos) {
  Msg1200Data data{};
  data[1] = kValidPositionVelocity;
  // Words 17 to 26 of the message are data words 12 to 21; the order of the
  // products is the receiver's.
  const std::int32_t lat = field32(pos.latitudeDeg * 2 * kPi / 360 * 1e8);
  const std::int32_t lon = field32(pos.longitudeDeg * 1e8 * kPi / 180);
  const std::int32_t alt = field32(pos.altitudeM * 100);
  const std::int32_t spd = field32(pos.speedMps * 100);
  const std::int32_t dir = field32(pos.directionDeg * 1000 * kPi / 180);
  data[11] = lowWord(lat);
  data[12] = highWord(lat);
  data[13] = lowWord(lon);
  data[14] = highWord(lon);
  data[15] = lowWord(alt);
  data[16] = highWord(alt);
  data[17] = lowWord(spd);
  data[18] = highWord(spd);
  data[19] = lowWord(dir);
  return data;
}

Msg1200Data InitTimeData(const InitTime& t) {
  Msg1200Data data{};
  data[1] = kValidDateTime;
  // Words 11 to 15 of the message.
  data[5] = low16(t.day);
  data[6] = low16(t.month);
  data[7] = low16(t.year);
  data[8] = low16(t.hour);
  data[9] = low16(t.minute);
  return data;
}

std::array<std::uint16_t, 16> SerialAndDateWords(std::uint32_t serialNumber, std::string_view date) {
  std::array<std::uint16_t, 16> data{};
  data[1] = static_cast<std::uint16_t>(serialNumber & 0xFFFF);
  data[2] = static_cast<std::uint16_t>(serialNumber >> 16);
  for (std::size_t i = 0; i < 4 && 2 * i + 1 < date.size(); ++i) {
    const auto first = static_cast<std::uint8_t>(date[2 * i]);
    const auto second = static_cast<std::uint8_t>(date[2 * i + 1]);
    data[3 + i] = static_cast<std::uint16_t>(second << 8 | first);
  }
  return data;
}

std::string FrameKeldorMsg(std::string_view command) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < command.size() && i < 2; ++i) sum ^= static_cast<std::uint8_t>(command[i]);
  for (std::size_t i = 2; i + 1 < command.size(); i += 2) {
    sum ^= static_cast<std::uint8_t>(hexDigit(command[i]) << 4 | hexDigit(command[i + 1]));
  }
  char check[3];
  std::snprintf(check, sizeof check, "%02X", static_cast<unsigned>(sum));
  return "@@" + std::string(command) + check + "\r\n";
}

void SetSerialAndDate(Program& p) {
  if (!PassesRunCheck(p, kMsg1338.check)) return;
  const auto serialNumber = askSerialNumber(p);
  if (!serialNumber) return;
  const auto date = askManufacturingDate(p);
  if (!date) return;

  SendMsg1304(p);
  link::Delay(p, 8000);
  if (p.hooks.ResetDisplays) p.hooks.ResetDisplays();

  // Switches a Keldor receiver to the binary protocol.
  if (p.hooks.SendKeldorMsg) p.hooks.SendKeldorMsg(FrameKeldorMsg("Wb01"));
  p.rx.KeldorSwitchedToBinary = 1;

  if (p.hooks.ShowNativeProtocolMenus) p.hooks.ShowNativeProtocolMenus();

  const auto data = SerialAndDateWords(*serialNumber, *date);
  const auto message = link::buildBinaryMsg(kMsg1338.id, kMsg1338.flags, data);

  // The receiver takes the serial number only once it navigates. Waiting
  // stops when the command could no longer be given (stopped, no test) or
  // the program ends; then nothing is sent.
  while (p.nav().NavStat.caption().find('G') == std::string::npos) {
    if (p.loop.ended() || !(p.running() || p.test.TestRunning != 0)) return;
    link::Delay(p, 1000);
  }
  link::SendBinaryMsg(p, message);
}

}  // namespace skytally::commands
