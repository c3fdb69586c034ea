#include "decode/lists.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "decode/field_text.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/channel_fm.h"
#include "windows/satellite_fm.h"

namespace skytally::decode {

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

double ElevationColumn(std::string_view line) {
  const auto first = line.find(kTab);
  if (first == std::string_view::npos) return 0;
  const auto second = line.find(kTab, first + 1);
  if (second == std::string_view::npos) return 0;
  return numtext::leadingNumber(line.substr(first + 1, second - first - 1));
}

void ChannelLine(std::string& line, std::string_view prn, std::string_view flag4, std::string_view flag3,
                 std::string_view flag2, std::string_view flag1, std::string_view cno) {
  // Sized once and written in place: the lists rebuild these lines after every message.
  constexpr std::string_view kCNoIndent = "       ";
  line.resize(prn.size() + flag4.size() + flag3.size() + flag2.size() + flag1.size() + kCNoIndent.size() +
              cno.size() + 6);
  char* o = line.data();
  const auto put = [&o](std::string_view s) { o = std::copy(s.begin(), s.end(), o); };
  put(prn);
  *o++ = kTab;
  put(flag4);
  *o++ = kTab;
  put(flag3);
  *o++ = kTab;
  put(flag2);
  *o++ = kTab;
  *o++ = kTab;
  put(flag1);
  *o++ = kTab;
  put(kCNoIndent);
  put(cno);
}

ListEdit::ListEdit(const forms::ListBox& list) {
  lines_.reserve(list.items().size() + 12);
  for (const std::string& text : list.items()) lines_.push_back(lineOf(text));
}

bool ListEdit::replaceFirst(std::string_view line) {
  Line incoming = lineOf(line);
  for (Line& l : lines_) {
    if (l.prn.same(incoming.prn)) {
      l = incoming;
      return true;
    }
  }
  return false;
}

bool ListEdit::replaceAll(std::string_view line) {
  const Line incoming = lineOf(line);
  bool replaced = false;
  for (Line& l : lines_) {
    if (l.prn.same(incoming.prn)) {
      l = incoming;
      replaced = true;
    }
  }
  return replaced;
}

void ListEdit::add(std::string_view line) { lines_.push_back(lineOf(line)); }

void ListEdit::orderBy(std::vector<double> keys) {
  // Each position in turn is exchanged with every later line of a higher key.
  for (std::size_t j = 0; j + 1 < lines_.size(); ++j) {
    for (std::size_t i = j + 1; i < lines_.size(); ++i) {
      if (keys[j] < keys[i]) {
        std::swap(keys[j], keys[i]);
        std::swap(lines_[j], lines_[i]);
      }
    }
  }
}

void ListEdit::reverse() { std::reverse(lines_.begin(), lines_.end()); }

void ListEdit::commit(forms::ListBox& list) const {
  std::vector<std::string_view> texts;
  texts.reserve(lines_.size());
  for (const Line& l : lines_) texts.push_back(l.text);
  list.setItems(std::span<const std::string_view>(texts));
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
    const auto prn = NumericValue(t.ChanPRN[i]);
    if (!prn) return;
    const bool listed = std::find(listedPrns.begin(), listedPrns.end(), *prn) != listedPrns.end();
    const std::string cno = listed ? channelCNo(t.ChanText[i]) : "n/a";
    ChannelLine(t.ChanLine[i], t.ChanPRN[i], t.ChanFlag4[i], t.ChanFlag3[i], t.ChanFlag2[i], t.ChanFlag1[i], cno);
  }

  // Idle channels get no line; departed PRNs keep theirs.
  auto& list = p.channels().Channel_List;
  ListEdit edit(list);
  for (std::size_t i = 1; i <= 12; ++i) {
    if (!edit.replaceFirst(t.ChanLine[i]) && prnNumber(t.ChanLine[i]) != 0) edit.add(t.ChanLine[i]);
  }
  // Beyond twelve lines (departed PRNs accumulate until a reset) the list
  // stays in merge order.
  if (edit.size() <= 12) {
    edit.orderByFallingKey(prnNumber);
    edit.reverse();
  }
  edit.commit(list);
}

void UpdateSatelliteList(Program& p) {
  auto& t = p.tables;
  auto& list = p.satellites().Satellite_List;
  ListEdit edit(list);
  for (std::size_t i = 1; i <= 12; ++i) {
    if (!edit.replaceFirst(t.SatLine[i]) && prnNumber(t.SatLine[i]) != 0) edit.add(t.SatLine[i]);
  }
  // Lines that no longer stand for a satellite go.
  edit.keepIf([&t](std::string_view line) {
    return line != kNoSatellite && std::find(t.SatLine.begin() + 1, t.SatLine.end(), line) != t.SatLine.end();
  });
  edit.orderByFallingKey(ElevationColumn);
  edit.commit(list);

  if (p.hooks.PlotSatellites) p.hooks.PlotSatellites();
}

}  // namespace skytally::decode
