#pragma once
// The production test's options: site, UUT type, print modes.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::prodtest {

class TestOptions : public forms::Form {
 public:
  static constexpr std::string_view kName = "TestOptions";
  explicit TestOptions(forms::Registry& r);

  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  forms::Frame& Frame3 = make<forms::Frame>("Frame3");
  // Test site: 0 "Dunmore", 1 "KLT".
  forms::ControlArray<forms::OptionButton>& OpTestLocation =
      makeArray<forms::OptionButton>("OpTestLocation", 0, 1);
  forms::Frame& Frame2 = make<forms::Frame>("Frame2");
  // UUT type: 0 the serial Velmira, 1 the USB Velmira, 2 the Ombrel.
  forms::ControlArray<forms::OptionButton>& OpUutType = makeArray<forms::OptionButton>("OpUutType", 0, 2);
  forms::ControlArray<forms::OptionButton>& TstOpPrintMode = makeArray<forms::OptionButton>("TstOpPrintMode", 0, 2);
  forms::CheckBox& TstOpPrinterOn = make<forms::CheckBox>("TstOpPrinterOn");
  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  forms::ControlArray<forms::MenuItem>& mnuFileType = menuArray("mnuFileType");
};

}  // namespace skytally::prodtest
