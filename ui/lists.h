#pragma once
// The satellite and channel windows' lists, kept in line with the display
// tables after each GSV group, channel-status sentence or channel message;
// and the hex-digit-to-bits helper the decoders split flags with.
#include <string>
#include <string_view>
#include <vector>

namespace skytally {
struct Program;
}

namespace forms {
class ListBox;
}

namespace skytally::ui {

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
// flags, and the C/No text under its column.
std::string ChannelLine(std::string_view prn, std::string_view flag4, std::string_view flag3, std::string_view flag2,
                        std::string_view flag1, std::string_view cno);

// Replaces the first list line whose PRN field names the line's PRN; false when
// no line has it (the caller decides whether the line joins the list).
bool ReplaceListLine(forms::ListBox& list, const std::string& line);

// The list's lines by falling elevation (the column between the first and
// second tab; 0 without one), in the program's exchange order, which never
// swaps two lines of equal elevation with each other.
std::vector<std::string> LinesByElevation(const forms::ListBox& list);

// Rebuilds the channel lines with the C/No of each channel whose PRN the
// satellite list shows ("n/a" otherwise), merges them into the channel list
// (idle channels get no line; departed PRNs keep theirs) and orders it by PRN.
// Nothing happens while the channel table is empty.
void UpdateChannelList(Program& p);

// Merges the satellite lines into the satellite list, drops lines that no
// longer stand for a satellite, orders the list by falling elevation and
// redraws the sky plot.
void UpdateSatelliteList(Program& p);

}  // namespace skytally::ui
