#include "decode/latlon.h"

#include <cmath>

#include "platform/numtext.h"

namespace skytally::decode {

namespace {
constexpr std::string_view kSixDecimals = "#0.000000";

// Sign-column whole degrees: ' 33', '-117', and ' 0' also for -0.5.
std::string wholeDegrees(double v) { return numtext::signColumn(std::trunc(v)); }
}  // namespace

std::optional<LatLonText> FormatLatLon(double v, bool isLongitude, std::int16_t format) {
  if (format < 1 || format > 3 || !std::isfinite(v)) return std::nullopt;
  LatLonText out;
  if (isLongitude) {
    out.hemisphere = v < 0 ? " W" : " E";
  } else {
    out.hemisphere = v < 0 ? " S" : " N";
  }
  const double whole = std::trunc(v);
  const double minutes = (v - whole) * 60.0;
  const double wholeMinutes = std::trunc(minutes);
  const double seconds = (minutes - wholeMinutes) * 60.0;
  switch (format) {
    case 1:
      out.text = numtext::format(v, kSixDecimals) + "d ";
      break;
    case 2:
      out.text = wholeDegrees(v) + "d " + numtext::format(std::fabs(minutes), kSixDecimals) + "m ";
      break;
    default:
      out.text = wholeDegrees(v) + "d " + numtext::signColumn(std::fabs(wholeMinutes)) +
                 "m " + numtext::format(std::fabs(seconds), kSixDecimals) + "s ";
      break;
  }
  return out;
}

std::optional<LatLonText> FormatNmeaLatLon(std::string_view field, std::string_view hemisphereField,
                                           bool isLongitude, std::int16_t format) {
  if (format < 1 || format > 3) return std::nullopt;
  const std::size_t n = isLongitude ? 3 : 2;
  const std::string_view deg = field.substr(0, n);
  const std::string_view min = field.size() > n ? field.substr(n, 2) : std::string_view{};
  LatLonText out;
  out.hemisphere = std::string(hemisphereField);
  out.text = std::string(deg) + "d ";
  if (format >= 2) out.text += std::string(min) + "m ";
  if (format == 3) {
    const std::size_t point = field.find('.');
    const double fraction = point == std::string_view::npos ? 0.0 : numtext::leadingNumber(field.substr(point));
    out.text += numtext::general(fraction * 60.0) + "s ";
  }
  return out;
}

}  // namespace skytally::decode
