/*
 * Prepares the satellite window in one pass: texts and the Exit entry first, then a fixed geometry
 * in twips. The two value lines begin with asterisks as placeholders until other code writes real
 * figures.
 */
#include "windows/satellite_fm.h"

#include <string>

#include "windows/design.h"

namespace skytally::ui {

SatelliteFm::SatelliteFm(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Skytally - Satellite List");
  menuItem(mnuFileType, mnuFile, 0, "E&xit");
  Frame2.setCaption("Data Entry");
  Label5.setCaption("Mask Angle (+/-90 deg): ");
  // This hint is ordinary text in the box, so reading the entry before the user has typed gives
  // these words and not a number.
  SatMaskAngEntry.setText("+/- 90 degrees");
  SatMaskAngSet.setCaption("Set");
  Frame1.setCaption("Data Display");
  Label2.setCaption("SV");
  Label3.setCaption("Elev");
  Label4.setCaption("Azimuth");
  Label1.setCaption("C/No");
  SatGDOP.setCaption("GDOP (Dillution of Precision):  * * * *");
  SatMaskAngDisp.setCaption("Mask Angle:  * * * *");

  // Placed by twips so that the column headers stand over the list's tab
  // columns (one every 80 pixels, the fourth column left empty).
  setGeometry({0, 0, 6300, 5580});
  Frame2.setGeometry({120, 60, 6060, 840});
  Label5.setGeometry({300, 480, 2700, 300});
  SatMaskAngEntry.setGeometry({3000, 390, 1800, 360});
  SatMaskAngSet.setGeometry({4890, 360, 1200, 420});
  // Controls shown within a frame are still placed from the window's corner: SatMaskAngDisp at
  // 4890 would lie below this frame's height of 4440 if counted from its top.
  Frame1.setGeometry({120, 1020, 6060, 4440});
  constexpr int kListLeft = 300;
  constexpr int kColumn = 80 * forms::kTwipsPerPixel;
  constexpr int kTextInset = 4 * forms::kTwipsPerPixel;
  Label2.setGeometry({kListLeft + kTextInset, 1380, 1140, 300});
  Label3.setGeometry({kListLeft + kTextInset + kColumn, 1380, 1140, 300});
  Label4.setGeometry({kListLeft + kTextInset + 2 * kColumn, 1380, 1140, 300});
  // Uses 4, not 3, to skip the empty column: the head starts 4 + 4 * 80 = 324 pixels right of the
  // list's edge.
  Label1.setGeometry({kListLeft + kTextInset + 4 * kColumn, 1380, 1140, 300});
  Satellite_List.setGeometry({kListLeft, 1710, 5700, 2700});
  SatGDOP.setGeometry({kListLeft, 4530, 5700, 300});
  SatMaskAngDisp.setGeometry({kListLeft, 4890, 5700, 300});
  useWindowBackground(*this);
}

}  // namespace skytally::ui
