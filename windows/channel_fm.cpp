#include "windows/channel_fm.h"

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "windows/design.h"

namespace skytally::ui {

namespace {

// The channel window, placed by twips: the list's tab columns come every 80
// pixels from its text, and the heading stands a word over each column.
constexpr int kChanListLeft = 120;
constexpr int kChanListWidth = 8760;
constexpr int kChanTextLeft = kChanListLeft + 4 * forms::kTwipsPerPixel;
constexpr int kChanColumn = 80 * forms::kTwipsPerPixel;
// Blanks of the list's font before the C/No.
constexpr int kChanSevenBlanks = 26 * forms::kTwipsPerPixel;
constexpr int kChanFourBlanks = 15 * forms::kTwipsPerPixel;
constexpr int kChanHeadingTop = 450;
constexpr int kChanHeadingHeight = 360;

// A heading's word and where its column starts.
struct ColumnWord {
  std::string_view word;
  int left;  // twips from the list's text
};

// Native and NMEA lines: the flags of DGPS, in track, ephemeris and used in
// navigation (the fourth column is empty), then the C/No after seven blanks.
constexpr ColumnWord kStandardWords[] = {{"DGPS", kChanColumn},
                                         {"In-Track", 2 * kChanColumn},
                                         {"Ephemeris-Avail", 3 * kChanColumn},
                                         {"Used-in-Nav", 5 * kChanColumn},
                                         {"C/No", 6 * kChanColumn + kChanSevenBlanks}};
// "@@" lines: the tracking mode, two flag columns, what the channel is used
// for, then the C/No after four blanks.
constexpr ColumnWord kKeldorWords[] = {{"MODE", kChanColumn},
                                       {"FLAGS", 2 * kChanColumn},
                                       {"USING FOR", 4 * kChanColumn},
                                       {"C/No", 5 * kChanColumn + kChanFourBlanks}};

// The words of a heading: what stands between runs of two or more blanks
// ("USING FOR" is one word of the timing receiver's heading).
std::vector<std::string_view> headingWords(std::string_view heading) {
  std::vector<std::string_view> words;
  std::size_t at = heading.find_first_not_of(' ');
  while (at != std::string_view::npos) {
    std::size_t end = heading.find("  ", at);
    if (end == std::string_view::npos) end = heading.size();
    std::string_view word = heading.substr(at, end - at);
    while (!word.empty() && word.back() == ' ') word.remove_suffix(1);
    words.push_back(word);
    at = heading.find_first_not_of(' ', end);
  }
  return words;
}

// The column words of a known heading, whatever its spacing; empty for any other.
std::span<const ColumnWord> columnWordsOf(std::string_view heading) {
  const std::vector<std::string_view> words = headingWords(heading);
  const auto matches = [&words](std::span<const ColumnWord> layout) {
    return std::equal(words.begin(), words.end(), layout.begin(), layout.end(),
                      [](std::string_view w, const ColumnWord& c) { return w == c.word; });
  };
  if (matches(kStandardWords)) return kStandardWords;
  if (matches(kKeldorWords)) return kKeldorWords;
  return {};
}

}  // namespace

ChannelFm::ChannelFm(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Skytally - Channel Status");
  menuItem(MnuFleType, mnuFile, 0, "E&xit");
  Label4.setCaption("Channel Status");
  Label1.setCaption("CH#");
  Channel_List_Lbl.setCaption(std::string(kStandardChannelHeading));

  setGeometry({0, 0, 9000, 4560});
  Label4.setFontBold(true);
  Label4.setGeometry({120, 90, 3000, 300});
  Label1.setFontSize(12);
  Label1.setGeometry({kChanTextLeft, kChanHeadingTop, 1000, kChanHeadingHeight});
  // Shown as it is only when it is none of the headings laid over the columns.
  Channel_List_Lbl.setFontSize(12);
  Channel_List_Lbl.setGeometry({kChanTextLeft + kChanColumn, kChanHeadingTop, 7500, kChanHeadingHeight});
  Line1.setBorderColor(0x808080);
  Line1.setPoints(kChanListLeft, 840, 8880, 840);
  Channel_List.setGeometry({kChanListLeft, 900, kChanListWidth, 3540});
  useWindowBackground(*this);

  for (const auto& [i, head] : ColumnHead) head->setFontSize(12);
  showHeading();
  r.addObserver(this);
}

ChannelFm::~ChannelFm() { registry().removeObserver(this); }

void ChannelFm::controlChanged(forms::Control& c, forms::Prop prop) {
  if (&c == &Channel_List_Lbl && prop == forms::Prop::Caption) showHeading();
}

void ChannelFm::showHeading() {
  // Words spaced by blanks cannot line up with the list's tab columns in a
  // proportional font: a known heading shows as a word over each column.
  const std::span<const ColumnWord> words = columnWordsOf(Channel_List_Lbl.caption());
  Channel_List_Lbl.setVisible(words.empty());
  for (auto& [i, head] : ColumnHead) {
    const auto n = static_cast<std::size_t>(i);
    if (n >= words.size()) {
      head->setVisible(false);
      continue;
    }
    const int left = kChanTextLeft + words[n].left;
    const int right = n + 1 < words.size() ? kChanTextLeft + words[n + 1].left : kChanListLeft + kChanListWidth;
    head->setCaption(std::string(words[n].word));
    head->setGeometry({left, kChanHeadingTop, right - left, kChanHeadingHeight});
    head->setVisible(true);
  }
}

}  // namespace skytally::ui
