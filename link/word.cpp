/*
 * Reads hex text into a word with a validity mark, and reorders a word text's character pairs.
 */
#include "link/word.h"

namespace skytally::link {

Word wordOfText(std::string_view text) {
  std::uint32_t v = 0;
  bool upper = true;
  std::size_t digits = 0;
  for (char c : text) {
    const int d = hexDigit(c);
    if (d < 0) break;
    if (c >= 'a') upper = false;
    // The mask keeps the last four digits: "12345" gives 0x2345, not valid because five digits
    // were counted.
    v = ((v << 4) | static_cast<std::uint32_t>(d)) & 0xFFFFu;
    ++digits;
  }
  return Word{static_cast<std::uint16_t>(v), upper && digits == 4 && text.size() == 4};
}

std::string swapHalves(std::string_view text) {
  const std::size_t n = text.size();
  std::string out(text.substr(n > 2 ? n - 2 : 0));
  out += text.substr(0, 2);
  return out;
}

}  // namespace skytally::link
