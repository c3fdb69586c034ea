#pragma once
// Small helpers shared by the window designs.
#include "platform/forms/form.h"

namespace skytally::ui {

// Labels left at the default background show the window's own, as native
// dialog text does.
inline void useWindowBackground(forms::Form& f) {
  for (const auto& c : f.controls()) {
    if (c->kind() == forms::Kind::Label && c->backColor() == forms::color::kButtonFace) {
      static_cast<forms::Label&>(*c).setTransparent(true);
    }
  }
}

}  // namespace skytally::ui
