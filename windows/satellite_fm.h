/*
 * Declares the window's controls as references bound by make() while the form is being
 * constructed, so the constructor body can caption and place them at once.
 */
#pragma once
// The satellite window: the satellite list, GDOP and the mask angle entry.
#include <string_view>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace skytally::ui {

class SatelliteFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "SatelliteFm";
  explicit SatelliteFm(forms::Registry& r);

  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  // Declared without an index range; the constructor adds Exit as entry 0.
  forms::ControlArray<forms::MenuItem>& mnuFileType = menuArray("mnuFileType");

  forms::Frame& Frame2 = make<forms::Frame>("Frame2");
  forms::Label& Label5 = make<forms::Label>("Label5");
  forms::TextBox& SatMaskAngEntry = make<forms::TextBox>("SatMaskAngEntry");
  forms::CommandButton& SatMaskAngSet = make<forms::CommandButton>("SatMaskAngSet");
  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  // The label numbers do not follow the columns: from left to right the heads are Label2, Label3,
  // Label4 and Label1, for SV, Elev, Azimuth and C/No.
  forms::Label& Label2 = make<forms::Label>("Label2");
  forms::Label& Label3 = make<forms::Label>("Label3");
  forms::Label& Label4 = make<forms::Label>("Label4");
  forms::Label& Label1 = make<forms::Label>("Label1");
  forms::ListBox& Satellite_List = make<forms::ListBox>("Satellite_List");
  forms::Label& SatGDOP = make<forms::Label>("SatGDOP");
  forms::Label& SatMaskAngDisp = make<forms::Label>("SatMaskAngDisp");
};

}  // namespace skytally::ui
