// The sky plot: marker positions against the chart's worked positions, the
// plot of the satellite list onto the window (markers, captions, trace), the
// tool tips, and the window's life.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "decode/lists.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/outer_space.h"
#include "ui/sky_plot.h"
#include "ui/views.h"

namespace skytally::ui {
namespace {

// ---- geometry ------------------------------------------------------------------

struct PositionCase {
  const char* name;
  double elevation;
  double azimuth;
  // Left and top of the marker in twips, not its middle. The cases fit a ring of 2850 less 30.67
  // per degree of elevation about (3720, 3100), with left growing by the sine of the azimuth and
  // top shrinking by the cosine.
  SkyPoint at;
};

class SkyPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(SkyPositionTest, TopLeftCornerOfTheMarker) {
  const auto& c = GetParam();
  EXPECT_EQ(SkyPosition(c.elevation, c.azimuth), c.at) << "el " << c.elevation << " az " << c.azimuth;
}

// Elevation 30 at azimuth 45 worked through: 2850 - 30 * 30.67 = 1929.9, times 0.7071 is 1364.6,
// so left is 3720 + 1364.6 = 5085 and top is 3100 - 1364.6 = 1735, both to the nearest twip. At
// elevation 100 the ring is -217, which carries a northern marker south of the centre to 3317.
INSTANTIATE_TEST_SUITE_P(
    WorkedPositions, SkyPositionTest,
    ::testing::Values(PositionCase{"North", 0, 0, {3720, 250}}, PositionCase{"East", 0, 90, {6570, 3100}},
                      PositionCase{"South", 0, 180, {3720, 5950}}, PositionCase{"West", 0, 270, {870, 3100}},
                      PositionCase{"Elevation45South", 45, 180, {3720, 4570}},
                      // The zenith stays off the centre: 30.67 twips a degree.
                      PositionCase{"ZenithNorth", 90, 0, {3720, 3010}}, PositionCase{"ZenithEast", 90, 90, {3810, 3100}},
                      PositionCase{"Elevation30Azimuth45", 30, 45, {5085, 1735}}, PositionCase{"Elevation60Azimuth300", 60, 300, {2845, 2595}},
                      PositionCase{"AFullCircle", 5, 360, {3720, 403}},
                      // Below the horizon and past the zenith the ring just goes on.
                      PositionCase{"BelowTheHorizon", -10, 0, {3720, -57}}, PositionCase{"PastTheZenith", 100, 0, {3720, 3317}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SkyPosition, NumbersFarOutOfRangeStayFinite) {
  // The ring is hugely negative here, so a north-east azimuth is thrown south-west: left stops at
  // minus one billion and top at plus one billion, which still fit a 32-bit int.
  EXPECT_EQ(SkyPosition(1e300, 45), (SkyPoint{-1'000'000'000, 1'000'000'000}));
  // Sine 0 times infinity is no number: no offset that way.
  EXPECT_EQ(SkyPosition(-std::numeric_limits<double>::infinity(), 0), (SkyPoint{3720, -1'000'000'000}));
}

TEST(ReadSkyLine, ColumnsCutByTabs) {
  SkyPlotState s;
  // The number comes from the text between two tabs: PRN before the first, elevation up to the
  // second, azimuth up to the third. What follows the third tab is not kept in these fields.
  ReadSkyLine("12\t45\t270\t\t44", 0, s);
  EXPECT_EQ(s.SvPrnText[0], "12");
  EXPECT_EQ(s.SvElevation[0], 45);
  EXPECT_EQ(s.SvAzimuth[0], 270);

  // Columns that cannot be cut out keep the slot's old values.
  ReadSkyLine("7\t12.5\t90", 0, s);  // no third tab
  EXPECT_EQ(s.SvPrnText[0], "7");
  EXPECT_EQ(s.SvElevation[0], 12.5);
  // Each column stands alone: the missing third tab costs only the azimuth, which stays 270 from
  // the line before, while PRN and elevation are already the new ones.
  EXPECT_EQ(s.SvAzimuth[0], 270);
  ReadSkyLine("no tabs at all", 0, s);
  EXPECT_EQ(s.SvPrnText[0], "7");
  ReadSkyLine("\t x\t 33 deg\t", 0, s);  // numbers as leading numbers
  // An empty column is still a column, because its tab is there. It overwrites the old PRN, unlike
  // a column that cannot be cut out.
  EXPECT_EQ(s.SvPrnText[0], "");
  EXPECT_EQ(s.SvElevation[0], 0);
  EXPECT_EQ(s.SvAzimuth[0], 33);
  ReadSkyLine("9\t1\t2\t", 13, s);  // past the last slot: nothing
}

TEST(SkyToolTip, SignColumnNumbers) {
  SkyPlotState s;
  s.SvPrnText[3] = "12";
  s.SvElevation[3] = 45;
  s.SvAzimuth[3] = 270;
  // A number that is not negative has a blank where the minus sign would go, hence "EL= 45" but
  // "AZ=-3" below.
  EXPECT_EQ(SkyToolTip(s, 3), "SV12, EL= 45, AZ= 270");
  s.SvElevation[3] = 12.5;
  s.SvAzimuth[3] = -3;
  EXPECT_EQ(SkyToolTip(s, 3), "SV12, EL= 12.5, AZ=-3");
  // Slots run from 0 to 12, so 13 is the first index outside them and gives an empty tip.
  EXPECT_EQ(SkyToolTip(s, 13), "");
}

// ---- the window ------------------------------------------------------------------

class SkyPlotTest : public testsupport::ProgramTest {
 protected:
  SkyPlotTest() { p.nav(); }

  // Replaces the whole list but plots nothing; a test calls PlotSatellites afterwards to bring the
  // window into line.
  void list(const std::vector<std::string>& lines) {
    auto& l = p.satellites().Satellite_List;
    l.clear();
    for (const auto& line : lines) l.addItem(line);
  }
  OuterSpace& sky() { return p.outerSpace(); }
  // Asks by name instead of going through sky(), which hands out a window even when nothing has
  // been plotted, as the Design test relies on.
  bool loaded() const { return p.forms.isLoaded(OuterSpace::kName); }
};

TEST_F(SkyPlotTest, Design) {
  auto& f = sky();
  EXPECT_EQ(f.caption(), "Outer Space");
  EXPECT_EQ(f.geometry(), (forms::Rect{0, 0, 7710, 6510}));
  EXPECT_EQ(f.backColor(), 0xFF0000u);
  EXPECT_TRUE(f.absolute());
  EXPECT_FALSE(f.visible());
  EXPECT_TRUE(f.menuBar().empty());
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(f.SV[i].caption(), std::to_string(i + 1));
    EXPECT_EQ(f.SV[i].geometry().left, 0);
    EXPECT_EQ(f.SV[i].geometry().width, 495);
    EXPECT_EQ(f.SV[i].foreColor(), 0x00FFFFu);
    EXPECT_TRUE(f.SV[i].visible());
  }
  EXPECT_EQ(f.SV[0].geometry().top, 3000);
  EXPECT_EQ(f.SV[11].geometry().top, 5880);
  EXPECT_EQ(f.SV[1].geometry().height, 255);
  EXPECT_EQ(f.SV[2].geometry().height, 195);
  EXPECT_EQ(f.YouAreHere.geometry(), (forms::Rect{3720, 3000, 660, 555}));
  EXPECT_EQ(f.YouAreHere.toolTip(), "You are Here");
  // Read in label order the captions are N, E, W, S, so Label2 is the east mark; its top of 3100
  // matches that of a marker due east on the horizon.
  EXPECT_EQ(f.Label1.caption() + f.Label2.caption() + f.Label3.caption() + f.Label4.caption(), "NEWS");
  EXPECT_EQ(f.Label2.geometry(), (forms::Rect{6840, 3100, 255, 255}));
  // The rings are concentric.
  for (const forms::Shape* s : {&f.Shape1, &f.Shape3, &f.Shape5, &f.Shape7}) {
    const auto& g = s->geometry();
    // Twice the centre, so that the half twip of 3847.5 can be compared in whole numbers.
    EXPECT_EQ(2 * g.left + g.width, 7695) << s->name();
    EXPECT_EQ(2 * g.top + g.height, 6495) << s->name();
    EXPECT_EQ(s->shape(), forms::Shape::Style::Circle);
    EXPECT_EQ(s->borderColor(), 0x00FFFFu);
  }
  EXPECT_TRUE(f.Trace.points().empty());
}

TEST_F(SkyPlotTest, FiveSatellitesGetFiveMarkers) {
  list({"12\t0\t0\t\t44", "5\t0\t90\t\t40", "17\t45\t180\t\t38", "3\t90\t0\t\t47", "28\t60\t300\t\t41"});
  PlotSatellites(p);
  EXPECT_TRUE(loaded());
  EXPECT_FALSE(sky().visible());  // made hidden
  const std::vector<forms::Rect> at = {{3720, 250}, {6570, 3100}, {3720, 4570}, {3720, 3010}, {2845, 2595}};
  const char* prns[] = {"12", "5", "17", "3", "28"};
  for (int i = 0; i < 5; ++i) {
    const auto& m = sky().SV[i];
    EXPECT_TRUE(m.visible()) << i;
    EXPECT_EQ(m.caption(), prns[i]) << i;
    EXPECT_EQ(m.geometry().left, at[static_cast<std::size_t>(i)].left) << i;
    EXPECT_EQ(m.geometry().top, at[static_cast<std::size_t>(i)].top) << i;
    EXPECT_EQ(m.geometry().width, 495) << i;  // only moved
  }
  // Markers without a line are moved to the corner as well as hidden, so a position from an
  // earlier plot does not linger.
  for (int i = 5; i < 12; ++i) {
    const auto& m = sky().SV[i];
    EXPECT_FALSE(m.visible()) << i;
    EXPECT_EQ(m.geometry().left, 0) << i;
    EXPECT_EQ(m.geometry().top, 0) << i;
  }
  // The trace takes one point per plotted marker, in list order, at the marker's top left corner.
  std::vector<forms::Canvas::Point> trace;
  for (const auto& r : at) trace.push_back({r.left, r.top, kTraceColor});
  EXPECT_EQ(sky().Trace.points(), trace);
  EXPECT_EQ(p.ui.skyPlot.SvPrnText[4], "28");
  EXPECT_EQ(p.ui.skyPlot.SvElevation[4], 60);
  EXPECT_EQ(p.ui.skyPlot.SvAzimuth[4], 300);
}

TEST_F(SkyPlotTest, AnEmptyListHidesEveryMarkerAndTheTraceStays) {
  list({"12\t30\t45\t\t44", "5\t60\t300\t\t40"});
  PlotSatellites(p);
  list({});
  PlotSatellites(p);
  for (int i = 0; i < 12; ++i) EXPECT_FALSE(sky().SV[i].visible()) << i;
  // An empty list adds no point, not even one at the corner where the hidden markers go.
  EXPECT_EQ(sky().Trace.points().size(), 2u);
  EXPECT_EQ(sky().Trace.points()[0], (forms::Canvas::Point{5085, 1735, kTraceColor}));
}

TEST_F(SkyPlotTest, OnlyTwelveLinesGetMarkers) {
  std::vector<std::string> lines;
  // Elevations 5 to 65 at one azimuth give thirteen different spots, so a count of 12 below means
  // the last line was left out, not merged with another point.
  for (int i = 1; i <= 13; ++i) lines.push_back(std::to_string(i) + "\t" + std::to_string(5 * i) + "\t0\t\t40");
  list(lines);
  PlotSatellites(p);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(sky().SV[i].caption(), std::to_string(i + 1));
  EXPECT_EQ(sky().Trace.points().size(), 12u);
  // The state has one slot more than there are markers: the thirteenth line is read into it
  // although it is never drawn.
  EXPECT_EQ(p.ui.skyPlot.SvPrnText[12], "13");
}

TEST_F(SkyPlotTest, ALineWithoutItsColumnsKeepsTheSlotsOldValues) {
  list({"12\t45\t270\t\t44"});
  PlotSatellites(p);
  list({"garbled"});
  PlotSatellites(p);
  EXPECT_EQ(sky().SV[0].caption(), "12");
  // Left is still that of elevation 45 at azimuth 270: 3720 - (2850 - 45 * 30.67) = 2250. The
  // marker is placed from the slot's kept values, not from the line itself.
  EXPECT_EQ(sky().SV[0].geometry().left, 2250);
}

TEST_F(SkyPlotTest, ToolTips) {
  list({"7\t10\t20\t\t40", "12\t45\t270\t\t44"});
  PlotSatellites(p);
  // The tip is made when the mouse moves over the marker, from the slot with the marker's index.
  // SV[1] therefore shows satellite 12, the second line.
  sky().SV[1].mouseMove();
  EXPECT_EQ(sky().SV[1].toolTip(), "SV12, EL= 45, AZ= 270");
  // The tips follow the list position, and stay after the list changes.
  list({"12\t12.5\t270\t\t44"});
  PlotSatellites(p);
  sky().SV[0].mouseMove();
  EXPECT_EQ(sky().SV[0].toolTip(), "SV12, EL= 12.5, AZ= 270");
  sky().SV[1].mouseMove();
  // The list now has one line, so slot 1 was not read again and keeps the values of the first
  // plot.
  EXPECT_EQ(sky().SV[1].toolTip(), "SV12, EL= 45, AZ= 270");

  // The receiver's position as the main window shows it now.
  sky().YouAreHere.mouseMove();
  EXPECT_EQ(sky().YouAreHere.toolTip(), p.nav().NavLat.caption() + "  " + p.nav().NavLon.caption());
  p.nav().NavLat.setCaption("Latitude:  33d 30.000000m  N");
  p.nav().NavLon.setCaption("Longitude: -117d 15.000000m  W");
  sky().YouAreHere.mouseMove();
  EXPECT_EQ(sky().YouAreHere.toolTip(), "Latitude:  33d 30.000000m  N  Longitude: -117d 15.000000m  W");
}

TEST_F(SkyPlotTest, TheCloseBoxDiscardsMarkersAndTrace) {
  list({"12\t30\t45\t\t44"});
  PlotSatellites(p);
  sky().show();
  p.forms.closeBox(OuterSpace::kName);
  EXPECT_FALSE(loaded());
  // The next plot makes the window afresh, hidden, in its design state.
  list({});
  PlotSatellites(p);
  EXPECT_TRUE(loaded());
  EXPECT_FALSE(sky().visible());
  EXPECT_TRUE(sky().Trace.points().empty());
  // The design caption shows that this is a new window: a plot of an empty list writes no
  // captions, so "12" would mean the old marker had survived.
  EXPECT_EQ(sky().SV[0].caption(), "1");
  // What the tips show lives on.
  EXPECT_EQ(p.ui.skyPlot.SvPrnText[0], "12");
}

// A repeated list may be skipped only while the window that shows it still exists. Skipping on
// equal lines alone would leave a reopened window with its design captions and an empty trace.
TEST_F(SkyPlotTest, TheSameLinesAgainMoveNothingButAFreshWindowIsPlotted) {
  list({"12\t30\t45\t\t44", "5\t60\t300\t\t40"});
  PlotSatellites(p);
  struct Moves : forms::Observer {
    void controlChanged(forms::Control&, forms::Prop) override { ++count; }
    int count = 0;
  } moves;
  p.forms.addObserver(&moves);
  PlotSatellites(p);
  // The observer is a local object and must be taken off before it goes out of scope; doing it
  // here also keeps the close and the new window below out of the count.
  p.forms.removeObserver(&moves);
  EXPECT_EQ(moves.count, 0);
  // The window closed and made afresh by the next plot shows the same lines.
  p.forms.closeBox(OuterSpace::kName);
  PlotSatellites(p);
  EXPECT_EQ(sky().SV[0].caption(), "12");
  EXPECT_EQ(sky().SV[1].geometry().left, 2845);
  EXPECT_EQ(sky().Trace.points().size(), 2u);
}

TEST_F(SkyPlotTest, ADayOfPlotsKeepsOnePointPerSpot) {
  // A day at one plot a second, twelve satellites crawling across the sky in
  // whole degrees: the trace holds each spot once, however often it is plotted.
  std::vector<std::string> lines(12);
  for (int second = 0; second < 86400; second += 30) {
    for (int s = 0; s < 12; ++s) {
      // At second 600 the first satellite stands at elevation 1 and azimuth 2. The remainders keep
      // elevation within 0 to 90 and azimuth within 0 to 359, which gives the limit of 91 * 360
      // spots checked below.
      const int elevation = (second / 600 + 7 * s) % 91;
      const int azimuth = (second / 240 + 30 * s) % 360;
      lines[static_cast<std::size_t>(s)] =
          std::to_string(s + 1) + "\t" + std::to_string(elevation) + "\t" + std::to_string(azimuth) + "\t\t40";
    }
    list(lines);
    // Each sample stands for 30 seconds but is plotted ten times, since repeats of the same lines
    // must not add points.
    for (int repeat = 0; repeat < 10; ++repeat) PlotSatellites(p);
  }
  const auto& points = sky().Trace.points();
  EXPECT_LE(points.size(), 91u * 360u);
  std::vector<std::pair<int, int>> spots;
  for (const auto& pt : points) spots.emplace_back(pt.x, pt.y);
  std::sort(spots.begin(), spots.end());
  // Sorting puts equal spots side by side, so finding no equal neighbours proves that there is no
  // duplicate anywhere in the trace.
  EXPECT_EQ(std::adjacent_find(spots.begin(), spots.end()), spots.end());
}

TEST_F(SkyPlotTest, TheProgramPlotsThroughItsHook) {
  ASSERT_TRUE(p.hooks.PlotSatellites);
  list({"12\t30\t45\t\t44"});
  p.hooks.PlotSatellites();
  EXPECT_EQ(sky().SV[0].caption(), "12");
  // The satellite list's own update plots too.
  p.tables.SatLine[1] = "5\t60\t300\t\t40";
  decode::UpdateSatelliteList(p);
  EXPECT_EQ(sky().SV[0].caption(), "5");
  EXPECT_EQ(sky().SV[0].geometry().left, 2845);
}

}  // namespace
}  // namespace skytally::ui
