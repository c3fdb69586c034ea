#pragma once
// Latitude and longitude display texts in the three user formats
// (1 decimal degrees, 2 degrees and decimal minutes, 3 degrees, minutes and
// seconds). Every text ends in a blank; the caller appends the hemisphere.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace skytally::decode {

struct LatLonText {
  std::string text;
  std::string hemisphere;
};

// A signed angle in degrees: ' 33d  30m 45.000000s ' and " N"/" S" (" E"/" W"
// for a longitude; zero counts as north or east). Nothing for a format other
// than 1 to 3, so that the caller keeps its previous text.
std::optional<LatLonText> FormatLatLon(double degrees, bool isLongitude, std::int16_t format);

// An NMEA coordinate field (ddmm.mmmm, dddmm.mmmm for a longitude) shown as
// sent: whole degrees and minutes as their digits, only format 3 carries the
// fraction of the minutes, as seconds ('33d 45m 7.404s '). The hemisphere is
// the sentence's own field. An empty field gives "d m 0s " in format 3.
std::optional<LatLonText> FormatNmeaLatLon(std::string_view field, std::string_view hemisphereField,
                                           bool isLongitude, std::int16_t format);

// Format 3 text of an empty NMEA coordinate: the sentence carries no position.
inline constexpr std::string_view kNoNmeaPosition = "d m 0s ";

}  // namespace skytally::decode
