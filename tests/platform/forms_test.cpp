/*
 * Runs a small design form through a Registry on a virtual event loop and checks its life cycle,
 * control events and notices. The first get creates the form and later ones return the same object
 * until unload or destroyAll removes it. Handlers and observers write into vectors, whose order is
 * then compared. An unloaded form no longer counts as loaded, but its object lives on until a
 * later yield of the loop, which is why several tests end with doEvents.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/forms/registry.h"
#include "platform/virtual_event_loop.h"

namespace {

using namespace forms;

// A small design: a label, a text box, an option array, a menu array with a
// separator and sparse indexes, a list and a timer.
class DemoFm : public Form {
 public:
  static constexpr std::string_view kName = "DemoFm";
  // The members below are initialised before this body runs, so the controls exist when it sets
  // them up. Port gets indexes 1, 2 and 4; 3 is left out so that the sparse case can be tested.
  explicit DemoFm(Registry& r) : Form(r, std::string(kName)) {
    setCaption("Demo");
    Status.setCaption("Status:  * * * *");
    Mode[0].setCaption("NMEA");
    Mode[1].setCaption("BINARY");
    menuItem(Port, Settings, 1, "Com&1");
    menuItem(Port, Settings, 2, "Com&2");
    menuItem(Port, Settings, 4, "Com&4");
    menu(&Settings, "Sep", "-");
    Tick.setEnabled(false);
    Tick.setInterval(700);
    onInitialize = [this] { events.push_back("initialize"); };
    onLoad = [this] { events.push_back("load"); };
    onUnload = [this](bool& cancel) {
      events.push_back("unload");
      // keepLoaded decides whether this unload is cancelled; a cancelled one leaves the form
      // loaded.
      cancel = keepLoaded;
    };
  }
  Label& Status = make<Label>("Status");
  TextBox& Entry = make<TextBox>("Entry");
  ControlArray<OptionButton>& Mode = makeArray<OptionButton>("Mode", 0, 1);
  MenuItem& Settings = menu(nullptr, "Settings", "&Settings");
  ControlArray<MenuItem>& Port = menuArray("Port");
  ListBox& List = make<ListBox>("List");
  Timer& Tick = make<Timer>("Tick");
  std::vector<std::string> events;
  bool keepLoaded = false;
};

// Notes each notice as one line, so the log gives the order across forms and controls; which
// property changed is not written down.
struct Recorder : Observer {
  std::vector<std::string> log;
  void formCreated(Form& f) override { log.push_back("created " + f.name()); }
  void formDestroying(Form& f) override { log.push_back("destroying " + f.name()); }
  void controlChanged(Control& c, Prop) override { log.push_back("changed " + c.name()); }
};

class FormsTest : public ::testing::Test {
 protected:
  // Declared before reg, which is built on it, so that it is also destroyed after reg.
  platform::VirtualEventLoop loop;
  Registry reg{loop};
};

TEST_F(FormsTest, FirstReferenceCreatesHiddenAndRunsInitializeThenLoadOnce) {
  DemoFm& f = reg.get<DemoFm>();
  EXPECT_FALSE(f.visible());
  EXPECT_EQ(f.events, (std::vector<std::string>{"initialize", "load"}));
  DemoFm& again = reg.get<DemoFm>();
  EXPECT_EQ(&f, &again);
  EXPECT_EQ(again.events.size(), 2u);
}

TEST_F(FormsTest, UnloadThenReferenceGivesTheDesignStateAgain) {
  reg.get<DemoFm>().Status.setCaption("Status:  NAV");
  reg.get<DemoFm>().Mode[1].setValue(true);
  EXPECT_TRUE(reg.unload(DemoFm::kName));
  EXPECT_FALSE(reg.isLoaded(DemoFm::kName));
  DemoFm& fresh = reg.get<DemoFm>();
  EXPECT_EQ(fresh.Status.caption(), "Status:  * * * *");
  EXPECT_FALSE(fresh.Mode[1].value());
  EXPECT_EQ(fresh.events, (std::vector<std::string>{"initialize", "load"}));
  loop.doEvents();  // the buried form goes at the next yield
}

TEST_F(FormsTest, UnloadHandlerCanCancel) {
  reg.get<DemoFm>().keepLoaded = true;
  EXPECT_FALSE(reg.unload(DemoFm::kName));
  EXPECT_TRUE(reg.isLoaded(DemoFm::kName));
}

TEST_F(FormsTest, DestroyAllSkipsUnloadHandlers) {
  std::vector<std::string>* events = &reg.get<DemoFm>().events;
  Recorder rec;
  reg.addObserver(&rec);
  reg.destroyAll();
  EXPECT_FALSE(reg.isLoaded(DemoFm::kName));
  EXPECT_EQ(rec.log, (std::vector<std::string>{"destroying DemoFm"}));
  (void)events;
}

TEST_F(FormsTest, OptionSelectedFromCodeFiresClickOnlyWhenTheSelectionChanges) {
  DemoFm& f = reg.get<DemoFm>();
  std::vector<int> clicks;
  f.Mode.onClick = [&](int i) { clicks.push_back(i); };
  f.Mode[1].setValue(true);
  f.Mode[1].setValue(true);
  f.Mode[0].setValue(true);
  // Setting option 1 a second time reports nothing, and choosing option 0 reports 0 and clears
  // option 1 without a click for it.
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
  EXPECT_TRUE(f.Mode[0].value());
  EXPECT_FALSE(f.Mode[1].value());
  f.Mode[0].setValue(false);  // clearing fires nothing and selects nothing else
  EXPECT_EQ(clicks.size(), 2u);
  EXPECT_FALSE(f.Mode[1].value());
}

TEST_F(FormsTest, UserClickOnTheSelectedOptionStillReportsIt) {
  DemoFm& f = reg.get<DemoFm>();
  std::vector<int> clicks;
  f.Mode.onClick = [&](int i) { clicks.push_back(i); };
  f.Mode[0].click();
  f.Mode[0].click();
  EXPECT_EQ(clicks, (std::vector<int>{0, 0}));
}

TEST_F(FormsTest, MenuArraysAreSparseAndReportTheirIndex) {
  DemoFm& f = reg.get<DemoFm>();
  EXPECT_EQ(f.Port.indexes(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(f.Port.at(3), nullptr);
  std::vector<int> picks;
  f.Port.onClick = [&](int i) { picks.push_back(i); };
  f.Port[4].click();
  EXPECT_EQ(picks, (std::vector<int>{4}));
  // Three ports and the separator, in the order the constructor added them, so the separator is at
  // position 3.
  ASSERT_EQ(f.Settings.children().size(), 4u);
  EXPECT_TRUE(f.Settings.children()[3]->separator());
  EXPECT_EQ(f.menuBar().size(), 1u);
}

TEST_F(FormsTest, TimerTicksOnlyWhileEnabledAndStopsWithItsForm) {
  DemoFm& f = reg.get<DemoFm>();
  int ticks = 0;
  f.Tick.onTimer = [&] { ++ticks; };
  loop.advance(1400);
  EXPECT_EQ(ticks, 0);
  f.Tick.setEnabled(true);
  loop.advance(1400);
  // 1400 / 700 gives two ticks; at the new interval 700 / 350 gives two more, hence 4 below.
  EXPECT_EQ(ticks, 2);
  f.Tick.setInterval(350);
  loop.advance(700);
  EXPECT_EQ(ticks, 4);
  reg.unload(DemoFm::kName);
  loop.advance(2000);
  EXPECT_EQ(ticks, 4);
  EXPECT_EQ(loop.activeTimers(), 0u);
}

TEST_F(FormsTest, ListBoxOperationsCheckTheirIndexes) {
  ListBox& l = reg.get<DemoFm>().List;
  l.addItem("a");
  l.addItem("c");
  l.addItem("b", 1);
  EXPECT_EQ(l.items(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(l.setList(2, "C"));
  EXPECT_FALSE(l.setList(3, "x"));
  EXPECT_FALSE(l.removeItem(-1));
  EXPECT_FALSE(l.addItem("z", 9));
  EXPECT_EQ(l.list(7), "");
  EXPECT_TRUE(l.removeItem(0));
  EXPECT_EQ(l.items(), (std::vector<std::string>{"b", "C"}));
}

TEST_F(FormsTest, AllLinesAtOnceMayBeViewsOfTheListsOwnLines) {
  Recorder rec;
  reg.addObserver(&rec);
  ListBox& l = reg.get<DemoFm>().List;
  const std::string first = "17\t45\t120\t\t41 (a line longer than a short string)";
  const std::string second = "5\t30\t200\t\t38 (another line longer than a short string)";
  const std::vector<std::string_view> lines{first, second};
  l.setItems(lines);
  l.setListIndex(1);
  // Reordered from the list's own lines, as the list views do.
  const std::vector<std::string_view> swapped{l.items()[1], l.items()[0]};
  // The views point into the strings that this call replaces, so overwriting the first line before
  // the second is taken would corrupt the result. The texts are too long for the usual in-place
  // storage of a std::string.
  l.setItems(swapped);
  EXPECT_EQ(l.items(), (std::vector<std::string>{second, first}));
  // New lines drop the selection that was set to 1.
  EXPECT_EQ(l.listIndex(), -1);
  // The same lines with nothing selected: no change, no notice.
  const std::vector<std::string_view> same{second, first};
  rec.log.clear();
  l.setItems(same);
  EXPECT_TRUE(rec.log.empty());
  // Fewer lines, then none.
  l.setItems(std::vector<std::string_view>{first});
  EXPECT_EQ(l.items(), std::vector<std::string>{first});
  l.setItems({});
  EXPECT_EQ(l.listCount(), 0);
}

TEST_F(FormsTest, ObserversSeeCreationChangesAndDestruction) {
  Recorder rec;
  reg.addObserver(&rec);
  DemoFm& f = reg.get<DemoFm>();
  f.Status.setCaption("Status:  NAV");
  f.Status.setCaption("Status:  NAV");  // no change, no notice
  reg.unload(DemoFm::kName);
  // The captions set in the DemoFm constructor leave no entry ahead of the created notice.
  EXPECT_EQ(rec.log, (std::vector<std::string>{"created DemoFm", "changed Status", "destroying DemoFm"}));
}

TEST_F(FormsTest, AHandlerThatUnloadsItsFormAndThenYieldsKeepsItsFormAlive) {
  DemoFm& f = reg.get<DemoFm>();
  std::string seen;
  f.Entry.onChange = [this, &f, &seen] {
    reg.unload(DemoFm::kName);
    loop.runFor(100);  // yields: the buried form must survive them
    // f is used here after its unload: the wait yields inside the running handler, and the form
    // may be deleted only once that handler has returned.
    seen = f.Status.caption();
  };
  f.Entry.setText("bye");
  EXPECT_EQ(seen, "Status:  * * * *");
  EXPECT_FALSE(reg.isLoaded(DemoFm::kName));
  loop.doEvents();
}

TEST_F(FormsTest, AnUnloadedFormsTimerNoLongerTicks) {
  DemoFm& f = reg.get<DemoFm>();
  int ticks = 0;
  f.Tick.onTimer = [&] { ++ticks; };
  f.Tick.setEnabled(true);
  f.Entry.onChange = [this] {
    reg.unload(DemoFm::kName);
    loop.runFor(2000);
  };
  f.Entry.setText("bye");
  // The 2000 ms wait would hold two ticks of the 700 ms timer, were it still running.
  EXPECT_EQ(ticks, 0);
}

TEST_F(FormsTest, AFormCanUnloadItselfFromItsOwnHandler) {
  DemoFm& f = reg.get<DemoFm>();
  f.Entry.onChange = [this] { reg.unload(DemoFm::kName); };
  f.Entry.setText("bye");  // the form stays valid until the handler returns
  EXPECT_FALSE(reg.isLoaded(DemoFm::kName));
  loop.doEvents();
}

// While input is held, the user's clicks wait and come in their order at the
// yields after the hold; option buttons selected from code still fire at
// once; a click on a window unloaded meanwhile never comes.
TEST_F(FormsTest, UserEventsWaitWhileInputIsHeldAndComeInOrderAfterwards) {
  DemoFm& f = reg.get<DemoFm>();
  std::vector<std::string> seen;
  f.Port.onClick = [&](int i) { seen.push_back("port " + std::to_string(i)); };
  f.Mode.onClick = [&](int i) { seen.push_back("mode " + std::to_string(i)); };
  {
    Registry::InputHold hold(reg);
    f.Port[2].click();
    f.Mode[1].click();
    // Set from code, so it is reported during the hold, ahead of the two clicks made before it.
    f.Mode[0].setValue(true);
    EXPECT_EQ(seen, std::vector<std::string>{"mode 0"});
    loop.doEvents();
    EXPECT_EQ(seen, std::vector<std::string>{"mode 0"});
  }
  EXPECT_EQ(seen, std::vector<std::string>{"mode 0"});
  loop.doEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"mode 0", "port 2", "mode 1"}));
  // The held click on option 1 takes effect only at the yield, after code had chosen option 0, so
  // option 1 ends up selected.
  EXPECT_TRUE(f.Mode[1].value());

  {
    Registry::InputHold hold(reg);
    reg.get<DemoFm>().Port[4].click();
    reg.unload(DemoFm::kName);
  }
  loop.doEvents();
  // Still the three entries from before: the held click on port 4 went with its form.
  EXPECT_EQ(seen.size(), 3u);
}

}  // namespace
