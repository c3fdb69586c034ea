#pragma once
// The satellite, channel and error windows.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

class SatelliteFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "SatelliteFm";
  SatelliteFm(forms::Registry& r, Program& p);

  forms::TextBox& SatMaskAngEntry = make<forms::TextBox>("SatMaskAngEntry");
  forms::CommandButton& SatMaskAngSet = make<forms::CommandButton>("SatMaskAngSet");
  forms::ListBox& Satellite_List = make<forms::ListBox>("Satellite_List");
  forms::Label& SatGDOP = make<forms::Label>("SatGDOP");
  forms::Label& SatMaskAngDisp = make<forms::Label>("SatMaskAngDisp");

 private:
  [[maybe_unused]] Program& p_;
};

class ChannelFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "ChannelFm";
  ChannelFm(forms::Registry& r, Program& p);

  forms::Label& Channel_List_Lbl = make<forms::Label>("Channel_List_Lbl");
  forms::ListBox& Channel_List = make<forms::ListBox>("Channel_List");

 private:
  [[maybe_unused]] Program& p_;
};

class ErrorFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "ErrorFm";
  ErrorFm(forms::Registry& r, Program& p);

  forms::TextBox& ErrEHPE_Entry = make<forms::TextBox>("ErrEHPE_Entry");
  forms::TextBox& ErrEVPE_Entry = make<forms::TextBox>("ErrEVPE_Entry");
  forms::CommandButton& ErrThresholdCmd = make<forms::CommandButton>("ErrThresholdCmd");
  forms::Label& ErrEHPE_Disp = make<forms::Label>("ErrEHPE_Disp");
  forms::Label& ErrEVPE_Disp = make<forms::Label>("ErrEVPE_Disp");
  forms::Label& ErrETE_Disp = make<forms::Label>("ErrETE_Disp");
  forms::Label& ErrCB_Disp = make<forms::Label>("ErrCB_Disp");
  forms::Label& ErrCD_Disp = make<forms::Label>("ErrCD_Disp");
  forms::Label& ErrTemp_Disp = make<forms::Label>("ErrTemp_Disp");

 private:
  [[maybe_unused]] Program& p_;
};

}  // namespace skytally::ui
