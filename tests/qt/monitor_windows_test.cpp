// The monitor's windows drawn by the Qt front end: each one rendered offscreen
// to a PNG in the build tree (the main window also with a menu open, the
// options dialog on each tab), and checked for clipped captions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/forms_view.h"
#include "prodtest/forms.h"
#include "qt_test_util.h"
#include "tests/support/program_fixture.h"
#include "ui/about_splash.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace {

class MonitorWindows : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    // A bench set-up as a user leaves it.
    std::ofstream(p.paths.settingsIni(), std::ios::binary)
        << "[GPS]\r\nINIT_UTC_OF=-8\r\nINIT_UTC_MI=30\r\nINIT_UTC_HR=12\r\nINIT_UTC_DY=18\r\n"
           "INIT_UTC_MO=9\r\nINIT_UTC_YR=2000\r\nINIT_LAT=33d 30m 0s\r\nINIT_LON=-117d 45m 30s\r\n"
           "INIT_ALT=150\r\nINIT_SPD=0\r\nINIT_DIR=0\r\nSAT_MASK_ANG=5\r\nERR_EHPE=50\r\nERR_EVPE=75\r\n"
           "[UNITS]\r\nLATLON=3\r\n[BAUD]\r\nRATE=9600,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n"
           "[SERIAL]\r\nMODE=RS232\r\n";
    view_ = std::make_unique<platform::qt::FormsView>(p.forms);
    skytally::ui::StartProgram(p);
    qttest::settle();
    QDir().mkpath(QString::fromStdString(dir_));
  }
  void TearDown() override { view_.reset(); }

  std::string path(const std::string& name) const { return dir_ + "/" + name + ".png"; }

  // Saves the window's picture and checks that every caption it shows fits
  // its widget at the window's own size.
  void shoot(const forms::Form& form, const std::string& name) {
    const QImage image = platform::qt::grabForm(form);
    ASSERT_FALSE(image.isNull()) << name;
    ASSERT_TRUE(image.save(QString::fromStdString(path(name)), "PNG")) << name;
    expectNothingClipped(form, name);
  }

  void expectNothingClipped(const forms::Form& form, const std::string& name) {
    QWidget* window = view_->window(form);
    ASSERT_NE(window, nullptr);
    const bool hidden = !window->isVisible();
    if (hidden) {
      window->setAttribute(Qt::WA_DontShowOnScreen, true);
      window->show();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (QWidget* w : window->findChildren<QWidget*>()) {
      if (!w->isVisibleTo(window) || qobject_cast<QMenu*>(w) != nullptr) continue;
      const std::string what = name + ": " + w->objectName().toStdString();
      if (auto* label = qobject_cast<QLabel*>(w)) {
        // Every line of the caption fits the label's width, and all lines its height.
        const QStringList lines = label->text().split('\n');
        const QFontMetrics fm = label->fontMetrics();
        for (const QString& line : lines) {
          EXPECT_LE(fm.horizontalAdvance(line), label->contentsRect().width()) << what;
        }
        EXPECT_LE(fm.height() * lines.size(), label->contentsRect().height() + 1) << what;
      } else if (qobject_cast<QPushButton*>(w) != nullptr || qobject_cast<QRadioButton*>(w) != nullptr) {
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << what;
        EXPECT_GE(w->height(), w->minimumSizeHint().height()) << what;
      } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(edit->text()), edit->width() - 8) << what;
      }
    }
    if (hidden) {
      window->hide();
      window->setAttribute(Qt::WA_DontShowOnScreen, false);
    }
  }

  // The main window with one of its menus dropped down under the menu bar.
  QImage withMenuOpen(const forms::Form& form, const forms::MenuItem& top) {
    auto* main = qobject_cast<QMainWindow*>(view_->window(form));
    QAction* action = view_->action(top);
    if (main == nullptr || action == nullptr || action->menu() == nullptr) return {};
    QImage image = platform::qt::grabForm(form);
    QMenu* menu = action->menu();
    menu->setAttribute(Qt::WA_DontShowOnScreen, true);
    menu->popup(QPoint(0, 0));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage dropped = menu->grab().toImage();
    menu->hide();
    const QRect slot = main->menuBar()->actionGeometry(action);
    const QPoint at(slot.left(), main->menuBar()->geometry().bottom() + 1);
    QImage canvas(image.width(), std::max(image.height(), at.y() + dropped.height()), QImage::Format_ARGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, image);
    painter.drawImage(at, dropped);
    return canvas;
  }

  std::unique_ptr<platform::qt::FormsView> view_;
  std::string dir_ = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/monitor";
};

TEST_F(MonitorWindows, MainWindow) {
  shoot(p.nav(), "main");
  for (auto [menu, name] : {std::pair{&p.nav().MnuFile, "main_menu_file"}, std::pair{&p.nav().MnuCom, "main_menu_com"},
                            std::pair{&p.nav().MnuOptions, "main_menu_options"},
                            std::pair{&p.nav().MnuHelp, "main_menu_help"}}) {
    const QImage image = withMenuOpen(p.nav(), *menu);
    ASSERT_FALSE(image.isNull()) << name;
    EXPECT_TRUE(image.save(QString::fromStdString(path(name)), "PNG"));
  }
}

TEST_F(MonitorWindows, OptionsDialogOnEachTab) {
  skytally::ui::frmOptions& opt = p.options();
  for (int tab = 0; tab < 4; ++tab) {
    opt.OptionsTab.select(tab);
    qttest::settle();
    shoot(opt, "options_tab" + std::to_string(tab));
  }
}

TEST_F(MonitorWindows, SatelliteChannelAndErrorWindows) {
  skytally::ui::SatelliteFm& sat = p.satellites();
  for (const char* line : {"12\t65\t270\t\t44", "5\t40\t35\t\t41", "29\t12\t160\t\t33"}) sat.Satellite_List.addItem(line);
  shoot(sat, "satellites");
  skytally::ui::ChannelFm& chan = p.channels();
  for (const char* line : {"5\tY\tY\tY\t\tY\t       41", "12\tY\tY\tY\t\tY\t       44", "29\tN\tY\tY\t\tN\t       n/a"}) {
    chan.Channel_List.addItem(line);
  }
  shoot(chan, "channels");
  shoot(p.errors(), "errors");
}

// The timing receiver's channel lines under its heading: a word over each
// column, as for the standard heading.
TEST_F(MonitorWindows, KeldorChannelWindow) {
  skytally::ui::ChannelFm& chan = p.channels();
  chan.Channel_List_Lbl.setCaption("MODE      FLAGS                     USING FOR             C/No");
  for (const char* line : {"3\tAv4Pos\t----\t----\tPOSITION\t    45", "17\tEphAcq\tSPOOF\tMOMEMTUM\tTIME\t    38",
                           "22\tCdSrch\t----\tHEALTH\t------ -- ------\t    0"}) {
    chan.Channel_List.addItem(line);
  }
  shoot(chan, "channels_keldor");
}

// The test window during a test: it keeps its width whatever the test
// writes, and its satellite list shows the columns its heading names, each
// word over its column.
TEST_F(MonitorWindows, TestWindowDuringATest) {
  skytally::prodtest::Test& t = p.testForm();
  t.show();
  qttest::settle();
  QWidget* window = view_->window(t);
  const int width = window->width();

  t.TstStatus.setCaption("TEST FAILED!! - C/No > 46 SAT 1 C/No HI SAT 2 C/No HI FW-VER SW-VER");
  t.TstTimeLog.setCaption("Test Time = 123 sec");
  t.TstPosLat.setCaption(" 33d  45m 30.000000s N");
  t.TstPosLon.setCaption("-117d  45m 30.000000s W");
  t.TstPosHgt.setCaption("-1234.56");
  t.TstDate.setCaption("06-18-1992");
  t.TstTime.setCaption("10:20:30");
  t.TstFWdate.setCaption("06/19/00");
  t.TstEHPE.setCaption("1234.5");
  for (int i = 1; i <= 12; ++i) t.TstSatList.addItem(" " + std::to_string(i) + "\t" + std::to_string(120 + i) + "\tn/a");
  qttest::settle();
  EXPECT_EQ(window->width(), width);
  shoot(t, "test_running");

  // Every line whole in the list: nothing to scroll to.
  auto* list = qobject_cast<QListWidget*>(view_->widget(t.TstSatList));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->horizontalScrollBar()->maximum(), 0);
  // Each word over its tab column (80 pixels apart from the list's text).
  const int textLeft = list->mapTo(window, list->visualItemRect(list->item(0)).topLeft()).x();
  for (int i = 0; i < 3; ++i) {
    QWidget* head = view_->widget(t.TstSatListColumn[i]);
    ASSERT_NE(head, nullptr);
    EXPECT_TRUE(head->isVisible()) << i;
    EXPECT_NEAR(head->mapTo(window, QPoint(0, 0)).x(), textLeft + 80 * i, 5) << i;
  }
  EXPECT_FALSE(view_->widget(t.TstSatListHeading)->isVisible());
}

TEST_F(MonitorWindows, AboutAndSplash) {
  skytally::ui::frmAbout& about = p.forms.get<skytally::ui::frmAbout>();
  shoot(about, "about");
  // Centred by its design size, so it must keep that size on the screen.
  const QImage image = platform::qt::grabForm(about);
  EXPECT_EQ(image.width() * forms::kTwipsPerPixel, about.geometry().width);
  EXPECT_EQ(image.height() * forms::kTwipsPerPixel, about.geometry().height);
  shoot(p.forms.get<skytally::ui::frmSplash>(), "splash");
}

TEST_F(MonitorWindows, ProductionTestWindows) {
  skytally::prodtest::Test& t = p.testForm();
  t.TstStatus.setCaption("TEST PASSED!! - Load Next UUT");
  t.TstStatus.setBackColor(0x00FF00);
  t.TstTimeLog.setCaption("Test Time =  95 sec");
  t.TstProgress.setValue(100);
  t.TstTTFF.setCaption("35 s");
  t.TstFWrev.setCaption("02.30");
  t.TstNavMode.setCaption("NAV (G)");
  t.TstPosLat.setCaption("33.750000d N");
  t.TstPosLon.setCaption("-117.830000d W");
  for (int i = 1; i <= 12; ++i) t.TstSatList.addItem(" " + std::to_string(i) + "\t" + std::to_string(i + 3) + "\t41");
  shoot(t, "test");
  shoot(p.testOptions(), "test_options");
}

}  // namespace
