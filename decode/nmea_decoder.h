#pragma once
// The NMEA decoder: one checksum-verified sentence, already split into its
// fields, becomes display texts, the satellite and channel tables, main-window
// captions and, while a production test runs, the test's checks.
#include <chrono>
#include <optional>
#include <string_view>

#include "state/nmea_fields.h"

namespace skytally {
struct Program;
}

namespace skytally::decode {

// kind: "GGA", "GSA", "GSV1".."GSV3", "RMC", "ZCH", "BIT" or "RID" (exact);
// any other kind does nothing. The GSV, ZCH, BIT and RID branches empty every
// field when they are done (a decoded RID only: an ignored one keeps them).
void DecodeNMEAMsg(Program& p, std::string_view kind, NmeaFields& fields);

// A date shown on the Test window as mm-dd-yy (also "/" separators and
// four-digit years): two-digit years 80 to 99 are 19xx, 00 to 79 are 20xx.
// Nothing when the text is not a valid month-first date.
std::optional<std::chrono::year_month_day> ReadShownDate(std::string_view text);

}  // namespace skytally::decode
