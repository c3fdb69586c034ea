// Report streams replayed from tests/data/usbcontrol/*.golden: input reports
// of the receiver, one receive pass of the control after each, and what the
// pass must produce (data events and output reports, in order). Set
// SKYTALLY_UPDATE_GOLDEN=1 to rewrite the expected lines from what the
// control does now (then review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/usbcontrol/usb_fixture.h"

namespace {

struct Block {
  std::size_t line = 0;  // index of the "> " line
  std::string mode;      // DataType in force
  usbtest::Bytes report;
  std::vector<std::string> expected;
};

struct Golden {
  std::vector<std::string> lines;
  std::vector<Block> blocks;
};

Golden load(const std::string& path) {
  Golden g;
  std::ifstream in(path);
  std::string line;
  std::string mode = "NMEA";
  while (std::getline(in, line)) {
    g.lines.push_back(line);
    if (line.rfind("mode ", 0) == 0) mode = line.substr(5);
    if (line.rfind("> ", 0) == 0) {
      const usbtest::Bytes bytes = usbtest::hexBytes(line.substr(2));
      Block b;
      b.line = g.lines.size() - 1;
      b.mode = mode;
      b.report = usbtest::inputReport(bytes.empty() ? 0 : bytes[0],
                                      usbtest::Bytes(bytes.begin() + (bytes.empty() ? 0 : 1), bytes.end()));
      g.blocks.push_back(std::move(b));
    } else if (line.rfind("< ", 0) == 0 && !g.blocks.empty()) {
      g.blocks.back().expected.push_back(line.substr(2));
    }
  }
  return g;
}

class GoldenReports : public usbtest::UsbTest, public ::testing::WithParamInterface<const char*> {
 protected:
  std::vector<std::string> out;
};

TEST_P(GoldenReports, EachReportGivesItsEventsAndAcknowledgement) {
  const std::string path = std::string(SKYTALLY_TEST_DATA_DIR) + "/usbcontrol/" + GetParam() + ".golden";
  Golden g = load(path);
  ASSERT_FALSE(g.blocks.empty()) << path;
  open();
  device->onOutput = [this](std::span<const std::uint8_t> r) { out.push_back(usbtest::describe({r.begin(), r.end()})); };
  onEvent = [this] { out.push_back("event " + events.back()); };

  const bool update = std::getenv("SKYTALLY_UPDATE_GOLDEN") != nullptr;
  std::vector<std::string> rewritten;
  std::size_t next = 0;
  for (const Block& b : g.blocks) {
    for (; next <= b.line; ++next) rewritten.push_back(g.lines[next]);
    while (next < g.lines.size() && g.lines[next].rfind("< ", 0) == 0) ++next;
    (void)usb.setDataType(b.mode);
    out.clear();
    device->queueInput(b.report);
    usb.CheckVelmiraUSB();
    if (update) {
      for (const std::string& o : out) rewritten.push_back("< " + o);
    } else {
      EXPECT_EQ(out, b.expected) << "report at line " << b.line + 1 << ": " << g.lines[b.line];
    }
  }
  if (update) {
    for (; next < g.lines.size(); ++next) rewritten.push_back(g.lines[next]);
    std::ofstream o(path);
    for (const std::string& l : rewritten) o << l << '\n';
  }
}

INSTANTIATE_TEST_SUITE_P(Streams, GoldenReports, ::testing::Values("nmea_reports", "binary_reports"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
