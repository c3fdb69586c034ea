#pragma once
// Test helpers: an NMEA sentence split into the field array the readers hand
// to the decoder, the kind the readers name it by, and a wall-clock time on a
// given local date.
#include <chrono>
#include <ctime>
#include <string>
#include <string_view>

#include "state/nmea_fields.h"

namespace testsupport {

// Fields of each kind, the address field included.
inline std::size_t NmeaFieldCount(std::string_view kind) {
  if (kind == "GGA") return 15;
  if (kind == "GSA") return 18;
  if (kind == "RMC" || kind == "BIT") return 12;
  if (kind == "ZCH") return 25;
  if (kind == "RID") return 6;
  return 20;  // GSV1..GSV3
}

// The decoder's kind for a sentence ("$GPGSV,3,2,..." is "GSV2"); empty for
// a sentence the decoder has no branch for.
inline std::string NmeaKind(std::string_view sentence) {
  if (sentence.find("GPGGA") != std::string_view::npos) return "GGA";
  if (sentence.find("GPGSA") != std::string_view::npos) return "GSA";
  if (sentence.find("GPRMC") != std::string_view::npos) return "RMC";
  if (const auto p = sentence.find("GPGSV,"); p != std::string_view::npos && p + 8 < sentence.size()) {
    return std::string("GSV") + sentence[p + 8];
  }
  if (sentence.find("PKZVZCH") != std::string_view::npos) return "ZCH";
  if (sentence.find("PKZVBIT") != std::string_view::npos) return "BIT";
  if (sentence.find("PKZVRID") != std::string_view::npos) return "RID";
  return {};
}

// Splits "$GPGGA,...*hh" into fields 1..count (field 1 the address without
// "$"; fields the sentence does not carry are empty) and the checksum text
// at count + 1. Index 0 is unused.
inline skytally::decode::NmeaFields SplitNmea(std::string_view sentence, std::size_t count) {
  if (!sentence.empty() && sentence.front() == '$') sentence.remove_prefix(1);
  std::string_view checksum;
  if (const auto star = sentence.find('*'); star != std::string_view::npos) {
    checksum = sentence.substr(star + 1, 2);
    sentence = sentence.substr(0, star);
  }
  skytally::decode::NmeaFields fields(count + 2);
  std::size_t k = 1;
  for (;;) {
    const auto comma = sentence.find(',');
    if (k <= count) fields[k] = std::string(sentence.substr(0, comma));
    ++k;
    if (comma == std::string_view::npos) break;
    sentence.remove_prefix(comma + 1);
  }
  fields[count + 1] = std::string(checksum);
  return fields;
}

// Noon of a local calendar date, so that no time zone moves the day.
inline std::chrono::system_clock::time_point LocalNoon(std::chrono::year_month_day date) {
  std::tm tm{};
  tm.tm_year = static_cast<int>(date.year()) - 1900;
  tm.tm_mon = static_cast<int>(static_cast<unsigned>(date.month())) - 1;
  tm.tm_mday = static_cast<int>(static_cast<unsigned>(date.day()));
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(std::mktime(&tm));
}

}  // namespace testsupport
