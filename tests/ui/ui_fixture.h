#pragma once
// The program on test doubles, with helpers to give it a settings file, start
// it the way the program starts, and read back what went out on the port.
#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "commands/settings_ini.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "ui/startup.h"

namespace uitest {

// The checked items among the indexes given.
inline std::vector<int> checkedOf(const forms::ControlArray<forms::MenuItem>& arr,
                                  std::initializer_list<int> indexes) {
  std::vector<int> v;
  for (int i : indexes) {
    if (arr[i].checked()) v.push_back(i);
  }
  return v;
}

// The selected button of an option array, -1 for none.
inline int selectedOf(const forms::ControlArray<forms::OptionButton>& arr) {
  for (const auto& [i, b] : arr) {
    if (b->value()) return i;
  }
  return -1;
}

class UiTest : public testsupport::ProgramTest {
 protected:
  using ProgramTest::ProgramTest;

  // Replaces the settings file (lines joined with CR LF).
  void writeIni(const std::string& text) {
    std::ofstream f(p.paths.settingsIni(), std::ios::binary | std::ios::trunc);
    f << text;
  }
  std::string ini(std::string_view section, std::string_view key) {
    return skytally::commands::ReadIniValue(p, section, key);
  }
  void start() { skytally::ui::StartProgram(p); }

  // The bytes written to the port as 16-bit words, low byte first.
  std::vector<std::uint16_t> wordsSent() {
    const auto bytes = port().written();
    std::vector<std::uint16_t> words;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
      words.push_back(static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return words;
  }
};

}  // namespace uitest
