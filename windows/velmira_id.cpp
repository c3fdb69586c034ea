/*
 * Captions the ID dialog and lays it out; the two hex boxes are given no text here.
 */
#include "windows/velmira_id.h"

#include <string>

namespace skytally::prodtest {

using forms::layout::column;
using forms::layout::row;
using forms::layout::stretch;

Velmira_ID::Velmira_ID(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Velmira ID");
  setFixedDialog(true);
  VendorIDLabel.setCaption("Vendor ID (hex):");
  ProductIDLabel.setCaption("Product ID (hex):");
  OKButton.setCaption("OK");
  CancelButton.setCaption("Cancel");
  CancelButton.setCancel(true);
  // The grid fills two columns row by row, so each label must come directly before its own box.
  setLayout(column({forms::layout::grid(2, {VendorIDLabel, txtHexNum[0], ProductIDLabel, txtHexNum[1]}),
                    row({stretch(), OKButton, CancelButton})}));
}

}  // namespace skytally::prodtest
