/*
 * Sets up the options form once, in its constructor: captions first, then the starting choices,
 * then the layout. The option buttons sit in control arrays and are addressed by index, so the
 * captions given here fix what each index means to code that reads the choice later.
 */
#include "windows/prodtest_options.h"

#include <string>

#include "windows/design.h"

namespace skytally::prodtest {

TestOptions::TestOptions(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Velmira GPS System Test - Options");
  setFixedDialog(true);
  Frame1.setCaption("Test Options");
  Frame3.setCaption("Test Location");
  OpTestLocation[0].setCaption("Dunmore");
  OpTestLocation[1].setCaption("KLT");
  Frame2.setCaption("UUT Type");
  OpUutType[0].setCaption("Velmira Serial");
  OpUutType[1].setCaption("Velmira USB");
  OpUutType[2].setCaption("Ombrel");
  TstOpPrintMode[0].setCaption("Print on FAIL");
  TstOpPrintMode[1].setCaption("Print on PASS");
  TstOpPrintMode[2].setCaption("Print ALL");
  TstOpPrinterOn.setCaption("Printer ON");
  menuItem(mnuFileType, mnuFile, 0, "E&xit");
  // The design's choices, made before the handlers are attached.
  OpTestLocation[0].setValue(true);
  OpUutType[1].setValue(true);
  // Iterating a control array yields index and pointer pairs. All three print modes start
  // disabled, so none can be picked until other code enables them.
  for (const auto& [i, mode] : TstOpPrintMode) mode->setEnabled(false);

  using forms::layout::column;
  using forms::layout::group;
  using forms::layout::row;
  using forms::layout::stretch;
  // The stretch() under the two site buttons takes up the height that the three UUT buttons need
  // beside them.
  setLayout(column({group(Frame1, {row({group(Frame3, {OpTestLocation[0], OpTestLocation[1], stretch()}),
                                        group(Frame2, {OpUutType[0], OpUutType[1], OpUutType[2]})}),
                                   row({column({TstOpPrintMode[0], TstOpPrintMode[1], TstOpPrintMode[2]}),
                                        column({TstOpPrinterOn, stretch()})})})}));
  ui::useWindowBackground(*this);
}

}  // namespace skytally::prodtest
