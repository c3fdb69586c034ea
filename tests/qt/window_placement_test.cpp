// A window stays on the screen, frame and all, wherever its design position
// or the window manager puts it: the placement itself, a window shown
// through the real view, and the program's own windows on a 1024x768 screen,
// each wide enough for its whole title.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/forms/registry.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/qt_event_loop.h"
#include "qt_test_util.h"
#include "tests/support/program_fixture.h"
#include "ui/startup.h"
#include "windows/about.h"
#include "windows/channel_fm.h"
#include "windows/error_fm.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"
#include "windows/outer_space.h"
#include "windows/prodtest_options.h"
#include "windows/prodtest_window.h"
#include "windows/sample_main.h"
#include "windows/satellite_fm.h"
#include "windows/splash.h"
#include "windows/velmira_id.h"

namespace {

using platform::qt::insideArea;

struct PlaceCase {
  const char* name;
  QRect frame;  // where the design position would put the window's frame
  QRect area;   // the screen's available area
  QPoint at;    // where it goes
};
void PrintTo(const PlaceCase& c, std::ostream* os) { *os << c.name; }

class InsideArea : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(InsideArea, MovesTheWindowInJustFarEnough) {
  const PlaceCase& c = GetParam();
  EXPECT_EQ(insideArea(c.frame, c.area), c.at);
}

// The windows of a 1600x1000 display: the test window (684x493 with its
// frame), Channel Status (604x327) and Error Terms (564x334).
const QRect kDisplay(0, 0, 1600, 1000);

INSTANTIATE_TEST_SUITE_P(
    Table, InsideArea,
    ::testing::Values(PlaceCase{"Fits", {100, 100, 684, 493}, kDisplay, {100, 100}},
                      PlaceCase{"EndsAtTheCorner", {916, 507, 684, 493}, kDisplay, {916, 507}},
                      PlaceCase{"BelowTheBottom", {100, 700, 684, 493}, kDisplay, {100, 507}},
                      PlaceCase{"PastTheRight", {1200, 100, 564, 334}, kDisplay, {1036, 100}},
                      PlaceCase{"PastBoth", {1500, 900, 604, 327}, kDisplay, {996, 673}},
                      PlaceCase{"AboveAndLeft", {-50, -20, 604, 327}, kDisplay, {0, 0}},
                      PlaceCase{"TallerThanTheArea", {100, 100, 684, 1200}, kDisplay, {100, 0}},
                      PlaceCase{"UnderAPanel", {0, 10, 640, 600}, {0, 32, 1600, 968}, {0, 32}},
                      PlaceCase{"AbovePanelAtTheBottom", {0, 500, 640, 600}, {0, 0, 1600, 960}, {0, 360}},
                      PlaceCase{"SecondScreen", {2700, 900, 684, 493}, {1600, 0, 1280, 1024}, {2196, 531}}),
    [](const auto& info) { return std::string(info.param.name); });

// A window without a menu, placed at its design position.
class PlacedFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "PlacedFm";
  explicit PlacedFm(forms::Registry& r) : Form(r, std::string(kName)) {
    setCaption("Placed");
    Note.setGeometry({120, 120, 2400, 300});
  }
  forms::Label& Note = make<forms::Label>("Note");
};

int twips(int pixels) { return pixels * forms::kTwipsPerPixel; }

TEST(WindowPlacement, AWindowShownThroughTheViewStaysOnTheScreenWithItsSize) {
  platform::qt::QtEventLoop loop;
  forms::Registry reg{loop};
  platform::qt::FormsView view{reg};
  QScreen* screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  const QRect area = screen->availableGeometry();
  const QSize size(300, 200);

  PlacedFm& f = reg.get<PlacedFm>();
  QWidget* window = view.window(f);
  ASSERT_NE(window, nullptr);
  // A design position that fits is kept as it is.
  f.setGeometry({twips(area.x() + 40), twips(area.y() + 60), twips(size.width()), twips(size.height())});
  f.show();
  qttest::settle();
  EXPECT_EQ(window->frameGeometry().topLeft(), area.topLeft() + QPoint(40, 60));
  EXPECT_EQ(window->size(), size);
  f.hide();

  // One that would leave the window 100 pixels short of the screen's
  // right and bottom edges brings it in, the same size.
  f.setGeometry({twips(area.right() - 100), twips(area.bottom() - 100), twips(size.width()), twips(size.height())});
  f.show();
  qttest::settle();
  EXPECT_TRUE(area.contains(window->frameGeometry())) << "frame at " << window->frameGeometry().x() << ","
                                                      << window->frameGeometry().y();
  EXPECT_EQ(window->size(), size);

  // So does a move from the program while it is shown.
  f.setLeft(twips(area.right() - 50));
  qttest::settle();
  EXPECT_TRUE(area.contains(window->frameGeometry())) << "frame at " << window->frameGeometry().x() << ","
                                                      << window->frameGeometry().y();
  EXPECT_EQ(window->size(), size);
}

std::string describe(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
         std::to_string(r.height());
}

// One of the program's windows, and where a window manager put its client
// area when it was shown (the offscreen platform has none: the test plays it).
struct WmCase {
  const char* name;
  std::function<forms::Form&(skytally::Program&)> form;
  QPoint clientAt;
};
void PrintTo(const WmCase& c, std::ostream* os) { *os << c.name; }

template <class F>
std::function<forms::Form&(skytally::Program&)> formOf() {
  return [](skytally::Program& p) -> forms::Form& { return p.forms.get<F>(); };
}

class ProgramWindows : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
      GTEST_SKIP() << "the screen is the offscreen one of tests/qt/main.cpp";
    }
    screen_ = QGuiApplication::primaryScreen();
    ASSERT_NE(screen_, nullptr);
    ASSERT_EQ(screen_->geometry(), QRect(0, 0, 1024, 768));
    view_ = std::make_unique<platform::qt::FormsView>(p.forms);
    skytally::ui::StartProgram(p);
    qttest::settle();
  }
  void TearDown() override { view_.reset(); }

  // Shows the form and lets the window manager put its client area at `at`.
  QWidget* showPlaced(forms::Form& f, QPoint at) {
    f.show();
    qttest::settle();
    QWidget* w = view_->window(f);
    if (w == nullptr) return nullptr;
    w->windowHandle()->setPosition(at);
    qttest::settle();
    return w;
  }

  QScreen* screen_ = nullptr;
  std::unique_ptr<platform::qt::FormsView> view_;
};

class WindowManagerPlacement : public ProgramWindows, public ::testing::WithParamInterface<WmCase> {};

TEST_P(WindowManagerPlacement, TheWholeFrameEndsUpOnTheScreenWithItsSize) {
  const WmCase& c = GetParam();
  forms::Form& f = c.form(p);
  f.show();
  qttest::settle();
  QWidget* w = view_->window(f);
  ASSERT_NE(w, nullptr);
  const QSize size = w->size();
  // The frame Qt gives the shown window is more than its client area.
  ASSERT_NE(w->frameGeometry().size(), size);

  w->windowHandle()->setPosition(c.clientAt);
  qttest::settle();
  const QRect area = screen_->availableGeometry();
  EXPECT_TRUE(area.contains(w->frameGeometry())) << "frame " << describe(w->frameGeometry());
  EXPECT_EQ(w->size(), size);
}

// Where the user's window manager put them on a 1024x768 screen (Satellite
// List at 2,396 ended 19 px below it), and places where only the frame
// overhangs: the client area ends at an edge.
const WmCase kProgramWindows[] = {
    WmCase{"SatelliteList", formOf<skytally::ui::SatelliteFm>(), {2, 396}},
    WmCase{"ChannelStatusAtTheBottom", formOf<skytally::ui::ChannelFm>(), {2, 768 - 323}},
    WmCase{"ErrorTermsAtTheRight", formOf<skytally::ui::ErrorFm>(), {1024 - 560, 100}},
    WmCase{"TestWindow", formOf<skytally::prodtest::Test>(), {300, 300}},
    WmCase{"SampleWindow", formOf<skytally::prodtest::SampleMain>(), {760, 700}},
    WmCase{"MainWindow", formOf<skytally::ui::NavigationFm>(), {380, 200}},
    WmCase{"SkyPlot", formOf<skytally::ui::OuterSpace>(), {600, 400}},
    WmCase{"Options", formOf<skytally::ui::frmOptions>(), {700, 500}},
    WmCase{"TestOptions", formOf<skytally::prodtest::TestOptions>(), {800, 600}},
    WmCase{"VelmiraId", formOf<skytally::prodtest::Velmira_ID>(), {900, 700}},
    WmCase{"About", formOf<skytally::ui::frmAbout>(), {700, 500}},
    WmCase{"Splash", formOf<skytally::ui::frmSplash>(), {0, 600}}};

INSTANTIATE_TEST_SUITE_P(Table, WindowManagerPlacement, ::testing::ValuesIn(kProgramWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// Each window is wide enough for its title bar to show the caption whole:
// the caption in bold, and beside it the window's icon and its three
// buttons, each as wide as the bar is high ("Velmira GPS System Test -
// Options" showed cut in the middle).
class WholeTitle : public ProgramWindows, public ::testing::WithParamInterface<WmCase> {};

TEST_P(WholeTitle, FitsTheWindow) {
  forms::Form& f = GetParam().form(p);
  f.show();
  qttest::settle();
  QWidget* w = view_->window(f);
  ASSERT_NE(w, nullptr);
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const int bar = w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
  ASSERT_EQ(w->windowTitle().toStdString(), f.caption());
  EXPECT_GE(w->width(), QFontMetrics(font).horizontalAdvance(w->windowTitle()) + 4 * bar)
      << "title bar " << bar << " px high";
  // So does a longer caption given while it shows.
  f.setCaption(f.caption() + " - Velmira GPS System Test - Options - Velmira GPS System Test - Options");
  qttest::settle();
  ASSERT_EQ(w->windowTitle().toStdString(), f.caption());
  EXPECT_GE(w->width(), QFontMetrics(font).horizontalAdvance(w->windowTitle()) + 4 * bar) << "caption set later";
}

INSTANTIATE_TEST_SUITE_P(Table, WholeTitle, ::testing::ValuesIn(kProgramWindows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProgramWindows, AWindowThatFitsStaysWhereItWasPut) {
  QWidget* w = showPlaced(p.forms.get<skytally::ui::SatelliteFm>(), {300, 200});
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->geometry().topLeft(), QPoint(300, 200));
}

// Once placed, the window is the user's: one moved partly off the screen
// stays there.
TEST_F(ProgramWindows, TheUserMayMoveAPlacedWindowPartlyOffTheScreen) {
  QWidget* w = showPlaced(p.forms.get<skytally::ui::ChannelFm>(), {100, 100});
  ASSERT_NE(w, nullptr);
  QElapsedTimer since;
  since.start();
  while (!since.hasExpired(1200)) qttest::settle();
  w->windowHandle()->setPosition({900, 700});
  qttest::settle();
  EXPECT_EQ(w->geometry().topLeft(), QPoint(900, 700));
}

}  // namespace
