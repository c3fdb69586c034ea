#pragma once
// What the monitor windows show, as texts: every label's caption, text box's
// text and list's rows of the loaded forms named, keyed "Form.Control" (with
// "(index)" for a control of an array). Tests compare two readings, or list
// what changed between them.
#include <array>
#include <span>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms/registry.h"

namespace testsupport {

using DisplayTexts = std::map<std::string, std::string>;

// The windows whose texts the receive path writes.
inline constexpr std::array<std::string_view, 5> kMonitorForms = {"NavigationFm", "SatelliteFm", "ChannelFm",
                                                                  "ErrorFm", "frmOptions"};

// Forms that are not loaded are left out (nothing is created). Texts are
// escaped (tab, CR, LF and other control characters as \t, \r, \n, ...), list
// rows joined with " | ".
DisplayTexts displayTexts(const forms::Registry& forms, std::span<const std::string_view> formNames = kMonitorForms);

// "Form.Control: value" for each text that differs (or is new) in `after`, in name order.
std::vector<std::string> displayChanges(const DisplayTexts& before, const DisplayTexts& after);

}  // namespace testsupport
