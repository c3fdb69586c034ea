/*
 * Compares received headers and bodies with their checksum words and keeps the packet statistics.
 * Each check passes its verdict to CountHdrPacket or CountDataPacket, which set the bad flag,
 * update the counts and redraw the label.
 */
#include "link/checks.h"

#include <limits>

#include "link/binary_frame.h"
#include "link/pkt_stats.h"
#include "state/program.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"

namespace skytally::link {

void CountHdrPacket(Program& p, bool good) {
  p.rx.HdrBad = good ? 0 : 1;
  CountPacket(p.stats.HdrPktStats, !good);
  p.options().NavHdrPktStats.setCaption(PktStatsText(p.stats.HdrPktStats, kHdrStatsPrefix));
}

void CountDataPacket(Program& p, bool good) {
  p.rx.DataBad = good ? 0 : 1;
  if (good && p.stats.GoodDataPkts < std::numeric_limits<std::int32_t>::max()) ++p.stats.GoodDataPkts;
  CountPacket(p.stats.DataPktStats, !good);
  p.options().NavPktStats.setCaption(PktStatsText(p.stats.DataPktStats, kDataStatsPrefix));
}

void CheckHdrChkSum(Program& p, const std::array<std::string, 6>& hdrWords) {
  std::uint16_t sum = 0;
  for (int i = 1; i <= 4; ++i) sum = static_cast<std::uint16_t>(sum + wordOfText(hdrWords[i]).value);
  // A sum of 0 gives 0x10000, which the cast turns into 0, so the expected text is then "0000".
  CountHdrPacket(p, wordText(static_cast<std::uint16_t>(0x10000u - sum)) == hdrWords[5]);
}

void CheckHdrChkSum(Program& p, const std::array<std::uint16_t, 6>& hdrValues) {
  CountHdrPacket(p, ComputeHdrChkSum(std::span(hdrValues).subspan(1)) == hdrValues[5]);
}

bool CheckDataChkSum(Program& p, const WordArray& words, std::int16_t count) {
  // Handlers may run here, so the words are summed afterwards, as they then stand.
  p.loop.doEvents();
  std::uint16_t sum = 0;
  for (int k = 1; k <= count && k < static_cast<int>(words.size()); ++k) {
    sum = static_cast<std::uint16_t>(sum + words[static_cast<std::size_t>(k)].value);
  }
  // With a count of 3 the checksum sits at index 4, so an array shorter than five words has none
  // to compare.
  const int at = count + 1;
  const Word check = at >= 1 && at < static_cast<int>(words.size()) ? words[static_cast<std::size_t>(at)] : Word{};
  const bool good = check.valid && check.value == static_cast<std::uint16_t>(0x10000u - sum);
  if (good) p.nav().NavRxData.setForeColor(forms::color::kBlack);
  CountDataPacket(p, good);
  return good;
}

}  // namespace skytally::link
