/*
 * Builds a form whose two halves are threshold entry and a display of error terms. The constructor
 * sets captions and starting text, arranges the controls, then adjusts label backgrounds.
 * ShowErrorIdle supplies the display's starting captions and can be called again on its own.
 */
#include "windows/error_fm.h"

#include <string>

#include "windows/design.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::grid;
using forms::layout::group;
using forms::layout::row;
using forms::layout::stretch;

ErrorFm::ErrorFm(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Skytally - Error Terms");
  menuItem(mnuFileType, mnuFile, 0, "E&xit");
  Frame2.setCaption("Data Entry");
  Label7.setCaption("EHPE - threshold for navigation determination (0-1000m):");
  // The box starts with a range hint, not a number, so code that reads it can meet this text.
  ErrEHPE_Entry.setText("0-1000 meters");
  Label8.setCaption("EVPE - threshold for navigation determination (0-1000m):");
  ErrEVPE_Entry.setText("0-1000 meters");
  ErrThresholdCmd.setCaption("Set Thresholds");
  Frame1.setCaption("Data Display");
  ShowErrorIdle(*this);

  setLayout(column({
      group(Frame2, {grid(2, {Label7, ErrEHPE_Entry, Label8, ErrEVPE_Entry}), row({stretch(), ErrThresholdCmd})}),
      group(Frame1, {ErrEHPE_Disp, ErrEVPE_Disp, ErrETE_Disp, ErrCB_Disp, ErrCD_Disp, ErrTemp_Disp}),
  }));
  setGeometry({0, 0, 8400, 4950});
  useWindowBackground(*this);
}

// Writes the captions of the display labels alone; the threshold entries keep what the user typed.
void ShowErrorIdle(ErrorFm& err) {
  err.ErrCB_Disp.setCaption("CB (Clock Bias):  * * * *");
  err.ErrCD_Disp.setCaption("CD (Clock Drift):  * * * *");
  err.ErrEHPE_Disp.setCaption("EHPE (Expected Horizontal Position Error):  * * * *");
  err.ErrETE_Disp.setCaption("ETE (Expected Time Error):  * * * *");
  err.ErrEVPE_Disp.setCaption("EVPE (Expected Vertical Position Error):  * * * *");
  err.ErrTemp_Disp.setCaption("Temperature:  * * * *");
}

}  // namespace skytally::ui
