// Golden recordings: what the receiver sends on the serial port, one arrival
// and one receive pass at a time, and what each pass puts on the disk of the
// record file (tests/data/commands/record_*.golden).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/commands/golden_file.h"
#include "tests/commands/record_fixture.h"
#include "tests/link/link_fixture.h"

namespace {

class RecordGolden : public recordtest::RecordReplayTest {
 protected:
  void run(const std::string& name) {
    const goldentest::Golden g = goldentest::load(name, "> ");
    const bool binary = !g.settings.empty() && g.settings[0] == "mode binary";
    startWith(binary ? "BINARY" : "NMEA", "RS232");
    const std::string gps = file("golden.gps");
    chooseRecordFile(gps);
    clickRun();
    std::size_t seen = contents(gps).size();
    std::vector<std::vector<std::string>> actual;
    for (const auto& block : g.blocks) {
      for (const auto& in : block.inputs) {
        if (binary) {
          port().arrive(linktest::hexBytes(in));
        } else {
          port().arrive(goldentest::unescape(in));
        }
      }
      tick();
      const std::string now = contents(gps);
      const std::string added = now.substr(seen);
      seen = now.size();
      actual.push_back({added.empty() ? "(nothing)" : goldentest::escape(added)});
    }
    clickRun();
    EXPECT_EQ(contents(gps).size(), seen);  // Stop finds nothing left to write
    goldentest::check(g, actual);
  }
};

TEST_F(RecordGolden, SerialBinary) { run("record_binary.golden"); }
TEST_F(RecordGolden, SerialNmea) { run("record_nmea.golden"); }

}  // namespace
