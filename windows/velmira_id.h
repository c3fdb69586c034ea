#pragma once
// The dialog that holds the receiver's vendor and product ID.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::prodtest {

class Velmira_ID : public forms::Form {
 public:
  static constexpr std::string_view kName = "Velmira_ID";
  explicit Velmira_ID(forms::Registry& r);

  forms::Label& VendorIDLabel = make<forms::Label>("VendorIDLabel");
  forms::Label& ProductIDLabel = make<forms::Label>("ProductIDLabel");
  // 0 vendor ID, 1 product ID, in hex digits.
  forms::ControlArray<forms::TextBox>& txtHexNum = makeArray<forms::TextBox>("txtHexNum", 0, 1);
  forms::CommandButton& OKButton = make<forms::CommandButton>("OKButton");
  forms::CommandButton& CancelButton = make<forms::CommandButton>("CancelButton");
};

}  // namespace skytally::prodtest
