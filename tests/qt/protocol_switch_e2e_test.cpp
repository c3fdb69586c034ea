// The whole program on the simulated receiver's pseudo-terminal, switched
// from NMEA to binary and back through the Set Rcvr menu as the user chooses
// it: the receiver follows each switch, and so do the program's windows and
// menus. Pictures of every menu of the main window open go to the build tree.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "link/input.h"
#include "live_program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/views.h"

namespace {

namespace sim = skytally::sim;
using qttest::kLiveWithinMs;
using skytally::ui::NavigationFm;

class ProtocolSwitchEndToEnd : public ::testing::Test, protected qttest::LiveProgram {
 protected:
  // An NMEA receiver, polled every 350 ms. The standard build's menus in both
  // trees: the Keldor build's Run hands the receiver to its timing menus
  // instead of Set Rcvr.
  void SetUp() override {
    startOn(sim::Protocol::Nmea, "NMEA", skytally::Config{.keldorOption = false});
    QDir().mkpath(QString::fromStdString(menusDir_));
  }
  void TearDown() override { stopAll(); }

  NavigationFm& nav() { return p().nav(); }

  bool actionEnabled(const forms::MenuItem& item) {
    QAction* action = view_->action(item);
    return action != nullptr && action->isEnabled();
  }

  // The receiver's data on the windows: the date as the protocol writes it
  // (two year digits from NMEA, four from the binary messages) and a full
  // satellite list.
  bool showing(const std::string& date) {
    return nav().NavUTCDate.caption() == "UTC Date:  " + date && nav().NavLat.caption() != "Latitude:  * * * *" &&
           p().satellites().Satellite_List.listCount() >= 8;
  }
  bool errorTermsShowing() {
    return p().errors().ErrEHPE_Disp.caption() != "EHPE (Expected Horizontal Position Error):  * * * *";
  }
  std::string state() {
    return nav().NavUTCDate.caption() + " / " + nav().NavLat.caption() + " / " +
           std::to_string(p().satellites().Satellite_List.listCount()) + " satellites";
  }

  // The main window with one of its menus drawn open under the menu bar.
  void saveMenuOpen(const forms::MenuItem& menu, const std::string& name) {
    qttest::settle();
    QImage window = platform::qt::grabForm(nav());
    auto* mainWindow = qobject_cast<QMainWindow*>(view_->window(nav()));
    QAction* action = view_->action(menu);
    ASSERT_TRUE(mainWindow != nullptr && action != nullptr && action->menu() != nullptr) << name;
    QMenu* popup = action->menu();
    popup->ensurePolished();
    popup->adjustSize();
    const QPixmap menuPicture = popup->grab();
    const QRect item = mainWindow->menuBar()->actionGeometry(action);
    const QPoint at = mainWindow->menuBar()->mapTo(mainWindow, item.bottomLeft());
    QImage picture(std::max(window.width(), at.x() + menuPicture.width()),
                   std::max(window.height(), at.y() + menuPicture.height()), QImage::Format_ARGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.drawImage(0, 0, window);
    painter.drawPixmap(at, menuPicture);
    painter.end();
    const std::string path = menusDir_ + "/menu_" + name + ".png";
    EXPECT_TRUE(picture.save(QString::fromStdString(path), "PNG")) << path;
  }

  std::string menusDir_ = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/menus";
};

TEST_F(ProtocolSwitchEndToEnd, NmeaToBinaryToNmeaThroughSetRcvr) {
  choose(nav().MnuFileTypeRun[0]);
  ASSERT_TRUE(p().running());
  ASSERT_TRUE(loop_.runUntil([&] { return showing("03-05-24"); }, kLiveWithinMs)) << state();

  // An NMEA run opens View and Set Rcvr; the binary-only items stay grey.
  EXPECT_TRUE(actionEnabled(nav().MnuSetRcvr[1]));
  EXPECT_TRUE(actionEnabled(nav().MnuWindowType[0]));
  EXPECT_FALSE(actionEnabled(nav().MnuWindowType[2]));
  EXPECT_FALSE(actionEnabled(nav().mnuMessage));
  choose(nav().MnuWindowType[0]);
  choose(nav().MnuWindowType[1]);
  choose(nav().MnuWindowType[4]);
  EXPECT_TRUE(p().satellites().visible());
  EXPECT_TRUE(p().channels().visible());
  EXPECT_TRUE(p().outerSpace().visible());
  EXPECT_EQ(nav().MnuSetRcvr[0].checked(), true);

  // To binary: the receiver switches, reception restarts in binary, and the
  // error terms it alone carries fill their window.
  choose(nav().MnuSetRcvr[1]);
  EXPECT_TRUE(p().running());
  EXPECT_TRUE(p().options().GPSDataType[1].value());
  EXPECT_TRUE(nav().MnuSetRcvr[1].checked());
  EXPECT_TRUE(actionEnabled(nav().mnuMessage));
  ASSERT_TRUE(actionEnabled(nav().MnuWindowType[2]));
  choose(nav().MnuWindowType[2]);
  EXPECT_TRUE(p().errors().visible());
  ASSERT_TRUE(loop_.runUntil([&] { return showing("03-05-2024") && errorTermsShowing(); }, kLiveWithinMs))
      << state();
  EXPECT_TRUE(p().satellites().visible());

  // Every menu of the main window, open, while all of them are live.
  for (const auto& [menu, name] : {std::pair<const forms::MenuItem*, const char*>{&nav().MnuFile, "file"},
                                   {&nav().MnuCom, "com"},
                                   {&nav().MnuOptions, "options"},
                                   {&nav().MnuWindow, "view"},
                                   {&nav().mnuMessage, "messages"},
                                   {&nav().MnuSet, "setrcvr"},
                                   {&nav().MnuHelp, "help"}}) {
    saveMenuOpen(*menu, name);
  }

  // Back to NMEA: the error window goes, the binary menus grey again, and
  // the windows fill from the sentences.
  choose(nav().MnuSetRcvr[0]);
  EXPECT_TRUE(p().running());
  EXPECT_TRUE(p().options().GPSDataType[0].value());
  EXPECT_FALSE(p().errors().visible());
  EXPECT_FALSE(actionEnabled(nav().MnuWindowType[2]));
  EXPECT_FALSE(actionEnabled(nav().mnuMessage));
  ASSERT_TRUE(loop_.runUntil([&] { return showing("03-05-24"); }, kLiveWithinMs)) << state();
  EXPECT_TRUE(p().satellites().visible());

  choose(nav().MnuFileTypeRun[0]);
  EXPECT_FALSE(p().running());
  EXPECT_TRUE(prompts_.log().empty());
  receiver_->stop();
  EXPECT_EQ(receiver_->stats().switches, 2u);
}

// A menu item chosen while the receive path waits for a late byte runs
// inside that wait: "...to NMEA" closes the port, pauses and opens it again
// there. The wait goes on on the reopened port, and Qt is never left watching
// the closed one (it said "QSocketNotifier: Invalid socket ..." on the
// terminal).
TEST_F(ProtocolSwitchEndToEnd, SetRcvrChosenWhileTheReceivePathWaitsForALateByte) {
  choose(nav().MnuFileTypeRun[0]);
  ASSERT_TRUE(p().running());
  // A silent receiver: the wait below lasts its whole time.
  receiver_->stop();
  (void)p().gps().Comm1.clearInput();
  qttest::QtLog qtLog;
  bool switched = false;
  loop_.post([&] {
    choose(nav().MnuSetRcvr[0]);
    switched = true;
  });
  EXPECT_EQ(skytally::link::readSerialByte(p(), 1500), std::nullopt);
  EXPECT_TRUE(switched);
  EXPECT_TRUE(p().running());
  EXPECT_TRUE(p().gps().Comm1.portOpen());
  EXPECT_EQ(qtLog.lines(), std::vector<std::string>{});
  choose(nav().MnuFileTypeRun[0]);
  EXPECT_TRUE(prompts_.log().empty());
}

}  // namespace
