// A window placed by its design position stays on the screen: the placement
// itself, and windows shown through the real view.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <ostream>
#include <string>

#include "platform/forms/registry.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/qt_event_loop.h"
#include "qt_test_util.h"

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

}  // namespace
