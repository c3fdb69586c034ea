// The satellite and channel lists and the hex-to-bits helper.
#include "decode/lists.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/program_fixture.h"
#include "windows/channel_fm.h"
#include "windows/satellite_fm.h"

namespace skytally::decode {
namespace {

using Rows = std::vector<std::string>;

// ---- HexToBits --------------------------------------------------------------

TEST(HexToBits, DigitsToBitsMostSignificantFirst) {
  // The expected bits hold four characters for each digit counted.
  struct Case {
    const char* hex;
    int count;
    const char* bits;
  };
  // The count takes digits from the right: one digit of "12B" is B, 1011. Lowercase letters and
  // others outside 0 to 9 and A to F read as 0000. A count of six is cut to four, so "123456"
  // gives the bits of 3456.
  for (const Case& c : {Case{"A5", 2, "10100101"}, Case{"3", 1, "0011"}, Case{"F", 1, "1111"},
                        Case{"12B", 1, "1011"}, Case{"1234", 4, "0001001000110100"},
                        Case{"8000", 4, "1000000000000000"}, Case{"a", 1, "0000"}, Case{"G7", 2, "00000111"},
                        Case{"A5", 0, ""}, Case{"A5", -1, ""},
                        // Digits the text is too short to hold are zero.
                        Case{"A", 2, "00001010"}, Case{"", 1, "0000"}, Case{"5", 4, "0000000000000101"},
                        // At most four digits.
                        Case{"123456", 6, "0011010001010110"}}) {
    EXPECT_EQ(HexToBits(c.hex, c.count), c.bits) << "'" << c.hex << "' count " << c.count;
  }
}

// This overload takes the count as text and overwrites it with the result, so a caller needing the
// count again has to keep a copy. Text that is not a number gives an empty result, like zero.
TEST(HexToBits, CountTextIsLeftHoldingTheBits) {
  std::string count = "2";
  EXPECT_EQ(HexToBits("A5", count), "10100101");
  EXPECT_EQ(count, "10100101");
  std::string zero = "0";
  EXPECT_EQ(HexToBits("A5", zero), "");
  EXPECT_EQ(zero, "");
  std::string notANumber = "x";
  EXPECT_EQ(HexToBits("A5", notANumber), "");
}

// ---- channel list -------------------------------------------------------------

class ListsTest : public testsupport::ProgramTest {
 protected:
  forms::ListBox& channelList() { return p.channels().Channel_List; }
  forms::ListBox& satelliteList() { return p.satellites().Satellite_List; }

  // Channels 1..n get the PRNs and C/No texts given, flags "Y"; the rest idle.
  void setChannels(std::initializer_list<std::pair<const char*, const char*>> channels) {
    auto& t = p.tables;
    std::size_t c = 1;
    for (const auto& [prn, cno] : channels) {
      t.ChanPRN[c] = prn;
      t.ChanText[c] = cno;
      t.ChanFlag1[c] = t.ChanFlag2[c] = t.ChanFlag3[c] = t.ChanFlag4[c] = "Y";
      ++c;
    }
    // PRN "0" marks an idle channel. All twelve slots are written on each call, so nothing is left
    // over from an earlier one.
    for (; c <= 12; ++c) {
      t.ChanPRN[c] = "0";
      t.ChanText[c] = "";
      t.ChanFlag1[c] = t.ChanFlag2[c] = t.ChanFlag3[c] = t.ChanFlag4[c] = "N";
    }
    // Any non-empty first line says the table holds data.
    t.ChanLine[1] = "filled";
  }

  // The line expected for a channel whose flags are all "Y", as setChannels leaves them. The fifth
  // column is always empty.
  static std::string channel(const char* prn, const char* cno) {
    return std::string(prn) + "\tY\tY\tY\t\tY\t       " + cno;
  }

  // Satellite slots 1..n from (PRN, elevation) pairs; the rest empty.
  void setSatellites(std::initializer_list<std::pair<const char*, const char*>> satellites) {
    std::size_t i = 1;
    for (const auto& [prn, elevation] : satellites) {
      p.tables.SatLine[i++] = std::string(prn) + "\t" + elevation + "\t100\t\t40";
    }
    // Tabs without any text are what an unused satellite slot looks like.
    for (; i <= 12; ++i) p.tables.SatLine[i] = "\t\t\t\t";
  }

  static std::string satellite(const char* prn, const char* elevation) {
    return std::string(prn) + "\t" + elevation + "\t100\t\t40";
  }
};

// The first table line is cleared after setChannels has filled it, so the channels hold data but
// the table counts as empty. Neither the list nor the other lines may change.
TEST_F(ListsTest, EmptyChannelTableChangesNothing) {
  channelList().addItem("keep");
  setChannels({{"17", "17:40"}});
  p.tables.ChanLine[1].clear();
  p.tables.ChanLine[2] = "two";
  UpdateChannelList(p);
  EXPECT_EQ(channelList().items(), Rows{"keep"});
  EXPECT_EQ(p.tables.ChanLine[2], "two");
}

// The satellite list is updated first because the C/No shown for a channel depends on it. The
// order is by number: as text, "17" would come before "3". The idle channel gets a table line but
// no row.
TEST_F(ListsTest, ChannelsListByRisingPrnWithoutIdleChannels) {
  setSatellites({{"17", "10"}, {"3", "20"}, {"28", "30"}});
  UpdateSatelliteList(p);
  setChannels({{"17", "17:45"}, {"0", ""}, {"3", "3:7"}, {"28", "28:33"}});
  UpdateChannelList(p);
  EXPECT_EQ(channelList().items(), (Rows{channel("3", "7"), channel("17", "45"), channel("28", "33")}));
  EXPECT_EQ(p.tables.ChanLine[2], channel("0", "n/a"));
}

TEST_F(ListsTest, ChannelCNoOnlyWhileTheSatelliteIsListed) {
  setSatellites({{"12", "40"}, {"5", "30"}, {"9", "20"}, {"14", "10"}});
  UpdateSatelliteList(p);
  struct Case {
    const char* prn;
    const char* chanText;
    const char* shown;
  };
  // The C/No is taken from after the colon, or from the whole text when there is none, with a
  // leading tab dropped. An empty text reads n/a, and so does PRN 22, which has a value but is not
  // in the satellite list.
  for (const Case& c : {Case{"12", "12:7", "7"}, Case{"12", "12:45", "45"}, Case{"5", "46", "46"},
                        Case{"9", "7", "7"}, Case{"9", "\t7", "7"}, Case{"14", "", "n/a"},
                        Case{"14", "n/a", "n/a"}, Case{"22", "22:40", "n/a"}}) {
    setChannels({{c.prn, c.chanText}});
    UpdateChannelList(p);
    EXPECT_EQ(p.tables.ChanLine[1], channel(c.prn, c.shown)) << c.prn << " '" << c.chanText << "'";
  }
}

// PRN 4 is no longer on a channel, yet its row stays, unlike in the satellite list. PRN 9 moves to
// channel 1 and its row is rewritten: ChanFlag1 is what shows in the last flag column.
TEST_F(ListsTest, DepartedPrnKeepsItsChannelLine) {
  setChannels({{"4", ""}, {"9", ""}});
  UpdateChannelList(p);
  setChannels({{"9", ""}, {"6", ""}});
  p.tables.ChanFlag1[1] = "N";
  UpdateChannelList(p);
  EXPECT_EQ(channelList().items(),
            (Rows{channel("4", "n/a"), channel("6", "n/a"), "9\tY\tY\tY\t\tN\t       n/a"}));
}

TEST_F(ListsTest, ThreeDigitPrnsAreTheirOwnLines) {
  setSatellites({{"120", "40"}, {"7", "20"}});
  UpdateSatelliteList(p);
  setChannels({{"12", "12:38"}, {"120", "120:44"}});
  UpdateChannelList(p);
  // PRN 12 is not in view: no C/No from the line of PRN 120.
  EXPECT_EQ(channelList().items(), (Rows{channel("12", "n/a"), channel("120", "44")}));
}

TEST_F(ListsTest, ChannelWithoutANumberStopsTheUpdate) {
  channelList().addItem(channel("30", "n/a"));
  setChannels({{"17", ""}, {"x", ""}, {"3", ""}});
  p.tables.ChanLine[3] = "old three";
  UpdateChannelList(p);
  EXPECT_EQ(p.tables.ChanLine[1], channel("17", "n/a"));
  EXPECT_EQ(p.tables.ChanLine[3], "old three");
  EXPECT_EQ(channelList().items(), Rows{channel("30", "n/a")});
}

// Twelve rows from 30 down to 19 plus a new one make thirteen. Past twelve the rows are not
// sorted, so 30 stays first and 5 comes last.
TEST_F(ListsTest, MoreThanTwelveChannelLinesStayInMergeOrder) {
  for (int prn = 30; prn > 18; --prn) channelList().addItem(std::to_string(prn) + "\told");
  setChannels({{"5", ""}});
  UpdateChannelList(p);
  ASSERT_EQ(channelList().listCount(), 13);
  EXPECT_EQ(channelList().list(0), "30\told");
  EXPECT_EQ(channelList().list(12), channel("5", "n/a"));
}

// ---- satellite list -----------------------------------------------------------

TEST_F(ListsTest, SatellitesListByFallingElevationThenThePlotIsRedrawn) {
  Rows plotted;
  // The hook copies the rows at the moment it is called, which proves the list was already in its
  // new order when the plot was redrawn.
  p.hooks.PlotSatellites = [&] { plotted = satelliteList().items(); };
  setSatellites({{"4", "12"}, {"9", "65"}, {"17", "40"}});
  UpdateSatelliteList(p);
  const Rows expected{satellite("9", "65"), satellite("17", "40"), satellite("4", "12")};
  EXPECT_EQ(satelliteList().items(), expected);
  EXPECT_EQ(plotted, expected);
}

// The rows are matched by PRN: 9 leaves with its slot, 17 takes its new elevation and moves up,
// and 21 is added and sorted in.
TEST_F(ListsTest, SatelliteLinesFollowTheTable) {
  setSatellites({{"4", "12"}, {"9", "65"}, {"17", "40"}});
  UpdateSatelliteList(p);
  // 9 sets, 17 climbs, 21 rises.
  setSatellites({{"4", "12"}, {"17", "70"}, {"21", "5"}});
  UpdateSatelliteList(p);
  EXPECT_EQ(satelliteList().items(), (Rows{satellite("17", "70"), satellite("4", "12"), satellite("21", "5")}));
}

// Counts the list changes the windows are told of.
class ItemChanges : public forms::Observer {
 public:
  // Registers itself for as long as it lives, so the registry must outlive it. Tests put it in a
  // block of its own to start from zero counts and to stop counting at the closing brace.
  explicit ItemChanges(forms::Registry& r) : registry_(r) { registry_.addObserver(this); }
  ~ItemChanges() override { registry_.removeObserver(this); }
  void controlChanged(forms::Control& c, forms::Prop prop) override {
    if (prop == forms::Prop::Items) ++counts[c.name()];
  }
  std::map<std::string, int> counts;

 private:
  forms::Registry& registry_;
};

// Repeating an update with the same data must not touch the lists, so the windows are not redrawn
// for nothing.
TEST_F(ListsTest, ListsAreRebuiltOnlyWhenTheirLinesChange) {
  setSatellites({{"4", "12"}, {"9", "65"}, {"17", "40"}});
  setChannels({{"17", "17:40"}, {"4", "4:38"}});
  UpdateSatelliteList(p);
  UpdateChannelList(p);
  const Rows satellites = satelliteList().items();
  const Rows channels = channelList().items();
  {
    ItemChanges changes(p.forms);
    UpdateSatelliteList(p);
    UpdateChannelList(p);
    EXPECT_TRUE(changes.counts.empty());
  }
  // A selection goes as a rebuilt list loses it, with one change.
  satelliteList().setListIndex(1);
  {
    ItemChanges changes(p.forms);
    UpdateSatelliteList(p);
    EXPECT_EQ(changes.counts, (std::map<std::string, int>{{"Satellite_List", 1}}));
    EXPECT_EQ(satelliteList().listIndex(), -1);
  }
  // A satellite climbing changes the lines once.
  setSatellites({{"4", "12"}, {"9", "66"}, {"17", "40"}});
  {
    ItemChanges changes(p.forms);
    UpdateSatelliteList(p);
    EXPECT_EQ(changes.counts, (std::map<std::string, int>{{"Satellite_List", 1}}));
  }
  EXPECT_EQ(satelliteList().list(0), satellite("9", "66"));
  EXPECT_EQ(channelList().items(), channels);
}

// Rows that come from elsewhere are removed along with slots whose PRN is "- -", 0 or empty. An
// elevation that is not a number keeps its satellite but places it last: 25, 20, then x. PRNs 12
// and 120 are again kept apart.
TEST_F(ListsTest, SatelliteListTakesNoEmptyOrUnnumberedLines) {
  satelliteList().addItem("\t\t\t\t");
  satelliteList().addItem("stale line from elsewhere");
  setSatellites({{"- -", "30"}, {"0", "10"}, {"8", "x"}, {"120", "20"}, {"12", "25"}});  // 6..12 empty
  UpdateSatelliteList(p);
  EXPECT_EQ(satelliteList().items(), (Rows{satellite("12", "25"), satellite("120", "20"), satellite("8", "x")}));
}

}  // namespace
}  // namespace skytally::decode
