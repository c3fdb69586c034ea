#pragma once
// Counting checked packets into the statistics, and their text.
#include <string>
#include <string_view>

#include "state/packet_counters.h"

namespace skytally::link {

// Counts one checked packet; a counter at its maximum stays there.
void CountPacket(PktStats& stats, bool bad);
// "Bad Data Pkts: 1/3 = 33.33%" with the given prefix.
std::string PktStatsText(const PktStats& stats, std::string_view prefix);

}  // namespace skytally::link
