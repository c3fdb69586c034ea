/*
 * Turns a coordinate into display text by two separate routes: a signed number is split
 * arithmetically, while an NMEA field is cut by character position. Both keep no state and hand
 * the hemisphere back apart from the text.
 */
#include "decode/latlon.h"

#include <cmath>
#include <utility>

#include "platform/numtext.h"

namespace skytally::decode {

namespace {
constexpr std::string_view kSixDecimals = "#0.000000";

// Sign-column whole degrees: ' 33', '-117', and ' 0' also for -0.5.
std::string wholeDegrees(double v) { return numtext::signColumn(std::trunc(v)); }
}  // namespace

std::optional<LatLonText> FormatLatLon(double v, bool isLongitude, std::int16_t format) {
  if (format < 1 || format > 3 || !std::isfinite(v)) return std::nullopt;
  // Truncation goes toward zero, so minutes and seconds carry the sign of v: -33.5125 gives -33,
  // -30.75 and -45. Hence the fabs calls below.
  const double whole = std::trunc(v);
  const double minutes = (v - whole) * 60.0;
  const double wholeMinutes = std::trunc(minutes);
  const double seconds = (minutes - wholeMinutes) * 60.0;
  std::string text;
  switch (format) {
    case 1:
      text = numtext::format(v, kSixDecimals) + "d ";
      break;
    case 2:
      text = wholeDegrees(v) + "d " + numtext::format(std::fabs(minutes), kSixDecimals) + "m ";
      break;
    default:
      text = wholeDegrees(v) + "d " + numtext::signColumn(std::fabs(wholeMinutes)) + "m " +
             numtext::format(std::fabs(seconds), kSixDecimals) + "s ";
      break;
  }
  // For -0.5 in formats 2 and 3 only this letter tells south or west, since the degrees read ' 0'.
  const char* hemisphere = isLongitude ? (v < 0 ? " W" : " E") : (v < 0 ? " S" : " N");
  return LatLonText{std::move(text), hemisphere};
}

std::optional<LatLonText> FormatNmeaLatLon(std::string_view field, std::string_view hemisphereField,
                                           bool isLongitude, std::int16_t format) {
  if (format < 1 || format > 3) return std::nullopt;
  const std::size_t n = isLongitude ? 3 : 2;
  const std::string_view deg = field.substr(0, n);
  // The size test matters because substr throws when its start lies beyond the end.
  const std::string_view min = field.size() > n ? field.substr(n, 2) : std::string_view{};
  std::string text = std::string(deg) + "d ";
  if (format >= 2) text += std::string(min) + "m ";
  if (format == 3) {
    // The seconds come from the decimals alone: "3345.1234" gives 0.1234 * 60 = 7.404.
    const std::size_t point = field.find('.');
    const double fraction = point == std::string_view::npos ? 0.0 : numtext::leadingNumber(field.substr(point));
    text += numtext::general(fraction * 60.0) + "s ";
  }
  return LatLonText{std::move(text), std::string(hemisphereField)};
}

}  // namespace skytally::decode
