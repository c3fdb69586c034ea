#pragma once
// Characters the receiver sends as single bytes in the Windows ANSI code page
// (1252), turned into the UTF-8 text the windows show.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// The character of one byte as UTF-8: 0x00-0x7F as they are, 0xA0-0xFF the
// Latin-1 letters, 0x80-0x9F the code page's extra signs (the five codes it
// leaves unassigned stay the control characters of the same number).
std::string AnsiChar(std::uint8_t code);
// The same as a window shows a received byte: NUL, which would cut the text
// short in a toolkit, as a blank.
std::string AnsiShown(std::uint8_t code);

// The degree sign (code 176).
inline constexpr std::string_view kDegreeSign = "\xC2\xB0";

}  // namespace platform
