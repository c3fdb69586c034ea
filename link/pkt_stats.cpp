#include "link/pkt_stats.h"

#include <charconv>
#include <limits>

#include "app/program.h"
#include "platform/numtext.h"
#include "ui/options_form.h"

namespace skytally::link {

void PktStats::count(bool bad) {
  // Each step on its own: a counter at its maximum skips only its increment.
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  if (bad && BadCount < kMax) ++BadCount;
  if (TotalCount < kMax) ++TotalCount;
  BadRatio = static_cast<double>(BadCount) / static_cast<double>(TotalCount);
}

namespace {
constexpr numtext::Mask kRatioMask("0.00%");

// A count as its "##0" text: its decimal digits.
void appendCount(std::string& s, std::int32_t n) {
  char digits[12];
  s.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}
}  // namespace

std::string PktStats::text(std::string_view prefix) const {
  std::string s;
  s.reserve(prefix.size() + 32);
  s.append(prefix);
  appendCount(s, BadCount);
  s += '/';
  appendCount(s, TotalCount);
  s += " = ";
  // Nothing bad, the usual case: the text of a zero ratio without a conversion.
  if (BadRatio == 0.0) {
    s += "0.00%";
  } else {
    s += numtext::format(BadRatio, kRatioMask);
  }
  return s;
}

void CountDataPacket(Program& p, bool good) {
  p.rx.DataBad = good ? 0 : 1;
  if (good && p.stats.GoodDataPkts < std::numeric_limits<std::int32_t>::max()) ++p.stats.GoodDataPkts;
  p.stats.DataPktStats.count(!good);
  p.options().NavPktStats.setCaption(p.stats.DataPktStats.text(kDataStatsPrefix));
}

}  // namespace skytally::link
