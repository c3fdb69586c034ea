#pragma once
// The fields of one NMEA sentence as the readers split them: field 1 is the
// talker and type ("GPGGA"), the checksum text follows the last data field;
// index 0 is unused so that field numbers read as in the sentence layout.
#include <string>
#include <vector>

namespace skytally::decode {

using NmeaFields = std::vector<std::string>;

}  // namespace skytally::decode
