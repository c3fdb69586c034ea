#include "link/pkt_stats.h"

#include <limits>

#include "platform/numtext.h"

namespace skytally::link {

void PktStats::count(bool bad) {
  // Each step on its own: a counter at its maximum skips only its increment.
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (bad && BadCount < kMax) ++BadCount;
  if (TotalCount < kMax) ++TotalCount;
  BadRatio = static_cast<double>(BadCount) / static_cast<double>(TotalCount);
}

std::string PktStats::text(std::string_view prefix) const {
  std::string s(prefix);
  s += numtext::format(BadCount, "##0");
  s += '/';
  s += numtext::format(TotalCount, "##0");
  s += " = ";
  s += numtext::format(BadRatio, "0.00%");
  return s;
}

}  // namespace skytally::link
