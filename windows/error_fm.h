#pragma once
// The error window: the error terms and the threshold entries.
#include <string_view>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace skytally::ui {

class ErrorFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "ErrorFm";
  explicit ErrorFm(forms::Registry& r);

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
};

// The six display labels as the design shows them and a display reset
// leaves them.
void ShowErrorIdle(ErrorFm& err);

}  // namespace skytally::ui
