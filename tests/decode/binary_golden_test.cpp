// Golden receiver sessions in the native binary protocol: each message goes
// over the serial port as a receiver sends it (header, data, checksums, low
// byte first), through the framer, reader and decoder; after each message the
// displays, tables and test values that changed are written down, and the
// whole text must equal the expected file.
//
// Session file (tests/data/decode/<name>.binary.txt):
//   # comment                        copied to the output
//   set LatLonFormat 2 | set TestRunning 1 | set TestStep 8 | set Caption Test.TstDate 06-18-1992
//   msg 1000 n=47 6=0010 22=FC83D74E words by number: four hex digits for word k, eight for
//                                    words k (low half) and k + 1 (high half); others 0000;
//                                    n (the data word count) defaults to the highest word
// Expected: <name>.binary.expected.txt. A reply box is answered OK and shown
// as "box '<title>' = '<text>'". SKYTALLY_REGENERATE_GOLDEN=1 rewrites the
// expected file from what the program shows now (review the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "link/binary_frame.h"
#include "link/receive_loop.h"
#include "platform/numtext.h"
#include "prodtest/forms.h"
#include "tests/support/program_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/views.h"

namespace skytally::decode {
namespace {

std::string escaped(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

using Snapshot = std::map<std::string, std::string>;

class Session {
 public:
  Session() {
    p.nav();
    p.options().IO_Mode[0].setValue(true);
    p.options().GPSDataType[1].setValue(true);
    (void)p.gps().Comm1.setPortOpen(true);
    last_ = snapshot();
  }

  // Applies a "set" line; false when it is not understood.
  bool set(const std::string& what, const std::string& value) {
    const auto number = static_cast<std::int16_t>(numtext::leadingNumber(value));
    if (what == "LatLonFormat") {
      p.ui.LatLonFormat = number;
    } else if (what == "TestRunning") {
      p.test.TestRunning = number;
    } else if (what == "TestStep") {
      p.test.TestStep = number;
    } else if (what == "Caption" && value.starts_with("Test.")) {
      const auto space = value.find(' ');
      forms::Control* c = p.testForm().find(value.substr(5, space - 5));
      if (c == nullptr) return false;
      c->setCaption(space == std::string::npos ? "" : value.substr(space + 1));
    } else {
      return false;
    }
    last_ = snapshot();
    return true;
  }

  // Sends one "msg" line's message; false when the line does not read.
  bool send(const std::string& line) {
    std::istringstream in(line.substr(4));
    int id = 0;
    in >> id;
    std::vector<std::uint16_t> data;
    int count = -1;
    for (std::string item; in >> item;) {
      const auto eq = item.find('=');
      if (eq == std::string::npos) return false;
      if (item.substr(0, eq) == "n") {
        count = std::stoi(item.substr(eq + 1));
        continue;
      }
      const auto k = static_cast<std::size_t>(std::stoul(item.substr(0, eq)));
      const std::string hex = item.substr(eq + 1);
      if (k == 0 || (hex.size() != 4 && hex.size() != 8)) return false;
      const auto value = std::stoul(hex, nullptr, 16);
      const std::size_t last = hex.size() == 8 ? k + 1 : k;
      if (data.size() < last) data.resize(last);
      if (hex.size() == 8) {
        data[k - 1] = static_cast<std::uint16_t>(value & 0xFFFF);
        data[k] = static_cast<std::uint16_t>(value >> 16);
      } else {
        data[k - 1] = static_cast<std::uint16_t>(value);
      }
    }
    if (count >= 0) data.resize(static_cast<std::size_t>(count));
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t w : link::buildBinaryMsg(static_cast<std::uint16_t>(id), 0, data)) {
      bytes.push_back(static_cast<std::uint8_t>(w & 0xFF));
      bytes.push_back(static_cast<std::uint8_t>(w >> 8));
    }
    if (id == 1138 || id == 1190) parts_.prompts.answer(platform::MsgAnswer::Ok);
    parts_.port.arrive(bytes);
    link::ReceiveLoop(p);
    return true;
  }

  // What changed since the last call, one "target = 'text'" line each.
  std::vector<std::string> changes() {
    Snapshot now = snapshot();
    std::vector<std::string> out;
    for (const auto& [target, text] : now) {
      auto it = last_.find(target);
      if (it == last_.end() || it->second != text) out.push_back(target + " = '" + escaped(text) + "'");
    }
    for (const auto& [target, text] : last_) {
      if (!now.count(target)) out.push_back(target + " gone");
    }
    for (std::size_t i = boxes_; i < parts_.prompts.log().size(); ++i) {
      const auto& box = parts_.prompts.log()[i];
      out.push_back("box '" + box.title + "' = '" + escaped(box.text) + "'");
    }
    boxes_ = parts_.prompts.log().size();
    last_ = std::move(now);
    return out;
  }

 private:
  void addForm(Snapshot& s, const forms::Form& f) {
    for (const auto& c : f.controls()) {
      std::string name = f.name() + "." + c->name();
      if (c->index() >= 0) name.append(1, '(').append(std::to_string(c->index())).append(1, ')');
      switch (c->kind()) {
        case forms::Kind::Label:
          s[name] = c->caption();
          break;
        case forms::Kind::ListBox: {
          std::string rows;
          for (const auto& row : static_cast<const forms::ListBox&>(*c).items()) {
            rows += (rows.empty() ? "" : " | ") + row;
          }
          s[name] = rows;
          break;
        }
        case forms::Kind::OptionButton:
          if (f.name() == ui::OuterSpace::kName) {
            const auto& g = c->geometry();
            s[name] = c->visible() ? c->caption() + " at " + std::to_string(g.left) + "," + std::to_string(g.top)
                                   : "hidden";
          }
          break;
        case forms::Kind::Canvas:
          s[name + " points"] = std::to_string(static_cast<const forms::Canvas&>(*c).points().size());
          break;
        default:
          break;
      }
    }
  }

  Snapshot snapshot() {
    Snapshot s;
    addForm(s, p.nav());
    addForm(s, p.errors());
    addForm(s, p.satellites());
    addForm(s, p.channels());
    s["frmOptions.GPS_Rx_SW"] = p.options().GPS_Rx_SW.caption();
    for (const char* name : {ui::OuterSpace::kName.data(), prodtest::Test::kName.data()}) {
      if (const forms::Form* f = p.forms.find(name)) addForm(s, *f);
    }
    const auto table = [&](const char* name, const auto& texts) {
      for (std::size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].empty()) s[std::string(name) + "(" + std::to_string(i) + ")"] = texts[i];
      }
    };
    const auto& t = p.tables;
    table("NavText", t.NavText);
    table("ErrText", t.ErrText);
    table("SatText", t.SatText);
    table("SatLine", t.SatLine);
    table("ChanLine", t.ChanLine);
    table("TestReport", p.test.TestReport);
    const auto& test = p.test;
    s["TestFailList"] = test.TestFailList;
    s["TestFailed"] = std::to_string(test.TestFailed);
    for (const auto& [name, flag] : std::map<std::string, std::int16_t>{{"TestGotCNo", test.TestGotCNo},
                                                                        {"TestGotEpochDate", test.TestGotEpochDate},
                                                                        {"TestGotEpochYear", test.TestGotEpochYear},
                                                                        {"TestGot3DNav", test.TestGot3DNav},
                                                                        {"TestGotPosition", test.TestGotPosition},
                                                                        {"TestGotOem", test.TestGotOem},
                                                                        {"TestGotBit", test.TestGotBit},
                                                                        {"TestGotFreqStat", test.TestGotFreqStat}}) {
      s[name] = std::to_string(flag);
    }
    s["GoodDataPkts"] = std::to_string(p.stats.GoodDataPkts);
    return s;
  }

  // The standard configuration: with the Keldor option the serial bytes would
  // go to the "@@" framer until the receiver is switched to binary.
  testsupport::ProgramParts parts_{skytally::Config{.keldorOption = false}};
  Program& p = *parts_.program;
  Snapshot last_;
  std::size_t boxes_ = 0;
};

void runGolden(const std::string& name) {
  const std::string dir = std::string(SKYTALLY_TEST_DATA_DIR) + "/decode/";
  std::ifstream in(dir + name + ".binary.txt");
  ASSERT_TRUE(in) << name;
  Session session;
  std::string out;
  int n = 0;
  for (std::string line; std::getline(in, line);) {
    ++n;
    const std::string where = name + ".binary.txt:" + std::to_string(n);
    if (line.empty()) continue;
    if (line[0] == '#') {
      out += line + "\n";
    } else if (line.starts_with("set ")) {
      const auto space = line.find(' ', 4);
      EXPECT_TRUE(session.set(line.substr(4, space - 4), space == std::string::npos ? "" : line.substr(space + 1)))
          << where << ": " << line;
      out += line + "\n";
    } else if (line.starts_with("msg ")) {
      ASSERT_TRUE(session.send(line)) << where << ": " << line;
      out += line + "\n";
      for (const auto& change : session.changes()) out += "  " + change + "\n";
    } else {
      ADD_FAILURE() << where << ": not understood: " << line;
    }
  }

  const std::string expectedPath = dir + name + ".binary.expected.txt";
  if (std::getenv("SKYTALLY_REGENERATE_GOLDEN") != nullptr) {
    std::ofstream(expectedPath, std::ios::binary) << out;
    return;
  }
  std::ifstream expectedIn(expectedPath, std::ios::binary);
  ASSERT_TRUE(expectedIn) << expectedPath;
  std::stringstream expected;
  expected << expectedIn.rdbuf();
  // Line by line, so that a difference names its place.
  std::istringstream want(expected.str());
  std::istringstream got(out);
  std::string w;
  std::string g;
  for (int line = 1;; ++line) {
    const bool moreWant = static_cast<bool>(std::getline(want, w));
    const bool moreGot = static_cast<bool>(std::getline(got, g));
    if (!moreWant && !moreGot) break;
    ASSERT_EQ(moreGot ? g : "(end)", moreWant ? w : "(end)") << name << ".binary.expected.txt:" << line;
  }
}

TEST(BinaryGolden, MonitorSession) { runGolden("monitor"); }
TEST(BinaryGolden, ProductionTestSession) { runGolden("production_test"); }

}  // namespace
}  // namespace skytally::decode
