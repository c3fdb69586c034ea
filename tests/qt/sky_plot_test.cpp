// The sky plot drawn by the Qt front end: an offscreen picture with twelve
// satellites over a trace (saved as PNG in the build tree), and the trace's
// cost: a repaint draws only points that are new since the last one.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QWidget>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/convert.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/widgets.h"
#include "qt_test_util.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/outer_space.h"
#include "ui/sky_plot.h"
#include "ui/views.h"

namespace {

using skytally::ui::OuterSpace;

class SkyPlotView : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    view_ = std::make_unique<platform::qt::FormsView>(p.forms);
    p.nav();
    QDir().mkpath(QString::fromStdString(dir_));
  }
  void TearDown() override { view_.reset(); }

  // Twelve satellites, each `minutes` along its track: the list as the
  // decoders leave it, then the plot.
  void plotAt(int minutes) {
    auto& list = p.satellites().Satellite_List;
    list.clear();
    for (int s = 0; s < 12; ++s) {
      const int elevation = (5 + 7 * s + minutes / 4) % 90;
      const int azimuth = (30 * s + minutes) % 360;
      list.addItem(std::to_string(s * 2 + 1) + "\t" + std::to_string(elevation) + "\t" + std::to_string(azimuth) +
                   "\t\t" + std::to_string(35 + s));
    }
    skytally::ui::PlotSatellites(p);
  }

  platform::qt::CanvasWidget* trace() {
    return dynamic_cast<platform::qt::CanvasWidget*>(view_->widget(p.outerSpace().Trace));
  }

  static int pixelsOf(const QImage& image, const QColor& colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
      for (int x = 0; x < image.width(); ++x) n += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return n;
  }

  // Yellow drawn over the blue sky within `reach` pixels of the point (lines
  // and text are drawn smooth, so part yellow is enough).
  static bool yellowNear(const QImage& image, QPoint at, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy) {
      for (int dx = -reach; dx <= reach; ++dx) {
        const QColor c = image.pixelColor(at + QPoint(dx, dy));
        if (c.red() > 100 && c.green() > 100 && c.blue() < 200 && std::abs(c.red() - c.green()) < 40) return true;
      }
    }
    return false;
  }

  std::unique_ptr<platform::qt::FormsView> view_;
  std::string dir_ = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/sky";
};

// A satellite near the zenith is drawn over the "You" marker, never hidden
// by it, and a three-digit PRN shows whole.
TEST_F(SkyPlotView, SatellitesStandOverYouAndShowThreeDigitPrnsWhole) {
  auto& list = p.satellites().Satellite_List;
  list.addItem("120\t89\t0\t\t40");
  skytally::ui::PlotSatellites(p);
  OuterSpace& sky = p.outerSpace();
  auto* marker = qobject_cast<QRadioButton*>(view_->widget(sky.SV[0]));
  QWidget* you = view_->widget(sky.YouAreHere);
  ASSERT_NE(marker, nullptr);
  ASSERT_NE(you, nullptr);
  ASSERT_EQ(marker->parentWidget(), you->parentWidget());
  EXPECT_TRUE(marker->geometry().intersects(you->geometry())) << "the case this is about";
  const auto stack = marker->parentWidget()->children();
  EXPECT_GT(stack.indexOf(marker), stack.indexOf(you)) << "later children are drawn over earlier ones";
  EXPECT_EQ(marker->text(), "120");
  EXPECT_GE(marker->width(), marker->sizeHint().width());
}

TEST_F(SkyPlotView, TwelveSatellitesOverATrace) {
  for (int minutes = 0; minutes < 240; minutes += 2) plotAt(minutes);
  p.outerSpace().show();
  qttest::settle();

  const QImage image = platform::qt::grabForm(p.outerSpace());
  ASSERT_FALSE(image.isNull());
  ASSERT_TRUE(image.save(QString::fromStdString(dir_ + "/outer_space.png"), "PNG"));
  // 7710 x 6510 twips of client area.
  EXPECT_EQ(image.width(), 514);
  EXPECT_EQ(image.height(), 434);

  // Blue sky, yellow rings, a dark red trace.
  EXPECT_EQ(image.pixelColor(5, 100), QColor(0, 0, 255));
  EXPECT_GT(pixelsOf(image, QColor(128, 0, 0)), 200);
  // The compass letters.
  for (const auto* label : {&p.outerSpace().Label1, &p.outerSpace().Label2, &p.outerSpace().Label3,
                            &p.outerSpace().Label4}) {
    const auto& g = label->geometry();
    EXPECT_TRUE(yellowNear(image, QPoint((g.left + g.width / 2) / 15, (g.top + g.height / 2) / 15), 6))
        << label->caption();
  }
  // The rings, about (3847.5, 3247.5) twips, seen at 225 degrees (nothing else is drawn there).
  for (const double diameter : {5775.0, 4335.0, 2895.0, 1695.0}) {
    const double r = diameter / 2 / 15 / std::sqrt(2.0);
    EXPECT_TRUE(yellowNear(image, QPoint(static_cast<int>(3847.5 / 15 - r), static_cast<int>(3247.5 / 15 + r))))
        << diameter;
  }

  // Every marker sits at its plotted place and shows its PRN.
  for (int i = 0; i < 12; ++i) {
    auto* marker = qobject_cast<QRadioButton*>(view_->widget(p.outerSpace().SV[i]));
    ASSERT_NE(marker, nullptr) << i;
    EXPECT_TRUE(marker->isVisible()) << i;
    EXPECT_EQ(marker->text().toStdString(), std::to_string(i * 2 + 1)) << i;
    const auto& g = p.outerSpace().SV[i].geometry();
    EXPECT_EQ(marker->pos(), QPoint(platform::qt::toPixels(g.left), platform::qt::toPixels(g.top))) << i;
  }
}

TEST_F(SkyPlotView, ARepaintDrawsOnlyTheNewPoints) {
  p.outerSpace().show();
  qttest::settle();
  auto* canvas = trace();
  ASSERT_NE(canvas, nullptr);

  for (int minutes = 0; minutes < 600; ++minutes) plotAt(minutes);
  (void)canvas->grab();
  const auto afterDay = canvas->pointsDrawn();
  EXPECT_EQ(afterDay, p.outerSpace().Trace.points().size());

  // Nothing new: a repaint draws nothing from the trace.
  (void)canvas->grab();
  EXPECT_EQ(canvas->pointsDrawn(), afterDay);

  // One more plot: only its new points.
  const auto known = p.outerSpace().Trace.points().size();
  plotAt(600);
  (void)canvas->grab();
  EXPECT_EQ(canvas->pointsDrawn(), afterDay + (p.outerSpace().Trace.points().size() - known));
}

TEST_F(SkyPlotView, MarkerToolTipsComeFromTheModel) {
  plotAt(0);
  p.outerSpace().show();
  qttest::settle();
  auto* marker = view_->widget(p.outerSpace().SV[0]);
  ASSERT_NE(marker, nullptr);
  QEvent enter(QEvent::Enter);
  QCoreApplication::sendEvent(marker, &enter);
  EXPECT_EQ(marker->toolTip().toStdString(), "SV1, EL= 5, AZ= 0");
  auto* you = view_->widget(p.outerSpace().YouAreHere);
  QCoreApplication::sendEvent(you, &enter);
  EXPECT_EQ(you->toolTip().toStdString(), p.nav().NavLat.caption() + "  " + p.nav().NavLon.caption());
}

}  // namespace
