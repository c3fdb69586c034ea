#include "link/pkt_stats.h"

#include <charconv>
#include <limits>

#include "platform/numtext.h"
#include "state/program.h"
#include "windows/options.h"

namespace skytally::link {

void CountPacket(PktStats& stats, bool bad) {
  // Each step on its own: a counter at its maximum skips only its increment.
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (bad && stats.BadCount < kMax) ++stats.BadCount;
  if (stats.TotalCount < kMax) ++stats.TotalCount;
  stats.BadRatio = static_cast<double>(stats.BadCount) / static_cast<double>(stats.TotalCount);
}

namespace {
constexpr numtext::Mask kRatioMask("0.00%");

// A count as its "##0" text: its decimal digits.
void appendCount(std::string& s, std::int32_t n) {
  char digits[12];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}
}  // namespace

std::string PktStatsText(const PktStats& stats, std::string_view prefix) {
  std::string s;
  s.reserve(prefix.size() + 32);
  s.append(prefix);
  appendCount(s, stats.BadCount);
  s += '/';
  appendCount(s, stats.TotalCount);
  s += " = ";
  // Nothing bad, the usual case: the text of a zero ratio without a conversion.
  if (stats.BadRatio == 0.0) {
    s += "0.00%";
  } else {
    s += numtext::format(stats.BadRatio, kRatioMask);
  }
  return s;
}

void CountDataPacket(Program& p, bool good) { CountDataPacket(p, p.rx, good); }

void CountDataPacket(Program& p, ReceiveState& rx, bool good) {
  rx.DataBad = good ? 0 : 1;
  if (good && p.stats.GoodDataPkts < std::numeric_limits<std::int32_t>::max()) ++p.stats.GoodDataPkts;
  CountPacket(p.stats.DataPktStats, !good);
  p.options().NavPktStats.setCaption(PktStatsText(p.stats.DataPktStats, kDataStatsPrefix));
}

}  // namespace skytally::link
