#pragma once
// The settings a program has in force, as the user sees them (the buttons,
// the port, the polling, the menu checks and the entries), and what a
// program started afresh on a settings file shows of them.
#include <filesystem>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace settingsshown {

struct Shown {
  int dataType = -1, bus = -1, baud = -1;
  std::string port;
  std::uint32_t pollMs = 0;
  std::map<int, bool> setRcvr, comSpeed;
  // UTC offset, minute, hour, day, month, year; latitude, longitude,
  // altitude, speed, direction; mask angle; EHPE, EVPE.
  std::vector<std::string> entries;

  bool operator==(const Shown&) const = default;
};

inline void PrintTo(const Shown& s, std::ostream* os) {
  *os << "data type " << s.dataType << ", bus " << s.bus << ", baud " << s.baud << ", port " << s.port << ", poll "
      << s.pollMs << " ms, Set Rcvr checks";
  for (const auto& [i, c] : s.setRcvr) *os << " " << i << (c ? "+" : "-");
  *os << ", Com speed checks";
  for (const auto& [i, c] : s.comSpeed) *os << " " << i << (c ? "+" : "-");
  *os << ", entries";
  for (const auto& e : s.entries) *os << " \"" << e << "\"";
}

inline std::string text(const Shown& s) {
  std::ostringstream out;
  PrintTo(s, &out);
  return out.str();
}

inline int selected(const forms::ControlArray<forms::OptionButton>& buttons) {
  for (const auto& [index, button] : buttons) {
    if (button->value()) return index;
  }
  return -1;
}

inline Shown shown(skytally::Program& p) {
  Shown s;
  s.dataType = selected(p.options().GPSDataType);
  s.bus = selected(p.options().IO_Mode);
  s.baud = selected(p.options().BaudRate);
  s.port = p.gps().Comm1.settings();
  s.pollMs = p.nav().Timer1.interval();
  for (const auto& [i, item] : p.nav().MnuSetRcvr) s.setRcvr[i] = item->checked();
  for (const auto& [i, item] : p.nav().MnuComSpeed) s.comSpeed[i] = item->checked();
  auto& n = p.nav();
  s.entries = {n.NavUTCOffset.caption(),       n.NavUTCMin.caption(),          n.NavUTCHr.caption(),
               n.NavUTCDay.caption(),          n.NavUTCMonth.caption(),        n.NavUTCYear.caption(),
               n.NavInitPosLAT.text(),         n.NavInitPosLON.text(),         n.NavInitPosALT.text(),
               n.NavInitVelSpd.text(),         n.NavInitVelDir.text(),         p.satellites().SatMaskAngEntry.text(),
               p.errors().ErrEHPE_Entry.text(), p.errors().ErrEVPE_Entry.text()};
  return s;
}

// What a program started afresh on a copy of the settings file shows.
inline Shown startedOn(const std::filesystem::path& settingsIni, skytally::Config config = {}) {
  testsupport::ProgramParts fresh(config);
  if (std::filesystem::exists(settingsIni)) {
    std::filesystem::copy_file(settingsIni, fresh.program->paths.settingsIni(),
                               std::filesystem::copy_options::overwrite_existing);
  }
  fresh.prompts.answerUnscripted([](const testsupport::ScriptedPrompts::Box&) { return platform::MsgAnswer::Ok; });
  skytally::ui::StartProgram(*fresh.program);
  return shown(*fresh.program);
}

}  // namespace settingsshown
