/*
 * Fills in the splash texts and fonts, then arranges them with nested layout helpers, so positions
 * follow from the contents and no coordinates are kept here.
 */
#include "windows/splash.h"

#include <string>

#include "windows/design.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::group;
using forms::layout::row;
using forms::layout::stretch;

frmSplash::frmSplash(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("");
  setFixedDialog(true);
  Frame1.setCaption("");
  designBadge(imgLogo, 20);
  lblProductName.setCaption("\"Skytally\"");
  lblProductName.setFontBold(true);
  lblProductName.setFontSize(24);
  lblPlatform.setCaption("for Windows 2000");
  lblPlatform.setFontBold(true);
  lblPlatform.setFontSize(14);
  lblLicenseTo.setCaption("Dedicated to the customers of Tessaron Systems");
  lblWarning.setCaption(" Warning: GPS Systems may cause you to find your whereabouts");
  lblCopyright.setCaption("Copyright Tessaron Systems. All rights reserved.");
  Spalsh_ok.setCaption("OK");

  // The weight of 1 gives the text column the row's spare width, while stretch() keeps the badge
  // at the top of its own. In the last row the stretch comes first and pushes OK to the right.
  setLayout(column({
      group(Frame1,
            {row({column({imgLogo, stretch()}), stretched(column({lblProductName, lblPlatform, lblLicenseTo}), 1)}),
             lblWarning, lblCopyright}),
      row({stretch(), Spalsh_ok}),
  }));

  useWindowBackground(*this);
}

}  // namespace skytally::ui
