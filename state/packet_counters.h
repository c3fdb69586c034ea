#pragma once
// Packet statistics: every received message of any protocol is counted here
// (link/pkt_stats.h counts and words them).
#include <cstdint>
#include <string_view>

namespace skytally::link {

struct PktStats {
  std::int32_t BadCount = 0;
  std::int32_t TotalCount = 0;
  double BadRatio = 0.0;

  void reset() { *this = PktStats{}; }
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

}  // namespace skytally::link
