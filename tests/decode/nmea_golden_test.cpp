// Golden displays: NMEA sentences go through the decoder (and, after GSV and
// channel-status sentences, the list updates, as on the one-sentence paths);
// the lines under each sentence name a display and the text it must show.
//
// File format (tests/data/decode/*.nmea.txt):
//   # comment
//   set LatLonFormat 3 | set TestRunning 1 | set TestStep 6 | set Site KLT
//   set Today 2000-06-30 | set Caption Test.TstNavMode 3-D
//   $GPGGA,...*47                      a sentence, decoded as its kind
//     <target> = '<text>'              \t stands for a tab, \\ for "\"
// Targets: Form.Control (caption; a list's rows joined by " | "),
// Form.Control.BackColor, NavText(n), SatLine(n), ChanLine(n), ChanText(n),
// TestFailList, TestFailed, TestReport(n), TestGotGsa3D, TestGotRmc,
// TestGotBit, TestGotRid.
// SKYTALLY_REGENERATE_GOLDEN=1 rewrites the expected texts from what the
// decoder shows now (review the diff before committing it).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "decode/lists.h"
#include "decode/nmea_decoder.h"
#include "platform/numtext.h"
#include "prodtest/forms.h"
#include "tests/decode/decode_support.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace skytally::decode {
namespace {

std::string escape(std::string_view s) {
  std::string out;
  for (const char c : s) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

std::string unescape(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      out += s[i + 1] == 't' ? '\t' : s[i + 1];
      ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

// "Name(12)" -> 12; -1 when the target has no index.
int indexOf(std::string_view target, std::string_view name) {
  if (target.substr(0, name.size()) != name || target.size() < name.size() + 3 || target[name.size()] != '(') {
    return -1;
  }
  return static_cast<int>(numtext::leadingNumber(target.substr(name.size() + 1)));
}

class GoldenRun {
 public:
  // The main window is up (its load restores the settings) before the
  // receiver talks.
  GoldenRun() { p.nav(); }


  // Applies a "set" line; false when it is not understood.
  bool set(const std::string& what, const std::string& value) {
    if (what == "LatLonFormat") {
      p.ui.LatLonFormat = static_cast<std::int16_t>(numtext::leadingNumber(value));
    } else if (what == "TestRunning") {
      p.test.TestRunning = static_cast<std::int16_t>(numtext::leadingNumber(value));
    } else if (what == "TestStep") {
      p.test.TestStep = static_cast<std::int16_t>(numtext::leadingNumber(value));
    } else if (what == "Site") {
      p.testOptions().OpTestLocation[value == "Dunmore" ? 0 : 1].setValue(true);
    } else if (what == "Today") {
      int y = 0;
      unsigned m = 0;
      unsigned d = 0;
      char dash = 0;
      std::istringstream in(value);
      in >> y >> dash >> m >> dash >> d;
      parts_.loop.setWallClock(testsupport::LocalNoon(std::chrono::year(y) / m / d));
    } else if (what == "Caption") {
      const auto space = value.find(' ');
      forms::Control* c = control(value.substr(0, space));
      if (c == nullptr) return false;
      c->setCaption(space == std::string::npos ? "" : value.substr(space + 1));
    } else {
      return false;
    }
    return true;
  }

  void decode(std::string_view sentence) {
    const std::string kind = testsupport::NmeaKind(sentence);
    NmeaFields fields = testsupport::SplitNmea(sentence, testsupport::NmeaFieldCount(kind));
    DecodeNMEAMsg(p, kind, fields);
    if (kind.starts_with("GSV") || kind == "ZCH") {
      decode::UpdateSatelliteList(p);
      decode::UpdateChannelList(p);
    }
  }

  forms::Control* control(std::string_view name) {
    const auto dot = name.find('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string_view form = name.substr(0, dot);
    const std::string_view ctl = name.substr(dot + 1);
    if (form == "NavigationFm") return p.nav().find(ctl);
    if (form == "Test") return p.testForm().find(ctl);
    if (form == "ChannelFm") return p.channels().find(ctl);
    if (form == "SatelliteFm") return p.satellites().find(ctl);
    return nullptr;
  }

  // The text a target shows now; nullopt for a target this test does not know.
  std::optional<std::string> actual(const std::string& target) {
    const auto& t = p.tables;
    const auto slot = [&](const auto& table, const char* name) -> std::optional<std::string> {
      const int i = indexOf(target, name);
      if (i < 0 || static_cast<std::size_t>(i) >= table.size()) return std::nullopt;
      return table[static_cast<std::size_t>(i)];
    };
    if (target.starts_with("NavText(")) return slot(t.NavText, "NavText");
    if (target.starts_with("SatLine(")) return slot(t.SatLine, "SatLine");
    if (target.starts_with("ChanLine(")) return slot(t.ChanLine, "ChanLine");
    if (target.starts_with("ChanText(")) return slot(t.ChanText, "ChanText");
    if (target.starts_with("TestReport(")) return slot(p.test.TestReport, "TestReport");
    const std::map<std::string, std::int16_t> flags = {
        {"TestFailed", p.test.TestFailed}, {"TestGotGsa3D", p.test.TestGotGsa3D}, {"TestGotRmc", p.test.TestGotRmc},
        {"TestGotBit", p.test.TestGotBit}, {"TestGotRid", p.test.TestGotRid}};
    if (auto it = flags.find(target); it != flags.end()) return std::to_string(it->second);
    if (target == "TestFailList") return p.test.TestFailList;

    std::string name = target;
    const bool backColor = name.ends_with(".BackColor");
    if (backColor) name.resize(name.size() - std::string_view(".BackColor").size());
    forms::Control* c = control(name);
    if (c == nullptr) return std::nullopt;
    if (backColor) return std::to_string(c->backColor());
    if (c->kind() == forms::Kind::ListBox) {
      std::string rows;
      for (const auto& row : static_cast<forms::ListBox*>(c)->items()) rows += (rows.empty() ? "" : " | ") + row;
      return rows;
    }
    return c->caption();
  }

 private:
  testsupport::ProgramParts parts_;
  Program& p = *parts_.program;
};

void runGolden(const std::string& fileName) {
  const std::string path = std::string(SKYTALLY_TEST_DATA_DIR) + "/decode/" + fileName;
  std::ifstream in(path);
  ASSERT_TRUE(in) << path;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  const bool regenerate = std::getenv("SKYTALLY_REGENERATE_GOLDEN") != nullptr;

  GoldenRun run;
  std::string lastSentence = "(none)";
  for (std::size_t n = 0; n < lines.size(); ++n) {
    std::string& line = lines[n];
    const std::string where = fileName + ":" + std::to_string(n + 1);
    if (line.empty() || line[0] == '#') continue;
    if (line.starts_with("set ")) {
      const auto space = line.find(' ', 4);
      const std::string what = line.substr(4, space == std::string::npos ? std::string::npos : space - 4);
      const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
      EXPECT_TRUE(run.set(what, value)) << where << ": " << line;
    } else if (line[0] == '$') {
      lastSentence = line;
      run.decode(line);
    } else {
      const auto eq = line.find(" = '");
      ASSERT_TRUE(eq != std::string::npos && line.back() == '\'') << where << ": " << line;
      const auto indent = line.find_first_not_of(' ');
      const std::string target = line.substr(indent, eq - indent);
      const std::string expected = unescape(line.substr(eq + 4, line.size() - eq - 5));
      const auto got = run.actual(target);
      ASSERT_TRUE(got.has_value()) << where << ": unknown target " << target;
      if (regenerate) {
        line = line.substr(0, eq + 4) + escape(*got) + "'";
      } else {
        EXPECT_EQ(*got, expected) << where << ": " << target << " after " << lastSentence;
      }
    }
  }
  if (regenerate) {
    std::ofstream out(path, std::ios::trunc);
    for (const auto& line : lines) out << line << '\n';
  }
}

TEST(NmeaGolden, MonitorDisplays) { runGolden("monitor.nmea.txt"); }
TEST(NmeaGolden, ProductionTest) { runGolden("production_test.nmea.txt"); }

}  // namespace
}  // namespace skytally::decode
