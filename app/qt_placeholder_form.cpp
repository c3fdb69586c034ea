#include "app/qt_placeholder_form.h"

#include "platform/forms/layout.h"

namespace app {

PlaceholderFm::PlaceholderFm(forms::Registry& r) : Form(r, std::string(kName)) {
  setCaption("Skytally - Navigation");
  setGeometry({0, 0, 6000, 2400});
  lblStatus.setCaption("Status:  * * * *");
  setLayout(forms::layout::column({lblStatus, forms::layout::stretch()}));
  mnuExit.onClick = [this] { loop().endProgram(0); };
  // Closing the main window ends the program, as Exit does.
  onUnload = [this](bool&) { loop().endProgram(0); };
}

}  // namespace app
