#pragma once
// The satellite and channel windows' lists, kept in line with the display
// tables after each GSV group, channel-status sentence or channel message;
// and the hex-digit-to-bits helper the decoders split flags with.
#include <string>
#include <string_view>
#include <vector>

#include "decode/field_text.h"

namespace skytally {
struct Program;
}

namespace forms {
class ListBox;
}

namespace skytally::decode {

// The bits of the last `digitCount` hex digits of a text, four per digit,
// most significant first ("A5", 2 -> "10100101"). A character that is not
// 0-9 or upper-case A-F, and a digit the text is too short to hold, gives
// "0000". At most four digits are converted; a count of 0 or less gives "".
std::string HexToBits(std::string_view hexText, int digitCount);
// The same with the count as text; the count argument is left holding the
// bits too, as the program's callers expect of it.
std::string HexToBits(std::string_view hexText, std::string& digitCount);

// A satellite or channel line's PRN field, the text before its first tab.
// Lines are merged on it, so PRN 12 and PRN 120 are different lines.
std::string_view PrnField(std::string_view line);

// A satellite line's C/No column, the text after its last tab.
std::string_view CNoField(std::string_view satelliteLine);

// A channel-list line: PRN, the DGPS, in-track, ephemeris and used-in-nav
// flags, and the C/No text under its column (written into `line`).
void ChannelLine(std::string& line, std::string_view prn, std::string_view flag4, std::string_view flag3,
                 std::string_view flag2, std::string_view flag1, std::string_view cno);

// A satellite list line's elevation, the column between its first and second
// tab (0 without one).
double ElevationColumn(std::string_view line);

// A list's lines while they are merged, pruned and ordered: views of the
// list's own lines and of the table lines that come in, each line's PRN field
// read once. The list changes only in commit(), and only when its lines then
// differ from the ones it shows.
class ListEdit {
 public:
  explicit ListEdit(const forms::ListBox& list);

  // Replaces the first line whose PRN field names the line's PRN; false when
  // no line has it (the caller decides whether the line joins the list).
  bool replaceFirst(std::string_view line);
  // The same for every line that names it.
  bool replaceAll(std::string_view line);
  void add(std::string_view line);
  // Keeps the lines for which keep(line) holds, in their order.
  template <class Keep>
  void keepIf(Keep keep);
  // By falling key(line), in the program's exchange order, which never swaps
  // two lines of equal key with each other.
  template <class Key>
  void orderByFallingKey(Key key);
  void reverse();

  std::size_t size() const { return lines_.size(); }
  std::string_view line(std::size_t i) const { return lines_[i].text; }
  // Shows the lines in the list (afresh, no line selected) unless it shows
  // them already with none selected.
  void commit(forms::ListBox& list) const;

 private:
  struct Line {
    std::string_view text;
    PrnKey prn;
  };
  static Line lineOf(std::string_view text) { return {text, PrnKey(PrnField(text))}; }
  void orderBy(std::vector<double> keys);

  std::vector<Line> lines_;
};

template <class Keep>
void ListEdit::keepIf(Keep keep) {
  std::erase_if(lines_, [&](const Line& l) { return !keep(l.text); });
}

template <class Key>
void ListEdit::orderByFallingKey(Key key) {
  std::vector<double> keys;
  keys.reserve(lines_.size());
  for (const Line& l : lines_) keys.push_back(key(l.text));
  orderBy(std::move(keys));
}

// Rebuilds the channel lines with the C/No of each channel whose PRN the
// satellite list shows ("n/a" otherwise), merges them into the channel list
// (idle channels get no line; departed PRNs keep theirs) and orders it by PRN.
// Nothing happens while the channel table is empty.
void UpdateChannelList(Program& p);

// Merges the satellite lines into the satellite list, drops lines that no
// longer stand for a satellite, orders the list by falling elevation and
// redraws the sky plot.
void UpdateSatelliteList(Program& p);

}  // namespace skytally::decode
