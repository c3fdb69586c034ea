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

namespace {
constexpr numtext::Mask kCountMask("##0");
constexpr numtext::Mask kRatioMask("0.00%");
}  // namespace

std::string PktStats::text(std::string_view prefix) const {
  std::string s(prefix);
  s += numtext::format(BadCount, kCountMask);
  s += '/';
  s += numtext::format(TotalCount, kCountMask);
  s += " = ";
  s += numtext::format(BadRatio, kRatioMask);
  return s;
}

}  // namespace skytally::link
