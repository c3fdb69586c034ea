// Small edges of the windows in the real Qt view: Escape in the options
// dialog is its Cancel button and closes the About box and the ID dialog,
// the port in use is shown, and in the Com menu only the checked items draw
// a check mark.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/qt/forms_view.h"
#include "qt_test_util.h"
#include "tests/support/program_fixture.h"
#include "prodtest/sample_main.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "windows/about.h"
#include "windows/velmira_id.h"

namespace {

class DialogKeysAndMenuChecks : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    std::ofstream(p.paths.settingsIni(), std::ios::binary)
        << "[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n[SERIAL]\r\nMODE=RS232\r\n";
    view_ = std::make_unique<platform::qt::FormsView>(p.forms);
    skytally::ui::StartProgram(p);
    qttest::settle();
  }
  void TearDown() override { view_.reset(); }

  std::string settingsFile() const {
    std::ifstream f(p.paths.settingsIni(), std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The menu as it drops down, drawn offscreen.
  QImage dropped(QMenu* menu) {
    menu->setAttribute(Qt::WA_DontShowOnScreen, true);
    menu->popup(QPoint(0, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QImage image = menu->grab().toImage();
    menu->hide();
    return image;
  }

  std::unique_ptr<platform::qt::FormsView> view_;
};

TEST_F(DialogKeysAndMenuChecks, EscapeInTheOptionsDialogIsItsCancel) {
  skytally::ui::frmOptions& options = p.options();
  // Wherever the focus is: an option button, the log file's name, OK.
  for (forms::Control* focus :
       std::initializer_list<forms::Control*>{&options.GPSDataType[0], &options.Text1, &options.cmdOK}) {
    SCOPED_TRACE(focus->name());
    view_->action(p.nav().MnuOptionsType[0])->trigger();  // Options > Skytally
    qttest::settle();
    QWidget* dialog = view_->window(options);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    if (focus == &options.GPSDataType[0]) static_cast<QAbstractButton*>(view_->widget(*focus))->click();

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(view_->widget(*focus), &escape);
    qttest::settle();
    EXPECT_FALSE(options.visible());
    EXPECT_FALSE(dialog->isVisible());
  }
  // As with Cancel, the choice made stands and the settings file keeps the old one.
  EXPECT_TRUE(options.GPSDataType[0].value());
  EXPECT_NE(settingsFile().find("TYPE=BINARY"), std::string::npos);
}

// Escape closes the About box (its OK is its only way out) and the sample
// application's ID dialog: as Cancel when the IDs are being set (nothing is
// kept), as OK when they are only shown.
TEST_F(DialogKeysAndMenuChecks, EscapeClosesTheAboutBoxAndTheIdDialog) {
  const auto escape = [](QWidget* at) {
    ASSERT_NE(at, nullptr);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(at, &key);
    qttest::settle();
  };
  view_->action(p.nav().MnuHelpType[1])->trigger();  // Help > About...
  qttest::settle();
  ASSERT_TRUE(p.forms.isLoaded(skytally::ui::frmAbout::kName));
  escape(view_->widget(p.forms.get<skytally::ui::frmAbout>().cmdSysInfo));
  EXPECT_FALSE(p.forms.isLoaded(skytally::ui::frmAbout::kName));

  const std::string vendor = p.sample.VendorIdHex;
  skytally::prodtest::ShowVelmiraId(p, true);  // Options > Set Parameters
  qttest::settle();
  auto& id = p.forms.get<skytally::prodtest::Velmira_ID>();
  ASSERT_TRUE(id.visible());
  id.txtHexNum[0].setText("ABCD");
  escape(view_->widget(id.txtHexNum[0]));
  EXPECT_FALSE(id.visible());
  EXPECT_FALSE(view_->window(id)->isVisible());
  EXPECT_EQ(p.sample.VendorIdHex, vendor);
  EXPECT_FALSE(p.sample.DeviceConfigured);

  skytally::prodtest::ShowVelmiraId(p, false);  // Display > Velmira Info
  qttest::settle();
  ASSERT_TRUE(id.visible());
  escape(view_->widget(id.txtHexNum[1]));
  EXPECT_FALSE(id.visible());
  EXPECT_FALSE(p.sample.DeviceConfigured);
}

// The port in use (COM1: the settings file names none) is checked in the
// Com menu and selected in the options dialog; a click on another port's
// button there leaves it shown.
TEST_F(DialogKeysAndMenuChecks, ThePortInUseIsShownInTheComMenuAndTheOptionsDialog) {
  skytally::ui::NavigationFm& nav = p.nav();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(view_->action(nav.MnuComPort[i])->isChecked(), i == 0) << i;
  view_->action(nav.MnuOptionsType[0])->trigger();  // Options > Skytally
  qttest::settle();
  const auto button = [&](int i) { return static_cast<QAbstractButton*>(view_->widget(p.options().RS232Port[i])); };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(button(i)->isChecked(), i == 0) << i;
  button(2)->click();
  qttest::settle();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(button(i)->isChecked(), i == 0) << i;
  EXPECT_EQ(p.gps().Comm1.commPort(), 1);
}

TEST_F(DialogKeysAndMenuChecks, EscapeLeavesAWindowWithoutACancelButtonAlone) {
  skytally::ui::NavigationFm& nav = p.nav();
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(view_->window(nav), &escape);
  qttest::settle();
  EXPECT_TRUE(nav.visible());
  EXPECT_TRUE(view_->window(nav)->isVisible());
}

// 19200 from the settings file, then 9600 chosen in the Com menu: the
// 19200 item, checked once, draws as bare as COM3, never checked; 9600 its mark.
TEST_F(DialogKeysAndMenuChecks, OnlyTheCheckedComMenuItemsDrawACheck) {
  skytally::ui::NavigationFm& nav = p.nav();
  ASSERT_TRUE(nav.MnuComSpeed[6].checked());
  view_->action(nav.MnuComSpeed[5])->trigger();
  ASSERT_TRUE(nav.MnuComSpeed[5].checked());
  ASSERT_FALSE(nav.MnuComSpeed[6].checked());

  QMenu* menu = view_->action(nav.MnuCom)->menu();
  ASSERT_NE(menu, nullptr);
  const QImage image = dropped(menu);
  // The square at the start of an item's row, where a check mark goes (inside
  // the menu's frame, which the last row touches).
  const auto markOf = [&](const forms::MenuItem& item) {
    const QRect row = menu->actionGeometry(view_->action(item));
    return image.copy(QRect(row.left(), row.top(), row.height(), row.height()).adjusted(3, 3, -3, -3));
  };
  const QImage bare = markOf(nav.MnuComPort[2]);
  EXPECT_EQ(markOf(nav.MnuComSpeed[6]), bare) << "19200";
  EXPECT_EQ(markOf(nav.MnuComSpeed[4]), bare) << "4800";
  EXPECT_NE(markOf(nav.MnuComSpeed[5]), bare) << "9600";
}

}  // namespace
