#pragma once
// Golden files of the record and replay tests: "#" comment lines, setting
// lines ("mode binary"), groups of input lines ("> " or "| ") each followed by
// the "< " lines it must produce. SKYTALLY_UPDATE_GOLDEN=1 rewrites the "< "
// lines from what the program does now (then review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/text_escapes.h"

namespace goldentest {

struct Block {
  std::vector<std::string> inputs;    // input lines of one step, prefix removed
  std::vector<std::string> expected;  // "< " lines
};

struct Golden {
  std::string path;
  std::vector<std::string> lines;  // the file, for rewriting
  std::vector<std::string> settings;  // lines that are neither input, output nor comment
  std::vector<Block> blocks;
};

// `inputPrefix` starts an input line ("> " or "| "); consecutive ones are one step.
inline Golden load(const std::string& name, const std::string& inputPrefix) {
  Golden g;
  g.path = std::string(SKYTALLY_TEST_DATA_DIR) + "/commands/" + name;
  std::ifstream in(g.path);
  std::string line;
  bool inInput = false;
  while (std::getline(in, line)) {
    g.lines.push_back(line);
    const bool input = line.rfind(inputPrefix, 0) == 0;
    if (input) {
      if (!inInput) g.blocks.emplace_back();
      g.blocks.back().inputs.push_back(line.substr(inputPrefix.size()));
    } else if (line.rfind("< ", 0) == 0) {
      if (!g.blocks.empty()) g.blocks.back().expected.push_back(line.substr(2));
    } else if (!line.empty() && line[0] != '#') {
      g.settings.push_back(line);
    }
    inInput = input;
  }
  return g;
}

using testsupport::escape;
using testsupport::unescape;

// Compares, or rewrites the file when SKYTALLY_UPDATE_GOLDEN is set.
inline void check(const Golden& g, const std::vector<std::vector<std::string>>& actual) {
  ASSERT_EQ(actual.size(), g.blocks.size());
  if (std::getenv("SKYTALLY_UPDATE_GOLDEN") != nullptr) {
    std::ostringstream out;
    std::size_t block = 0;
    bool inInput = false;
    const auto flush = [&] {
      if (!inInput) return;
      for (const auto& e : actual[block]) out << "< " << e << "\n";
      ++block;
      inInput = false;
    };
    for (const auto& line : g.lines) {
      if (line.rfind("< ", 0) == 0) continue;
      const bool input = block < g.blocks.size() && !g.blocks[block].inputs.empty() &&
                         line.size() >= 2 && (line.rfind("> ", 0) == 0 || line.rfind("| ", 0) == 0);
      if (!input) flush();
      out << line << "\n";
      if (input) inInput = true;
    }
    flush();
    std::ofstream(g.path) << out.str();
    return;
  }
  for (std::size_t i = 0; i < g.blocks.size(); ++i) {
    EXPECT_EQ(actual[i], g.blocks[i].expected) << g.path << ", step " << i + 1 << ": " << g.blocks[i].inputs[0];
  }
}

}  // namespace goldentest
