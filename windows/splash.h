/*
 * Holds the splash controls as references made with the form; their texts and arrangement come
 * from the constructor.
 */
#pragma once
// The splash window.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::ui {

class frmSplash : public forms::Form {
 public:
  static constexpr std::string_view kName = "frmSplash";
  explicit frmSplash(forms::Registry& r);

  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  // A Label, not a picture control: the constructor has designBadge() turn it into the logo.
  forms::Label& imgLogo = make<forms::Label>("imgLogo");
  forms::Label& lblProductName = make<forms::Label>("lblProductName");
  forms::Label& lblPlatform = make<forms::Label>("lblPlatform");
  forms::Label& lblLicenseTo = make<forms::Label>("lblLicenseTo");
  forms::Label& lblWarning = make<forms::Label>("lblWarning");
  forms::Label& lblCopyright = make<forms::Label>("lblCopyright");
  // The string is the control's name and is separate from the member's, so renaming one leaves the
  // other unchanged.
  forms::CommandButton& Spalsh_ok = make<forms::CommandButton>("Spalsh_ok");
};

}  // namespace skytally::ui
