// Renders a form offscreen and saves it as PNG into the build tree, then
// checks that text really got drawn: fonts present, glyphs found, and the
// label's part of the image not blank.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QListWidget>
#include <QRawFont>
#include <cmath>
#include <string>

#include "platform/forms/registry.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/qt_event_loop.h"
#include "qt_test_util.h"

namespace {

using namespace forms;

// Builds the window the first test renders: labels, a list and a canvas placed by nested rows,
// columns and a grid, with two menus on top. The constructor fills in captions, colours and list
// items, and the test then paints a track on Sky and looks for its colours and for the blue text
// of Lat.
class NavigationViewFm : public Form {
 public:
  static constexpr std::string_view kName = "NavigationViewFm";
  explicit NavigationViewFm(Registry& r) : Form(r, std::string(kName)) {
    setCaption("Skytally - Navigation");
    setGeometry({0, 0, 7500, 4500});
    LatCaption.setCaption("Latitude:");
    Lat.setCaption("37d 23.4567m N");
    Lat.setForeColor(color::kBlue);
    LonCaption.setCaption("Longitude:");
    Lon.setCaption("122d 1.2345m W");
    Status.setCaption("Status:  NAV 3D");
    Status.setFontBold(true);
    for (const char* s : {"PRN  3  El 45  Az 120  C/No 44", "PRN  9  El 12  Az 300  C/No 37",
                          "PRN 21  El 71  Az  15  C/No 48"}) {
      Sats.addItem(s);
    }
    Sky.setBackColor(color::kWhite);
    // A square of 2700 twips has its middle at 1350, and the track drawn on it reaches from 150 to
    // 2550, so it stays inside with a margin.
    Sky.setGeometry({0, 0, 2700, 2700});
    menu(&mnuFile, "mnuRun", "&Run");
    menu(&mnuFile, "mnuExit", "E&xit");
    menu(&mnuView, "mnuSat", "&Satellites");
    using namespace forms::layout;
    setLayout(row({column({grid(2, {LatCaption, Lat, LonCaption, Lon}), Status, item(Sats, 1)}), item(Sky, 1)}));
  }
  // Member initialisers run before the constructor's body, in the order of declaration, so both
  // menus and all the controls exist by the time the body uses them.
  MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  MenuItem& mnuView = menu(nullptr, "mnuView", "&View");
  Label& LatCaption = make<Label>("LatCaption");
  Label& Lat = make<Label>("Lat");
  Label& LonCaption = make<Label>("LonCaption");
  Label& Lon = make<Label>("Lon");
  Label& Status = make<Label>("Status");
  ListBox& Sats = make<ListBox>("Sats");
  Canvas& Sky = make<Canvas>("Sky");
};

// Pixels of the region that are clearly blue (the label's text colour).
int bluePixels(const QImage& image, const QRect& region) {
  int n = 0;
  // QRect's right() and bottom() are the last pixels inside, hence the <= in both loops. An empty
  // region gives 0.
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // The limits leave room for smoothed glyph edges: over white, a pixel 60% covered by pure
      // blue is (102, 102, 255) and counts, one covered by half is about (128, 128, 255) and does
      // not.
      if (c.blue() > 150 && c.red() < 110 && c.green() < 110) ++n;
    }
  }
  return n;
}

// Counts exact matches only, so a pixel blended with its background is left out.
int pixelsOf(const QImage& image, const QRect& region, const QColor& colour) {
  int n = 0;
  for (int y = region.top(); y <= region.bottom(); ++y) {
    for (int x = region.left(); x <= region.right(); ++x) {
      if (image.pixelColor(x, y) == colour) ++n;
    }
  }
  return n;
}

TEST(Screenshot, AFormWithMenusLabelsAListAndASkyPlotRendersWithRealText) {
  // Without a font the later text checks could not mean anything, so the test stops here.
  ASSERT_FALSE(QFontDatabase::families().isEmpty()) << "no font installed";

  // Locals are destroyed in reverse order: the view goes before the registry it was given, and the
  // registry before its loop.
  platform::qt::QtEventLoop loop;
  Registry reg(loop);
  platform::qt::FormsView view(reg);
  auto& f = reg.get<NavigationViewFm>();
  // A sky-plot style track: a circle of points and a diagonal.
  for (int i = 0; i < 720; ++i) {
    // Half a degree per step: i = 180 gives a quarter turn, the point (1350, 2550).
    const double a = i * M_PI / 360;
    f.Sky.pset(static_cast<int>(1350 + 1200 * std::cos(a)), static_cast<int>(1350 + 1200 * std::sin(a)),
               color::kRed);
  }
  // 15 twips are one pixel, so the diagonal is 160 points, one pixel apart.
  for (int t = 150; t < 2550; t += 15) f.Sky.pset(t, t, color::kGreen);
  f.show();
  qttest::settle();

  auto* lat = qobject_cast<QLabel*>(view.widget(f.Lat));
  ASSERT_NE(lat, nullptr);
  const QRawFont raw = QRawFont::fromFont(lat->font());
  ASSERT_TRUE(raw.isValid());
  // Index 0 is the font's missing glyph. A box drawn in its place would still give blue pixels, so
  // the count below could not notice it.
  for (quint32 glyph : raw.glyphIndexesForString(lat->text())) EXPECT_NE(glyph, 0u) << "a character has no glyph";

  const QImage image = platform::qt::grabForm(f);
  ASSERT_FALSE(image.isNull());
  const std::string path = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/qt_navigation_form.png";
  ASSERT_TRUE(platform::qt::saveFormPng(f, path));
  EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), 0);

  QWidget* window = view.window(f);
  // The image shows the whole window, so the label's corner is mapped from its own coordinates to
  // the window's.
  const QRect latRegion(lat->mapTo(window, QPoint(0, 0)), lat->size());
  EXPECT_GT(bluePixels(image, latRegion), 20) << "the label's text was not drawn";
  QWidget* sky = view.widget(f.Sky);
  const QRect skyRegion(sky->mapTo(window, QPoint(0, 0)), sky->size());
  EXPECT_GT(pixelsOf(image, skyRegion, QColor(255, 0, 0)), 300);
  // The green drawn with color::kGreen is (0, 192, 0), not full green, and the comparison is
  // exact.
  EXPECT_GT(pixelsOf(image, skyRegion, QColor(0, 0xC0, 0)), 100);
  auto* sats = qobject_cast<QListWidget*>(view.widget(f.Sats));
  EXPECT_EQ(sats->count(), 3);
}

// An absolute form with the remaining kinds: a frame behind its controls,
// painted shapes and a line, the arrows, a progress bar, tabs, the replay bar.
class PanelFm : public Form {
 public:
  static constexpr std::string_view kName = "PanelFm";
  explicit PanelFm(Registry& r) : Form(r, std::string(kName)) {
    setCaption("Skytally - Test");
    setGeometry({0, 0, 7200, 4200});
    Box.setCaption("Receiver");
    Box.setGeometry({120, 120, 3300, 1800});
    Baud.setCaption("Baud:");
    Baud.setGeometry({300, 480, 900, 300});
    Rate.setText("4800");
    Rate.setGeometry({1200, 420, 1200, 360});
    Spin.setGeometry({2400, 420, 255, 360});
    Run.setCaption("&Run");
    Run.setGeometry({300, 1080, 1200, 420});
    Marker.setShape(Shape::Style::Circle);
    Marker.setBackColor(color::kGreen);
    Marker.setFilled(true);
    Marker.setGeometry({4200, 300, 600, 600});
    Frame.setShape(Shape::Style::Rectangle);
    Frame.setBorderColor(color::kBlue);
    Frame.setGeometry({3900, 120, 3000, 1800});
    Axis.setBorderColor(color::kRed);
    // Runs from the rectangle's lower left corner to its upper right: 3900 + 3000 = 6900 and 120 +
    // 1800 = 1920.
    Axis.setPoints(3900, 1920, 6900, 120);
    Pages.setTabs({"Navigation", "Satellites", "Channels"});
    Pages.setGeometry({120, 2100, 4500, 420});
    Progress.setRange(0, 100);
    Progress.setValue(60);
    Progress.setGeometry({4800, 2160, 2100, 300});
    Replay.setGeometry({120, 2700, 6780, 450});
  }
  // The type needs its namespace because the member Frame below hides the class name within this
  // class.
  forms::Frame& Box = make<forms::Frame>("Box");
  Label& Baud = make<Label>("Baud");
  TextBox& Rate = make<TextBox>("Rate");
  UpDown& Spin = make<UpDown>("Spin");
  CommandButton& Run = make<CommandButton>("Run");
  Shape& Marker = make<Shape>("Marker");
  Shape& Frame = make<Shape>("Frame");
  Line& Axis = make<Line>("Axis");
  TabStrip& Pages = make<TabStrip>("Pages");
  ProgressBar& Progress = make<ProgressBar>("Progress");
  ReplayBar& Replay = make<ReplayBar>("Replay");
};

TEST(Screenshot, AnAbsoluteFormDrawsEveryKindAtItsPlace) {
  platform::qt::QtEventLoop loop;
  Registry reg(loop);
  platform::qt::FormsView view(reg);
  auto& f = reg.get<PanelFm>();
  // Rendered while hidden: never shown on the screen, still laid out.
  const std::string path = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/qt_absolute_form.png";
  ASSERT_TRUE(platform::qt::saveFormPng(f, path));
  EXPECT_FALSE(view.window(f)->isVisible());
  const QImage image = platform::qt::grabForm(f);
  // 7200 / 15 = 480 and 4200 / 15 = 280. The pixel positions below come from the design geometry
  // in the same way.
  ASSERT_EQ(image.size(), QSize(480, 280));
  // The circle's box starts at pixel (280, 20) and is 40 wide and high, which puts its centre at
  // (300, 40).
  EXPECT_EQ(image.pixelColor(300, 40), QColor(0, 0xC0, 0));  // inside the filled circle
  EXPECT_EQ(image.pixelColor(360, 8), QColor(0, 0, 255));    // the rectangle's top edge
  EXPECT_GT(pixelsOf(image, QRect(260, 8, 200, 120), QColor(255, 0, 0)), 100);  // the line
  // The frame lies under the controls placed on it.
  QWidget* run = view.widget(f.Run);
  // isVisible() would be false for a control of a hidden window; isVisibleTo() tells whether it
  // would show along with the window.
  EXPECT_TRUE(run->isVisibleTo(view.window(f)));
  int dark = 0;
  // geometry() is relative to the parent widget, so using it on the image relies on that parent
  // starting at the window's corner.
  const QRect r = run->geometry();
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) dark += qGray(image.pixel(x, y)) < 100 ? 1 : 0;
  }
  EXPECT_GT(dark, 10) << "the button's caption is hidden under the frame";
}

}  // namespace
