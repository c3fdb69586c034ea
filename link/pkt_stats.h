#pragma once
// Packet statistics: every received message of any protocol is counted here.
#include <cstdint>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::link {

struct PktStats {
  std::int32_t BadCount = 0;
  std::int32_t TotalCount = 0;
  double BadRatio = 0.0;

  // Counts one checked packet; a counter at its maximum stays there.
  void count(bool bad);
  void reset() { *this = PktStats{}; }
  // "Bad Data Pkts: 1/3 = 33.33%" with the given prefix.
  std::string text(std::string_view prefix) const;
};

inline constexpr std::string_view kDataStatsPrefix = "Bad Data Pkts: ";
inline constexpr std::string_view kHdrStatsPrefix = "Bad Hdr Pkts: ";

struct PacketCounters {
  PktStats DataPktStats;  // message bodies of all three protocols
  PktStats HdrPktStats;   // binary headers
  std::int32_t GoodDataPkts = 0;

  void reset() {
    DataPktStats.reset();
    HdrPktStats.reset();
    GoodDataPkts = 0;
  }
};

// One checked body of any protocol: DataBad, GoodDataPkts or the bad count,
// the total, and the data statistics label in the options window.
void CountDataPacket(Program& p, bool good);

}  // namespace skytally::link
