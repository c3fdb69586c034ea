#pragma once
// Builders of the native binary command messages. Each lays out the words,
// has both checksums computed and hands the message to the binary sender.
// A refused or cancelled command sends nothing.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::commands {

// Which Running check a command makes before anything is sent.
enum class RunCheck {
  None,               // the menus guard it; the production test calls it directly
  UnlessTestRunning,  // refused while stopped, unless a production test runs
  Always,             // refused while stopped, even during a test
};

// One command message: ID, flags word, check and, for commands without an
// argument, its data words (the count word is the number of data words).
struct CommandRow {
  std::uint16_t id;
  std::uint16_t flags;
  RunCheck check;
  std::span<const std::uint16_t> data;
};

// The Running check: true when the command may go out; otherwise shows the
// "File-Run" box and returns false.
bool PassesRunCheck(Program& p, RunCheck check);

// The one routine behind every builder: the check, the layout with both
// checksums, the send. `data` replaces the row's own data words when given.
// True when the message was handed to the sender.
bool SendCommand(Program& p, const CommandRow& row);
bool SendCommand(Program& p, const CommandRow& row, std::span<const std::uint16_t> data);

// Output enables (messages 1003, 1012, 1136, 1102); refused while stopped
// unless a production test runs.
void SendMsg1003(Program& p);
void SendMsg1012(Program& p);
void SendMsg1136(Program& p);
void SendMsg1102(Program& p);

// Queries: the header alone, no Running check.
void SendMsg1000Query(Program& p);
void SendMsg1011Query(Program& p);
void SendMsg1002Query(Program& p);
void SendMsg1136Query(Program& p);
void SendMsg1138Query(Program& p);
void SendMsg1100Query(Program& p);
// Message 1102 has no query of its own in the receiver's table; it is asked
// for as 1136 is, the other message that has both an enable and a query.
void SendMsg1102Query(Program& p);

// Built-in test, restart (code 1 is the production test's restart, anything
// else the menu's) and factory test; no Running check.
void SendMsg1300(Program& p);
void SendMsg1303(Program& p, std::int16_t restartCode);
void SendMsg1304(Program& p);

// Receiver serial set-up from a port settings text ("9600,n,8,1"); refused
// while stopped, even during a production test.
void SendMsg1330(Program& p, std::string_view portSettings);
// Receiver protocol: NMEA only for exactly "NMEA", otherwise binary.
void SendMsg1331(Program& p, std::string_view dataType);

// Elevation mask angle (message 1212): the angle in milliradians, signed.
// No Running check: the satellite window's button makes it.
void SendMsg1212(Program& p, std::int16_t maskAngleMilliradians);
// EHPE and EVPE thresholds for navigation (message 1217), in centimetres.
// No Running check: the error window's button makes it.
void SendMsg1217(Program& p, std::int32_t ehpeCm, std::int32_t evpeCm);

// Message 1200, the initial position and velocity or the initial date and
// time: 21 data words, the first always 0000 and the second the validity
// word. No Running check: the main window's entry buttons make it.
inline constexpr std::size_t kMsg1200DataWords = 21;
using Msg1200Data = std::array<std::uint16_t, kMsg1200DataWords>;
void SendMsg1200(Program& p, const Msg1200Data& data);

// The position and velocity data of message 1200 (validity 0x00F8): latitude
// and longitude in 1e-8 radians, altitude and speed in hundredths, each two
// words low first; the direction in milliradians, one word. Values are
// rounded half to even and taken as 32-bit two's complement.
struct InitPosition {
  double latitudeDeg = 0;
  double longitudeDeg = 0;
  double altitudeM = 0;
  double speedMps = 0;
  double directionDeg = 0;
};
Msg1200Data InitPositionData(const InitPosition& pos);

// The date and time data of message 1200 (validity 0x0004): day, month,
// year (all its digits), hour and minute, one word each (the low 16 bits).
struct InitTime {
  std::int64_t day = 0;
  std::int64_t month = 0;
  std::int64_t year = 0;
  std::int64_t hour = 0;
  std::int64_t minute = 0;
};
Msg1200Data InitTimeData(const InitTime& t);

// Unit serial number and manufacturing date: asks for both, sends the factory
// test, switches a Keldor receiver to the binary protocol and, once the
// receiver navigates, sends message 1338.
void SetSerialAndDate(Program& p);

// The data words of message 1338: the serial number low word first, then the
// eight date characters two to a word (the first of each pair in the low byte).
// `date` must be eight characters long.
std::array<std::uint16_t, 16> SerialAndDateWords(std::uint32_t serialNumber, std::string_view date);

// A "@@" command ("Wb01": two ID letters, then body bytes as hex pairs)
// framed for sending: "@@", the command, the XOR of the ID letters and body
// bytes as two upper-case hex digits, CR LF.
std::string FrameKeldorMsg(std::string_view command);

}  // namespace skytally::commands
