#pragma once
// The receivers' proprietary command sentences: the switch to the binary
// protocol ($PKZVIPRO) and the initial time or position and velocity
// ($PKZVINIT), with the entry readings they share with the binary path.
#include <optional>
#include <string>
#include <string_view>

namespace forms {
class Control;
}

namespace skytally {
struct Program;
}

namespace skytally::commands {

// An entered latitude or longitude in degrees: the entry is always typed as
// degrees, minutes and seconds ("33d45m30s", "33d45.5m0s", "33.758d0m0s"),
// and every piece is read, whatever format the program shows positions in:
// what was typed is what goes out. The lower-case "d", "m" and "s" end the
// pieces; a missing delimiter leaves the piece after it at 0. A "-" as first
// character after any blanks makes the minutes and seconds count south or
// west too ("-0d30m0s" is -0.5, " -10d30m0s" -10.5).
double ReadEntryAngle(std::string_view text);

// The title of the box that refuses an entered value.
inline constexpr std::string_view kEntryErrorTitle = "Data Entry Error";

// Refuses an entered value: the box with the text, then the focus back on
// the field it came from.
void RefuseEntry(Program& p, std::string_view text, forms::Control& field);
// Whether v lies within lo..hi (NaN never does); refused as above when not.
bool EntryInRange(Program& p, double v, double lo, double hi, std::string_view refusal, forms::Control& field);

// An angle as an NMEA field without its sign: degrees zero-padded to
// `degreeDigits` (2 latitude, 3 longitude), minutes to two digits, three
// decimals ("3305.500"). nullopt when the degrees need more digits.
std::optional<std::string> NmeaAngleField(double degrees, int degreeDigits);

// "$PKZVIPRO,0,RBIN*34" and CR LF: the sentence that switches a receiver
// talking NMEA to the native binary protocol.
std::string BinarySwitchSentence();

// The switch sentence to the receiver: on RS232 one character per write; on
// USB assigned once to the control, whose data type then becomes "BINARY".
void SendBinarySwitch(Program& p);

// Switches the receiver to the native binary protocol and the program with
// it; used by the production tests, so it makes no Running check.
void SetBinaryMode(Program& p);

// The initial UTC date and time of the main window's labels as a $PKZVINIT
// sentence to the serial port; saves the six labels.
void SendInitTime(Program& p);
// The six UTC labels into the settings file as shown, the offset first.
void SaveInitTimeLabels(Program& p);

// The initial position and velocity of the main window's entries as a
// $PKZVINIT sentence to the serial port, after range checks that refuse with
// a box; saves the five entries as typed.
void SendInitPosition(Program& p);
// The five position and velocity entries into the settings file as typed.
void SaveInitPositionEntries(Program& p);

}  // namespace skytally::commands
