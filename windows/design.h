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

// A layout node that takes `factor` shares of the room left.
inline forms::LayoutNode stretched(forms::LayoutNode n, int factor) {
  n.stretch = factor;
  return n;
}

// The program's picture: a lettered badge.
inline void designBadge(forms::Label& badge, int pointSize) {
  badge.setCaption("GPS");
  badge.setFontBold(true);
  badge.setFontSize(pointSize);
  badge.setAlignment(forms::Label::Align::Center);
  badge.setBackColor(0x800000);
  badge.setForeColor(forms::color::kYellow);
}

}  // namespace skytally::ui
