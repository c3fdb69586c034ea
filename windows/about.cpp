/*
 * Builds the About box in its constructor: texts, badge and buttons first, then the layout that
 * places them in a window 400 pixels wide, and last the window background.
 */
#include "windows/about.h"

#include <string>

#include "windows/design.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::item;
using forms::layout::row;
using forms::layout::stretch;

frmAbout::frmAbout(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("About Skytally");
  // 400 x 300 pixels.
  setGeometry({0, 0, 6000, 4500});
  designBadge(picIcon, 14);
  lblTitle.setCaption("Tessaron Systems Skytally Software");
  lblTitle.setFontBold(true);
  lblTitle.setFontSize(11);
  lblVersion.setCaption("Version 1.18  Dated: 03-30-2001");
  lblDescription.setCaption(
      "Skytally was made for the customers of\n"
      "Tessaron Systems as a tool to gather data from\n"
      "and interact with Tessaron GPS chipsets.");
  lblDisclaimer.setCaption(
      "A bench tool for Tessaron GPS receivers,\n"
      "provided as it is, without any warranty.");
  cmdOK.setCaption("OK");
  // The box's only way out: Escape closes it too.
  cmdOK.setCancel(true);
  cmdSysInfo.setCaption("&System Info...");

  // The stretch between the two rows takes the spare height, which keeps the disclaimer and the
  // buttons at the bottom; the weight of 1 in each row gives the texts the width left over.
  setLayout(column({
      row({column({picIcon, stretch()}), stretched(column({lblTitle, lblVersion, item(lblDescription, 1)}), 1)}),
      stretch(),
      row({item(lblDisclaimer, 1), column({cmdOK, cmdSysInfo})}),
  }));

  useWindowBackground(*this);
}

}  // namespace skytally::ui
