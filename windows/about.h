/*
 * Declares the About box, a form that makes its labels and buttons as members and leaves their
 * texts and layout to its constructor.
 */
#pragma once
// The About box.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::ui {

class frmAbout : public forms::Form {
 public:
  static constexpr std::string_view kName = "frmAbout";
  explicit frmAbout(forms::Registry& r);

  // These initializers run after the Form base is built and before the constructor's body, which
  // can therefore use each control.
  forms::Label& picIcon = make<forms::Label>("picIcon");
  forms::Label& lblTitle = make<forms::Label>("lblTitle");
  forms::Label& lblVersion = make<forms::Label>("lblVersion");
  forms::Label& lblDescription = make<forms::Label>("lblDescription");
  forms::Label& lblDisclaimer = make<forms::Label>("lblDisclaimer");
  forms::CommandButton& cmdOK = make<forms::CommandButton>("cmdOK");
  forms::CommandButton& cmdSysInfo = make<forms::CommandButton>("cmdSysInfo");
};

}  // namespace skytally::ui
