// Golden replays: pieces of record files read as the replay reads them, each
// line through the receive path with the real decoders, and the display texts
// each piece changed (tests/data/commands/replay_*.golden).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/replay.h"
#include "commands/run_choice.h"
#include "platform/data_file.h"
#include "tests/commands/golden_file.h"
#include "tests/commands/record_fixture.h"
#include "tests/support/display_texts.h"

namespace {

// Each golden file holds blocks of input lines with the display changes they should cause. One
// program instance plays the blocks in order, so a block may depend on what earlier ones left.
class ReplayGolden : public recordtest::RecordReplayTest {
 protected:
  void run(const std::string& name) {
    const goldentest::Golden g = goldentest::load(name, "| ");
    // Without settings the golden replays as NMEA; the binary path needs "mode binary" as the
    // first setting.
    const bool binary = !g.settings.empty() && g.settings[0] == "mode binary";
    startWith(binary ? "BINARY" : "NMEA", "RS232");
    p.ui.LatLonFormat = 2;
    skytally::commands::ReplayStarted(p);
    testsupport::DisplayTexts before = testsupport::displayTexts(p.forms);
    std::vector<std::vector<std::string>> actual;
    for (const auto& block : g.blocks) {
      std::string bytes;
      // Nothing is put between the inputs, so line ends have to come from the escapes in the
      // golden file.
      for (const auto& in : block.inputs) bytes += goldentest::unescape(in);
      const std::string piece = file("piece.gps");
      writeFile(piece, bytes);
      platform::LineReader reader;
      EXPECT_TRUE(reader.open(piece));
      while (auto line = reader.next()) {
        // Entries marked tail are dropped instead of being fed as lines of their own.
        if (!line->tail) skytally::commands::FeedReplayLine(p, std::move(line->text));
      }
      testsupport::DisplayTexts after = testsupport::displayTexts(p.forms);
      std::vector<std::string> changes = testsupport::displayChanges(before, after);
      if (changes.empty()) changes.push_back("(nothing)");
      actual.push_back(std::move(changes));
      // Moves the baseline on, so the next block reports its own changes and not these again.
      before = std::move(after);
    }
    goldentest::check(g, actual);
  }
};

TEST_F(ReplayGolden, Binary) { run("replay_binary.golden"); }
TEST_F(ReplayGolden, Nmea) { run("replay_nmea.golden"); }

}  // namespace
