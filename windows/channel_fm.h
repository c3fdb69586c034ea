#pragma once
// The channel window: the channel list under a heading a word over each
// column.
#include <string_view>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace skytally::ui {

class ChannelFm : public forms::Form, private forms::Observer {
 public:
  static constexpr std::string_view kName = "ChannelFm";
  // The list's column heads for the native protocol and NMEA.
  static constexpr std::string_view kStandardChannelHeading =
      "DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No";
  explicit ChannelFm(forms::Registry& r);
  ~ChannelFm() override;

  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  forms::ControlArray<forms::MenuItem>& MnuFleType = menuArray("MnuFleType");

  forms::Label& Label4 = make<forms::Label>("Label4");
  forms::Label& Label1 = make<forms::Label>("Label1");
  forms::Label& Channel_List_Lbl = make<forms::Label>("Channel_List_Lbl");
  forms::ListBox& Channel_List = make<forms::ListBox>("Channel_List");
  forms::Line& Line1 = make<forms::Line>("Line1");
  forms::Line& Line2 = make<forms::Line>("Line2");
  forms::Line& Line3 = make<forms::Line>("Line3");
  forms::Line& Line4 = make<forms::Line>("Line4");
  // The heading, a word over each column of the list: its words, spaced by
  // blanks, cannot line up with the list's tab columns in a proportional
  // font. The standard heading and the timing receiver's show so; the
  // heading label shows itself only for any other text.
  forms::ControlArray<forms::Label>& ColumnHead = makeArray<forms::Label>("ColumnHead", 0, 4);

 private:
  void controlChanged(forms::Control& c, forms::Prop prop) override;
  void showHeading();
};

}  // namespace skytally::ui
