// Streams replayed from tests/data/link/*.golden: bytes or sentences that
// arrive on the serial port, one receive pass after each arrival, and the
// texts the pass must produce. Set SKYTALLY_UPDATE_GOLDEN=1 to rewrite the
// expected lines from what the program does now (then review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "link/nmea_dispatch.h"
#include "link/receive_loop.h"
#include "tests/link/link_fixture.h"
#include "tests/support/text_escapes.h"

namespace {

using linktest::Bytes;

struct Block {
  std::vector<std::string> inputs;    // "> " lines of one arrival
  std::vector<std::string> expected;  // "< " lines
};

struct Golden {
  std::vector<std::string> lines;  // the file, for rewriting
  std::string mode;                // "binary" or "nmea"
  std::vector<Block> blocks;
};

Golden load(const std::string& path) {
  Golden g;
  std::ifstream in(path);
  std::string line;
  bool inInput = false;  // consecutive "> " lines make one arrival
  while (std::getline(in, line)) {
    g.lines.push_back(line);
    if (line.rfind("mode ", 0) == 0) g.mode = line.substr(5);
    const bool input = line.rfind("> ", 0) == 0;
    if (input) {
      if (!inInput) g.blocks.emplace_back();
      g.blocks.back().inputs.push_back(line.substr(2));
    } else if (line.rfind("< ", 0) == 0 && !g.blocks.empty()) {
      g.blocks.back().expected.push_back(line.substr(2));
    }
    inInput = input;
  }
  return g;
}

using testsupport::unescape;

class GoldenStream : public linktest::LinkTest {
 protected:
  std::vector<std::string> run(const Golden& g, const Block& b) {
    std::vector<std::string> out;
    for (const auto& in : b.inputs) {
      if (g.mode == "binary") {
        port().arrive(linktest::hexBytes(in));
      } else {
        port().arrive(unescape(in));
      }
    }
    binaryDecodes.clear();
    nmeaDecodes.clear();
    listUpdates.clear();
    const int clears = port().clearInputCalls();
    // Decoder calls and list refreshes in the order they happen.
    p.hooks.DecodeBinaryMsg = [&](std::int16_t id, skytally::link::WordArray& words) {
      std::string s = "decode " + std::to_string(id) + ":";
      for (const auto& w : linktest::firstWords(words, p.rx.RxWordCount + 1)) s += " " + w;
      out.push_back(s);
    };
    p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& fields) {
      std::string s = "decode " + std::string(kind) + ":";
      for (std::size_t i = 1; i < fields.size(); ++i) s += (i == 1 ? " " : "|") + fields[i];
      out.push_back(s);
    };
    p.hooks.UpdateSatelliteList = [&] { out.push_back("lists"); };
    p.hooks.UpdateChannelList = [] {};
    skytally::link::ReceiveLoop(p);
    if (port().clearInputCalls() != clears) out.push_back("input cleared");
    out.push_back(g.mode == "binary" ? hdrStats() + " | " + dataStats() : dataStats());
    return out;
  }

  // A GPGSV stream three ways: through the serial receive loop in one pass,
  // one sentence a call (as the USB control and the sample application hand
  // them over), and the serial path's recording replayed. Each path's
  // decodes ("GSV2*74": the kind and its checksum item) and list refreshes
  // in order, with the block's bad and total sentence counts.
  std::vector<std::string> runGsv(const Block& b) {
    std::string trace;
    p.hooks.DecodeNMEAMsg = [&](std::string_view kind, skytally::decode::NmeaFields& fields) {
      trace += " " + std::string(kind) + "*" + fields.back();
    };
    p.hooks.UpdateSatelliteList = [&] { trace += " lists"; };
    p.hooks.UpdateChannelList = [] {};
    const auto path = [&](const char* name, const std::function<void()>& feed) {
      trace = name;
      const auto& stats = p.stats.DataPktStats;
      const auto bad = stats.BadCount;
      const auto total = stats.TotalCount;
      feed();
      return trace + " | bad " + std::to_string(stats.BadCount - bad) + "/" + std::to_string(stats.TotalCount - total);
    };
    const auto recording = [&](const std::function<void()>& feed) {
      record.clear();
      skytally::commands::RecordingOpened(p, "gsv.gps", "");
      feed();
      skytally::commands::EndRecording(p);
      return record;
    };
    std::vector<std::string> out;
    std::string serialRecord;
    out.push_back(path("serial:", [&] {
      serialRecord = recording([&] {
        for (const auto& in : b.inputs) port().arrive(unescape(in));
        skytally::link::ReceiveLoop(p);
      });
    }));
    std::vector<std::string> recorded;
    for (std::size_t at = 0, end; (end = serialRecord.find("\r\n", at)) != std::string::npos; at = end + 2) {
      recorded.push_back(serialRecord.substr(at, end - at));
      out.push_back("record " + recorded.back());
    }
    std::string oneByOneRecord;
    out.push_back(path("one by one:", [&] {
      oneByOneRecord = recording([&] {
        for (const auto& in : b.inputs) skytally::link::DispatchNmeaSentence(p, unescape(in));
      });
    }));
    out.push_back(oneByOneRecord == serialRecord ? "one by one records the same"
                                                 : "one by one records " + oneByOneRecord);
    out.push_back(path("replay:", [&] {
      skytally::commands::ReplayStarted(p);
      for (const auto& line : recorded) {
        p.rec.ReplayBuffer = line;
        skytally::link::DispatchNmeaSentence(p, line);
      }
      skytally::commands::ReplayEnded(p, true);
    }));
    return out;
  }

  void check(const std::string& name) {
    const std::string path = std::string(SKYTALLY_TEST_DATA_DIR) + "/link/" + name;
    const Golden g = load(path);
    ASSERT_FALSE(g.blocks.empty()) << path;
    if (g.mode == "binary") {
      serialBinary();
    } else {
      serialNmea();
    }
    std::vector<std::vector<std::string>> actual;
    for (const auto& b : g.blocks) actual.push_back(g.mode == "gsv" ? runGsv(b) : run(g, b));
    if (std::getenv("SKYTALLY_UPDATE_GOLDEN") != nullptr) {
      rewrite(path, g, actual);
      return;
    }
    for (std::size_t i = 0; i < g.blocks.size(); ++i) {
      EXPECT_EQ(actual[i], g.blocks[i].expected) << name << ", arrival " << i + 1 << ": " << g.blocks[i].inputs[0];
    }
  }

  static void rewrite(const std::string& path, const Golden& g, const std::vector<std::vector<std::string>>& actual) {
    std::ostringstream out;
    std::size_t block = 0;
    std::size_t seen = 0;
    for (const auto& line : g.lines) {
      if (line.rfind("< ", 0) == 0) continue;
      out << line << "\n";
      if (line.rfind("> ", 0) != 0 || block >= g.blocks.size()) continue;
      // After the last input line of a block come its expected lines.
      if (++seen == g.blocks[block].inputs.size()) {
        for (const auto& e : actual[block]) out << "< " << e << "\n";
        ++block;
        seen = 0;
      }
    }
    std::ofstream(path) << out.str();
  }
};

TEST_F(GoldenStream, SerialBinary) { check("binary_serial.golden"); }
TEST_F(GoldenStream, SerialNmea) { check("nmea_serial.golden"); }
TEST_F(GoldenStream, GsvGroups) { check("gsv_groups.golden"); }

}  // namespace
