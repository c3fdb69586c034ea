#include "ui/views.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "state/program.h"
#include "commands/builders.h"
#include "commands/settings_ini.h"
#include "platform/numtext.h"
#include "ui/design.h"
#include "ui/idle_texts.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::grid;
using forms::layout::group;
using forms::layout::row;
using forms::layout::stretch;

namespace {

constexpr std::string_view kEntryErrorTitle = "Data Entry Error";
constexpr double kPi = 3.14159265358979;

// A hint such as "0-1000 meters" or a typo such as "12abc" is no number:
// it is refused like a value out of range, so nothing reaches the receiver
// or the settings file.
std::optional<double> entryNumber(std::string_view text) { return numtext::wholeNumber(text); }

// The two commands need a running receiver, test or not.
bool refusedWhileStopped(Program& p) { return !commands::PassesRunCheck(p, commands::RunCheck::Always); }

// File > Exit and the close box hide the window; the close box then lets the
// unload go ahead, which discards it.
void hideOnExit(forms::Form& f, forms::ControlArray<forms::MenuItem>& exitItems) {
  exitItems.onClick = [&f](int) { f.hide(); };
  f.onUnload = [&f](bool&) { f.hide(); };
}

}  // namespace

SatelliteFm::SatelliteFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Satellite List");
  menuItem(mnuFileType, mnuFile, 0, "E&xit");
  Frame2.setCaption("Data Entry");
  Label5.setCaption("Mask Angle (+/-90 deg): ");
  SatMaskAngEntry.setText("+/- 90 degrees");
  SatMaskAngSet.setCaption("Set");
  Frame1.setCaption("Data Display");
  Label2.setCaption("SV");
  Label3.setCaption("Elev");
  Label4.setCaption("Azimuth");
  Label1.setCaption("C/No");
  SatGDOP.setCaption("GDOP (Dillution of Precision):  * * * *");
  SatMaskAngDisp.setCaption("Mask Angle:  * * * *");

  // Placed by twips so that the column headers stand over the list's tab
  // columns (one every 80 pixels, the fourth column left empty).
  setGeometry({0, 0, 6300, 5580});
  Frame2.setGeometry({120, 60, 6060, 840});
  Label5.setGeometry({300, 480, 2700, 300});
  SatMaskAngEntry.setGeometry({3000, 390, 1800, 360});
  SatMaskAngSet.setGeometry({4890, 360, 1200, 420});
  Frame1.setGeometry({120, 1020, 6060, 4440});
  constexpr int kListLeft = 300;
  constexpr int kColumn = 80 * forms::kTwipsPerPixel;
  constexpr int kTextInset = 4 * forms::kTwipsPerPixel;
  Label2.setGeometry({kListLeft + kTextInset, 1380, 1140, 300});
  Label3.setGeometry({kListLeft + kTextInset + kColumn, 1380, 1140, 300});
  Label4.setGeometry({kListLeft + kTextInset + 2 * kColumn, 1380, 1140, 300});
  Label1.setGeometry({kListLeft + kTextInset + 4 * kColumn, 1380, 1140, 300});
  Satellite_List.setGeometry({kListLeft, 1710, 5700, 2700});
  SatGDOP.setGeometry({kListLeft, 4530, 5700, 300});
  SatMaskAngDisp.setGeometry({kListLeft, 4890, 5700, 300});
  useWindowBackground(*this);

  hideOnExit(*this, mnuFileType);
  SatMaskAngSet.onClick = [this] { SatMaskAngSet_Click(); };
}

void SatelliteFm::SatMaskAngSet_Click() {
  if (refusedWhileStopped(p_)) return;
  const std::string text = SatMaskAngEntry.text();
  const auto degrees = entryNumber(text);
  if (!degrees || *degrees < -90.0 || *degrees > 90.0) {
    p_.prompts.messageBox("Mask Angle must be between +/- 90 Degrees!", platform::MsgButtons::Ok,
                          platform::MsgIcon::None, kEntryErrorTitle);
    SatMaskAngEntry.setFocus();
    return;
  }
  const auto milliradians = numtext::roundHalfEven(((1e3 * *degrees) * kPi) / 180.0);
  commands::SendMsg1212(p_, static_cast<std::int16_t>(static_cast<std::uint16_t>(milliradians & 0xFFFF)));
  commands::WriteIniValue(p_, "GPS", "SAT_MASK_ANG", text);
  // Waits for the receiver's next report of the angle.
  SatMaskAngDisp.setCaption("Mask Angle: * * * *");
}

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

ChannelFm::ChannelFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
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

  hideOnExit(*this, MnuFleType);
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

ErrorFm::ErrorFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Error Terms");
  menuItem(mnuFileType, mnuFile, 0, "E&xit");
  Frame2.setCaption("Data Entry");
  Label7.setCaption("EHPE - threshold for navigation determination (0-1000m):");
  ErrEHPE_Entry.setText("0-1000 meters");
  Label8.setCaption("EVPE - threshold for navigation determination (0-1000m):");
  ErrEVPE_Entry.setText("0-1000 meters");
  ErrThresholdCmd.setCaption("Set Thresholds");
  Frame1.setCaption("Data Display");
  ShowErrorIdle(*this);

  setLayout(column({
      group(Frame2, {grid(2, {Label7, ErrEHPE_Entry, Label8, ErrEVPE_Entry}), row({stretch(), ErrThresholdCmd})}),
      group(Frame1, {ErrEHPE_Disp, ErrEVPE_Disp, ErrETE_Disp, ErrCB_Disp, ErrCD_Disp, ErrTemp_Disp}),
  }));
  setGeometry({0, 0, 8400, 4950});
  useWindowBackground(*this);

  hideOnExit(*this, mnuFileType);
  ErrThresholdCmd.onClick = [this] { ErrThresholdCmd_Click(); };
}

void ErrorFm::ErrThresholdCmd_Click() {
  if (refusedWhileStopped(p_)) return;
  // Metres 0 to 1000 to centimetres; the entry gets the focus back when refused.
  auto centimetres = [this](forms::TextBox& entry, std::string_view refusal) -> std::optional<std::int32_t> {
    const auto metres = entryNumber(entry.text());
    if (!metres || *metres < 0.0 || *metres > 1000.0) {
      p_.prompts.messageBox(refusal, platform::MsgButtons::Ok, platform::MsgIcon::None, kEntryErrorTitle);
      entry.setFocus();
      return std::nullopt;
    }
    return static_cast<std::int32_t>(numtext::roundHalfEven(*metres * 1e2));
  };
  const auto ehpe = centimetres(ErrEHPE_Entry, "EHPE value must be between 0-1000 Meters!");
  if (!ehpe) return;
  const auto evpe = centimetres(ErrEVPE_Entry, "EVPE value must be between 0-1000 Meters!");
  if (!evpe) return;
  commands::SendMsg1217(p_, *ehpe, *evpe);
  commands::WriteIniValue(p_, "GPS", "ERR_EHPE", ErrEHPE_Entry.text());
  commands::WriteIniValue(p_, "GPS", "ERR_EVPE", ErrEVPE_Entry.text());
}

void ShowNativeEntries(Program& p) {
  // The Keldor build reads "@@" from a serial receiver in binary mode until
  // the receiver is told to switch to the native protocol.
  const bool keldor = p.config.keldorOption && p.rs232() && p.binaryData() && p.rx.KeldorSwitchedToBinary != 1;
  const bool native = p.binaryData() && !keldor;
  // Only windows that exist: an option click must not make the main window
  // (whose load restores the settings), and a window made later is set when
  // the View menu shows it.
  if (auto* nav = p.forms.find<NavigationFm>()) {
    nav->MnuWindowType[2].setEnabled(native);
    nav->NavInitPosCmd.setEnabled(!keldor);
    nav->NavUTCCmd.setEnabled(!keldor);
  }
  if (auto* sat = p.forms.find<SatelliteFm>()) {
    sat->SatMaskAngEntry.setEnabled(native);
    sat->SatMaskAngSet.setEnabled(native);
  }
  if (auto* err = p.forms.find<ErrorFm>()) {
    err->ErrThresholdCmd.setEnabled(native);
    for (forms::TextBox* entry : {&err->ErrEHPE_Entry, &err->ErrEVPE_Entry}) {
      entry->setEnabled(native);
      entry->setBackColor(native ? forms::color::kWindowBackground : forms::color::kGrey);
    }
  }
}

}  // namespace skytally::ui
