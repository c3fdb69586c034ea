#pragma once
// The main window until the program's own forms are wired in: a caption and a
// File menu whose Exit ends the program.
#include <string_view>

#include "platform/forms/registry.h"

namespace app {

class PlaceholderFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "PlaceholderFm";
  explicit PlaceholderFm(forms::Registry& r);

  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  forms::MenuItem& mnuExit = menu(&mnuFile, "mnuExit", "E&xit");
  forms::Label& lblStatus = make<forms::Label>("lblStatus");
};

}  // namespace app
