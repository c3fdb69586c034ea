#include "ui/data_entry.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "commands/builders.h"
#include "commands/nmea_commands.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "ui/hourglass.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

namespace {

using platform::MsgButtons;
using platform::MsgIcon;

// --- the UTC labels ---

// The number of a label as it goes into the message: its leading number,
// rounded to a whole one; nullopt when the caption holds no number at all.
std::optional<std::int64_t> labelNumber(std::string_view caption) {
  const auto first = caption.find_first_not_of(" \t");
  if (first == std::string_view::npos) return std::nullopt;
  std::string_view rest = caption.substr(first);
  if (rest.front() == '+' || rest.front() == '-') rest.remove_prefix(1);
  if (!rest.empty() && rest.front() == '.') rest.remove_prefix(1);
  if (rest.empty() || rest.front() < '0' || rest.front() > '9') return std::nullopt;
  return numtext::roundHalfEven(numtext::leadingNumber(caption));
}

bool leapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

std::int64_t daysInMonth(std::int64_t month, std::int64_t year) {
  constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && leapYear(year)) return 29;
  return kDays[month - 1];
}

// The date and time the labels show, or the text of the box that refuses
// them: a label without a number, or a date or time that does not exist.
struct UtcEntry {
  std::optional<commands::InitTime> time;
  std::string refusal;
};

UtcEntry readUtcLabels(NavigationFm& nav) {
  const auto day = labelNumber(nav.NavUTCDay.caption());
  const auto month = labelNumber(nav.NavUTCMonth.caption());
  const auto year = labelNumber(nav.NavUTCYear.caption());
  const auto hour = labelNumber(nav.NavUTCHr.caption());
  const auto minute = labelNumber(nav.NavUTCMin.caption());
  if (!day || !month || !year || !hour || !minute) {
    return {std::nullopt, "Year, Month, Day, Hr and Min must all be set!"};
  }
  if (*month < 1 || *month > 12) return {std::nullopt, "Month must be between 1 and 12!"};
  const std::int64_t lastDay = daysInMonth(*month, *year);
  if (*day < 1 || *day > lastDay) {
    return {std::nullopt, "Day must be between 1 and " + std::to_string(lastDay) + "!"};
  }
  if (*hour < 0 || *hour > 23) return {std::nullopt, "Hour must be between 0 and 23!"};
  if (*minute < 0 || *minute > 59) return {std::nullopt, "Minutes must be between 0 and 59!"};
  return {commands::InitTime{*day, *month, *year, *hour, *minute}, {}};
}

}  // namespace

void NavInitPosCmd_Click(Program& p) {
  if (!commands::PassesRunCheck(p, commands::RunCheck::Always)) return;
  // Both angles must be degrees, minutes and seconds before any range counts.
  if (!commands::ReadEntryAngles(p)) return;
  Hourglass hourglass(p);
  if (!p.binaryData()) {
    // The sentence sender makes its own tests and keeps the entries.
    commands::SendInitPosition(p);
    return;
  }
  const auto pos =
      commands::ReadInitPosition(p, "Direction must be between 0 & 360 degrees!", commands::SpeedUnits::MetresPerSecond);
  if (!pos) return;
  commands::SendMsg1200(p, commands::InitPositionData(*pos));
  commands::SaveInitPositionEntries(p);
}

void NavUTCCmd_Click(Program& p) {
  if (!commands::PassesRunCheck(p, commands::RunCheck::Always)) return;
  // Nothing goes out for a date or time that does not exist: the receiver
  // would take hour 24 or 31 September as they stand.
  const UtcEntry entry = readUtcLabels(p.nav());
  if (!entry.time) {
    p.prompts.messageBox(entry.refusal, MsgButtons::Ok, MsgIcon::None, commands::kEntryErrorTitle);
    return;
  }
  Hourglass hourglass(p);
  if (!p.binaryData()) {
    commands::SendInitTime(p);
    return;
  }
  commands::SendMsg1200(p, commands::InitTimeData(*entry.time));
  commands::SaveInitTimeLabels(p);
}

void WireUtcUpDowns(NavigationFm& nav) {
  const auto wire = [](forms::UpDown& updown, forms::Label& label) {
    const auto show = [&updown, &label] { label.setCaption(numtext::signColumn(updown.value())); };
    updown.onUpClick = show;
    updown.onDownClick = show;
  };
  wire(nav.NavUTCYearUpDown, nav.NavUTCYear);
  wire(nav.NavUTCMonthUpDown, nav.NavUTCMonth);
  wire(nav.NavUTCDayUpDown, nav.NavUTCDay);
  wire(nav.NavUTCHrUpDown, nav.NavUTCHr);
  wire(nav.NavUTCMinUpDown, nav.NavUTCMin);
  wire(nav.NavUTCOffsetUpDown, nav.NavUTCOffset);
}

}  // namespace skytally::ui
