#pragma once
// The receivers' proprietary command sentences: the switch to the binary
// protocol ($PKZVIPRO) and the initial time or position and velocity
// ($PKZVINIT), with the entry readings they share with the binary path.
#include <optional>
#include <string>
#include <string_view>

#include "commands/builders.h"

namespace forms {
class Control;
}

namespace skytally {
struct Program;
}

namespace skytally::commands {

// An entered latitude or longitude in degrees, read whole: an optional sign,
// then degrees, "d", minutes, "m", seconds, "s" (lower case), each piece a
// decimal number without a sign, minutes and seconds below 60, blanks
// between the pieces and at either end and nothing else ("33d45m30s",
// "-117d 45.5m 0s"). Every piece counts whatever format the program shows
// positions in: what was typed is what goes out. The sign turns the whole
// angle ("-0d 30m 0s" is -0.5, and -0 itself keeps its sign). nullopt for any
// other text ("N33d 45m 0s", "33d 45m 0s S", "33d 75m 0s"), so that a
// command refuses it instead of sending the numbers it starts with.
std::optional<double> ReadEntryAngle(std::string_view text);

// The box for a latitude or longitude entry that cannot be read as above.
inline constexpr std::string_view kAngleFormRequired =
    "You Must Enter LAT and LON data as XXXd YYm ZZs (The d,m,s delimiters are required by the software)!";

// The angles of the main window's latitude and longitude entries; nullopt
// after the box above when either cannot be read.
struct EntryAngles {
  double latitudeDeg = 0;
  double longitudeDeg = 0;
};
std::optional<EntryAngles> ReadEntryAngles(Program& p);

// The five position and velocity entries read whole and tested in the
// window's order: both angles (as ReadEntryAngles), then latitude,
// longitude, altitude, speed and direction against their ranges, the first
// that cannot be read or lies outside refused with its field's box (the
// direction's box is worded by the caller). nullopt after a box.
// The binary message carries metres per second: a speed there may name
// "m/sec" and no other unit. The sentence has a unit field of its own, so a
// speed for it may name "m/sec" or "knots".
enum class SpeedUnits { MetresPerSecond, SentenceField };
std::optional<InitPosition> ReadInitPosition(Program& p, std::string_view directionRefusal, SpeedUnits units);

// The title of the box that refuses an entered value.
inline constexpr std::string_view kEntryErrorTitle = "Data Entry Error";

// Refuses an entered value: the box with the text, then the focus back on
// the field it came from.
void RefuseEntry(Program& p, std::string_view text, forms::Control& field);
// Whether v was read and lies within lo..hi (NaN never does); refused as
// above when not.
bool EntryInRange(Program& p, std::optional<double> v, double lo, double hi, std::string_view refusal,
                  forms::Control& field);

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
// $PKZVINIT sentence to the serial port, after ReadInitPosition's tests;
// saves the five entries as typed.
void SendInitPosition(Program& p);
// The five position and velocity entries into the settings file as typed.
void SaveInitPositionEntries(Program& p);

}  // namespace skytally::commands
