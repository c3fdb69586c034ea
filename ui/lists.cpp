#include "ui/lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "app/program.h"
#include "decode/field_text.h"
#include "platform/numtext.h"
#include "ui/views.h"

namespace skytally::ui {

namespace {

constexpr char kTab = '\t';
constexpr std::string_view kNoSatellite = "\t\t\t\t";
constexpr int kMaxHexDigits = 4;

constexpr std::string_view kBits[16] = {"0000", "0001", "0010", "0011", "0100", "0101", "0110", "0111",
                                        "1000", "1001", "1010", "1011", "1100", "1101", "1110", "1111"};

std::string_view bitsOf(char digit) {
  if (digit >= '0' && digit <= '9') return kBits[digit - '0'];
  if (digit >= 'A' && digit <= 'F') return kBits[digit - 'A' + 10];
  return kBits[0];
}

// The number a line is keyed by: the PRN for merging and idling, read the
// way every list column is read (leading number, 0 for none).
double prnNumber(std::string_view line) { return numtext::leadingNumber(PrnField(line)); }

// The elevation column (between the first and second tab); 0 for a line
// with fewer than two tabs.
double elevationNumber(std::string_view line) {
  const auto first = line.find(kTab);
  if (first == std::string_view::npos) return 0;
  const auto second = line.find(kTab, first + 1);
  if (second == std::string_view::npos) return 0;
  return numtext::leadingNumber(line.substr(first + 1, second - first - 1));
}

struct Row {
  double key;
  std::string line;
};

// Falling key, in the order the views have always shown equal keys: each
// position in turn is exchanged with every later row of a higher key.
void orderByFallingKey(std::vector<Row>& rows) {
  for (std::size_t j = 0; j + 1 < rows.size(); ++j) {
    for (std::size_t i = j + 1; i < rows.size(); ++i) {
      if (rows[j].key < rows[i].key) std::swap(rows[j], rows[i]);
    }
  }
}

// A table line replaces the list line of its PRN, or joins the list at the
// end unless it stands for no satellite (PRN 0, empty or not a number).
void mergeLine(forms::ListBox& list, const std::string& line) {
  if (!ReplaceListLine(list, line) && prnNumber(line) != 0) list.addItem(line);
}

template <class KeyFn>
std::vector<Row> rowsOf(const forms::ListBox& list, KeyFn key) {
  std::vector<Row> rows;
  rows.reserve(list.items().size());
  for (const auto& line : list.items()) rows.push_back({key(line), line});
  return rows;
}

// The C/No column of a channel whose PRN the satellite list shows: the last
// two characters of its C/No text, after a colon when there is one
// ("12:7" -> "7"); "n/a" when the channel has no C/No.
std::string channelCNo(std::string_view chanText) {
  std::string_view taken = chanText.size() > 2 ? chanText.substr(chanText.size() - 2) : chanText;
  if (taken.size() == 2 && taken[0] == kTab) taken.remove_prefix(1);
  if (taken.empty() || taken == "\t" || chanText == "n/a") return "n/a";
  if (const auto colon = taken.find(':'); colon != std::string_view::npos) taken.remove_prefix(colon + 1);
  return std::string(taken);
}

}  // namespace

std::string HexToBits(std::string_view hexText, int digitCount) {
  const int n = std::clamp(digitCount, 0, kMaxHexDigits);
  std::string bits;
  bits.reserve(static_cast<std::size_t>(n) * 4);
  for (int k = n; k >= 1; --k) {
    const auto fromRight = static_cast<std::size_t>(k);
    bits += bitsOf(fromRight <= hexText.size() ? hexText[hexText.size() - fromRight] : '0');
  }
  return bits;
}

std::string HexToBits(std::string_view hexText, std::string& digitCount) {
  const double n = std::clamp(numtext::leadingNumber(digitCount), 0.0, double{kMaxHexDigits});
  std::string bits = HexToBits(hexText, static_cast<int>(n));
  digitCount = bits;
  return bits;
}

std::string_view PrnField(std::string_view line) { return line.substr(0, line.find(kTab)); }

std::string_view CNoField(std::string_view satelliteLine) {
  const auto tab = satelliteLine.rfind(kTab);
  return tab == std::string_view::npos ? std::string_view{} : satelliteLine.substr(tab + 1);
}

bool ReplaceListLine(forms::ListBox& list, const std::string& line) {
  const std::string_view key = PrnField(line);
  const auto& rows = list.items();
  for (std::size_t r = 0; r < rows.size(); ++r) {
    if (decode::SamePrn(PrnField(rows[r]), key)) {
      list.setList(static_cast<int>(r), line);
      return true;
    }
  }
  return false;
}

std::vector<std::string> LinesByElevation(const forms::ListBox& list) {
  auto rows = rowsOf(list, [](std::string_view line) { return elevationNumber(line); });
  orderByFallingKey(rows);
  std::vector<std::string> lines;
  lines.reserve(rows.size());
  for (auto& row : rows) lines.push_back(std::move(row.line));
  return lines;
}

std::string ChannelLine(std::string_view prn, std::string_view flag4, std::string_view flag3, std::string_view flag2,
                        std::string_view flag1, std::string_view cno) {
  std::string line;
  line.reserve(prn.size() + cno.size() + 20);
  line.append(prn).append(1, kTab).append(flag4).append(1, kTab).append(flag3).append(1, kTab).append(flag2);
  line.append(2, kTab).append(flag1).append(1, kTab).append("       ").append(cno);
  return line;
}

void UpdateChannelList(Program& p) {
  auto& t = p.tables;
  if (t.ChanLine[1].empty()) return;

  // The PRNs of the satellite list's first twelve entries (an entry beyond
  // its last line reads as an empty line).
  std::array<double, 12> listedPrns{};
  const auto& satLines = p.satellites().Satellite_List.items();
  for (std::size_t e = 0; e < listedPrns.size() && e < satLines.size(); ++e) listedPrns[e] = prnNumber(satLines[e]);

  for (std::size_t i = 1; i <= 12; ++i) {
    // A channel whose PRN is no number stops the update: the lines built so
    // far stay and the list is left as it is.
    const auto prn = decode::NumericValue(t.ChanPRN[i]);
    if (!prn) return;
    const bool listed = std::find(listedPrns.begin(), listedPrns.end(), *prn) != listedPrns.end();
    const std::string cno = listed ? channelCNo(t.ChanText[i]) : "n/a";
    t.ChanLine[i] = ChannelLine(t.ChanPRN[i], t.ChanFlag4[i], t.ChanFlag3[i], t.ChanFlag2[i], t.ChanFlag1[i], cno);
  }

  auto& list = p.channels().Channel_List;
  for (std::size_t i = 1; i <= 12; ++i) mergeLine(list, t.ChanLine[i]);

  // Beyond twelve lines (departed PRNs accumulate until a reset) the list
  // stays in merge order.
  if (list.listCount() > 12) return;
  auto rows = rowsOf(list, [](std::string_view line) { return prnNumber(line); });
  orderByFallingKey(rows);
  list.clear();
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) list.addItem(std::move(it->line));
}

void UpdateSatelliteList(Program& p) {
  auto& t = p.tables;
  auto& list = p.satellites().Satellite_List;
  for (std::size_t i = 1; i <= 12; ++i) mergeLine(list, t.SatLine[i]);

  for (int r = list.listCount() - 1; r >= 0; --r) {
    const std::string line = list.list(r);
    const bool current = std::find(t.SatLine.begin() + 1, t.SatLine.end(), line) != t.SatLine.end();
    if (line == kNoSatellite || !current) list.removeItem(r);
  }

  auto lines = LinesByElevation(list);
  list.clear();
  for (auto& line : lines) list.addItem(std::move(line));

  if (p.hooks.PlotSatellites) p.hooks.PlotSatellites();
}

}  // namespace skytally::ui
