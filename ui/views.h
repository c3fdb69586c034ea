#pragma once
// The satellite, channel and error windows. File > Exit hides them; the close
// box hides and then discards them, so the next reference makes them afresh.
#include <string_view>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

class SatelliteFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "SatelliteFm";
  SatelliteFm(forms::Registry& r, Program& p);

  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  forms::ControlArray<forms::MenuItem>& mnuFileType = menuArray("mnuFileType");

  forms::Frame& Frame2 = make<forms::Frame>("Frame2");
  forms::Label& Label5 = make<forms::Label>("Label5");
  forms::TextBox& SatMaskAngEntry = make<forms::TextBox>("SatMaskAngEntry");
  forms::CommandButton& SatMaskAngSet = make<forms::CommandButton>("SatMaskAngSet");
  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  forms::Label& Label2 = make<forms::Label>("Label2");
  forms::Label& Label3 = make<forms::Label>("Label3");
  forms::Label& Label4 = make<forms::Label>("Label4");
  forms::Label& Label1 = make<forms::Label>("Label1");
  forms::ListBox& Satellite_List = make<forms::ListBox>("Satellite_List");
  forms::Label& SatGDOP = make<forms::Label>("SatGDOP");
  forms::Label& SatMaskAngDisp = make<forms::Label>("SatMaskAngDisp");

  // Sends the mask angle (message 1212) and keeps the entry in the settings.
  void SatMaskAngSet_Click();

 private:
  Program& p_;
};

class ChannelFm : public forms::Form, private forms::Observer {
 public:
  static constexpr std::string_view kName = "ChannelFm";
  // The list's column heads for the native protocol and NMEA.
  static constexpr std::string_view kStandardChannelHeading =
      "DGPS   In-Track     Ephemeris-Avail     Used-in-Nav      C/No";
  ChannelFm(forms::Registry& r, Program& p);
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

  [[maybe_unused]] Program& p_;
};

class ErrorFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "ErrorFm";
  ErrorFm(forms::Registry& r, Program& p);

  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  forms::ControlArray<forms::MenuItem>& mnuFileType = menuArray("mnuFileType");

  forms::Frame& Frame2 = make<forms::Frame>("Frame2");
  forms::Label& Label7 = make<forms::Label>("Label7");
  forms::TextBox& ErrEHPE_Entry = make<forms::TextBox>("ErrEHPE_Entry");
  forms::Label& Label8 = make<forms::Label>("Label8");
  forms::TextBox& ErrEVPE_Entry = make<forms::TextBox>("ErrEVPE_Entry");
  forms::CommandButton& ErrThresholdCmd = make<forms::CommandButton>("ErrThresholdCmd");
  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  forms::Label& ErrEHPE_Disp = make<forms::Label>("ErrEHPE_Disp");
  forms::Label& ErrEVPE_Disp = make<forms::Label>("ErrEVPE_Disp");
  forms::Label& ErrETE_Disp = make<forms::Label>("ErrETE_Disp");
  forms::Label& ErrCB_Disp = make<forms::Label>("ErrCB_Disp");
  forms::Label& ErrCD_Disp = make<forms::Label>("ErrCD_Disp");
  forms::Label& ErrTemp_Disp = make<forms::Label>("ErrTemp_Disp");

  // Sends the EHPE and EVPE thresholds (message 1217) and keeps the entries.
  void ErrThresholdCmd_Click();

 private:
  Program& p_;
};

// The entries that send native binary messages follow what the program
// reads: View > "&Error Terms", the mask-angle entry and its Set, the
// threshold entries and Set Thresholds are enabled only while it reads
// native binary data; Set Pos+Vel and Set UTC (which have an NMEA form) are
// disabled while it reads the Keldor "@@" protocol. Every path that changes
// the data type, the bus or the protocol calls it.
void ShowNativeEntries(Program& p);

}  // namespace skytally::ui
