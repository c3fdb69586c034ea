#pragma once
// Counting checked packets into the statistics, and their text.
#include <string>
#include <string_view>

#include "state/packet_counters.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

// Counts one checked packet; a counter at its maximum stays there.
void CountPacket(PktStats& stats, bool bad);
// "Bad Data Pkts: 1/3 = 33.33%" with the given prefix.
std::string PktStatsText(const PktStats& stats, std::string_view prefix);

struct ReceiveState;

// One checked body of any protocol: DataBad, GoodDataPkts or the bad count,
// the total, and the data statistics label in the options window. DataBad
// is the program's receive state's, or that of the receive state given.
void CountDataPacket(Program& p, bool good);
void CountDataPacket(Program& p, ReceiveState& rx, bool good);

}  // namespace skytally::link
