// The drawing surface keeps one point per spot and colour: plotting the same
// spot again changes nothing on screen and costs no memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/registry.h"
#include "platform/virtual_event_loop.h"

namespace {

using namespace forms;

class PadFm : public Form {
 public:
  static constexpr std::string_view kName = "PadFm";
  explicit PadFm(Registry& r) : Form(r, std::string(kName)) {}
  Canvas& Pad = make<Canvas>("Pad");
};

// Counts only the notices about points, so other property changes on the form don't disturb the
// totals.
struct PointCounter : Observer {
  int notices = 0;
  void controlChanged(Control&, Prop p) override { notices += p == Prop::Points ? 1 : 0; }
};

class CanvasTest : public ::testing::Test {
 protected:
  // The registry is told of the counter only once both exist, and the destructor body removes it
  // before the members are destroyed. The counter is destroyed before the registry, which would
  // otherwise be left with a dangling observer.
  CanvasTest() { reg.addObserver(&counter); }
  ~CanvasTest() override { reg.removeObserver(&counter); }
  platform::VirtualEventLoop loop;
  Registry reg{loop};
  PointCounter counter;
};

TEST_F(CanvasTest, ASpotPlottedAgainInItsColourIsNotKept) {
  Canvas& pad = reg.get<PadFm>().Pad;
  const int before = counter.notices;
  // The two spots alternate, so comparing with the last point alone would not be enough. Of 2000
  // calls only the first two add a point and send a notice.
  for (int round = 0; round < 1000; ++round) {
    pad.pset(10, 20, color::kRed);
    pad.pset(30, 20, color::kRed);
  }
  EXPECT_EQ(pad.points(), (std::vector<Canvas::Point>{{10, 20, color::kRed}, {30, 20, color::kRed}}));
  EXPECT_EQ(counter.notices - before, 2);
}

TEST_F(CanvasTest, ASpotDrawnOverInAnotherColourIsListedAgainInOrder) {
  Canvas& pad = reg.get<PadFm>().Pad;
  pad.pset(10, 20, color::kRed);
  // What counts is the latest colour at the spot: the second blue is dropped, but red after blue
  // is a change and is listed again.
  pad.pset(10, 20, color::kBlue);
  pad.pset(10, 20, color::kBlue);
  pad.pset(10, 20, color::kRed);
  pad.pset(-5, 20, color::kRed);  // the same low bits, another spot
  EXPECT_EQ(pad.points(), (std::vector<Canvas::Point>{{10, 20, color::kRed},
                                                       {10, 20, color::kBlue},
                                                       {10, 20, color::kRed},
                                                       {-5, 20, color::kRed}}));
}

TEST_F(CanvasTest, ClsForgetsTheSpots) {
  Canvas& pad = reg.get<PadFm>().Pad;
  pad.pset(10, 20, color::kRed);
  const auto generation = pad.generation();
  pad.cls();
  EXPECT_TRUE(pad.points().empty());
  EXPECT_EQ(pad.generation(), generation + 1);
  // If the spot were still remembered after cls, this call would be dropped as a repeat and the
  // canvas would stay blank there.
  pad.pset(10, 20, color::kRed);
  EXPECT_EQ(pad.points().size(), 1u);
}

}  // namespace
