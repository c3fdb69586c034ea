/*
 * Turns the Keldor menu's items into short text commands, which send() frames and passes to the
 * serial hook. Items with a typed value go through enter(), which asks until the text fits its
 * ValueEntry or the user gives up, and a given-up entry sends nothing. The change menus take their
 * commands from tables indexed by menu item. One item takes the receiver back to its binary
 * protocol and swaps the menus over, and two others start and stop the 1PPS log.
 */
#include "ui/keldor_menu.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "commands/builders.h"
#include "commands/pps_log.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "ui/hourglass.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace skytally::ui {

namespace {

using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;

// Positions in mnuKeldorType; the display item below is a position in mnuKeldorTypeEN instead.
constexpr int kLogItem = 17;
constexpr int kStopLogItem = 18;
constexpr int kEnDisplayItem = 2;

// A value the user types for a command field.
struct ValueEntry {
  std::string_view prompt;
  std::string_view title;
  std::string_view defaultText;
  // Both limits are allowed values, and they apply to the number as typed, before scaling.
  double min, max;
  bool wholeOnly;  // only the whole numbers of the range
  std::string_view error;
  std::string_view errorTitle;
  // Multiplied in after the range check: latitude 33 with scale 3600000 goes out as 118800000.
  double scale;  // into the field's unit
  // Must hold the largest scaled value: 255 just fills 2 digits and 65535 just fills 4.
  int width;     // hex digits
};

constexpr std::string_view kTimeRaimSetup = "Time RAIM Setup";
constexpr std::string_view kTimeRaimError = "Time RAIM Error";

constexpr ValueEntry kEaRate{"Enter Message Rate(0-255 sec):", "Message Rate Setting", "1", 0, 255, false,
                             "Rate must be between 0 and 255 seconds", "Message Rate Error", 1, 2};
constexpr ValueEntry kLatitude{"Enter Latitude(-90 to 90 deg):", "Change Current Latitude", "33", -90, 90, false,
                               "Latitude must be between -90 to 90 degrees", "Latitude Error", 3600000, 8};
constexpr ValueEntry kLongitude{"Enter Longitude(-180 to 180 deg):", "Change Current Longitude", "-117", -180, 180,
                                false, "Longitude must be between -180 to 180 degrees", "Longitude Error", 3600000, 8};
// Metres are typed and hundredths sent, so 18000 becomes 1800000.
constexpr ValueEntry kHeight{"Enter Height(-1,000 to +18,000 meters):", "Change Current Height", "0", -1000, 18000,
                             false, "Height must be between -1,000 to +18,000 meters", "Height Error", 100, 8};
constexpr ValueEntry kEnRate{"Enter Output Message Rate in Seconds(0-255):", kTimeRaimSetup, "0", 0, 255, false,
                             "Message Rate must be between 0-255 seconds", kTimeRaimError, 1, 2};
// Whole numbers only, because 0.5 lies inside the range but is neither ON nor OFF.
constexpr ValueEntry kEnRaim{"Turn RAIM Algorithm ON(1)/OFF(0):", kTimeRaimSetup, "0", 0, 1, true,
                             "RAIM Algorithm must be ON(1) or OFF(0)", kTimeRaimError, 1, 2};
constexpr ValueEntry kEnAlarm{"Enter RAIM Alarm Limit 3-65535(100's of nanoseconds):", kTimeRaimSetup, "3", 3, 65535,
                              false, "RAIM Alarm Limits must be between 3-65535", kTimeRaimError, 1, 4};
constexpr ValueEntry kEnPpsMode{"Enter 1PPS Control Mode:\r\r0= 1PPS Always OFF\r1= 1PPS Always ON\r"
                                "2= Active When Tracking\r3= Active When RAIM confirms",
                                kTimeRaimSetup, "0", 0, 3, false, "1PPS Control Mode must be either 0, 1, 2, or 3",
                                kTimeRaimError, 1, 2};

constexpr std::string_view kNeedBoard =
    "This Test requires a Kadrell Devices Inc. KV2 Counter Board.\r\r"
    "If you have this installed then 'OK' or 'CANCEL' to abort";
constexpr std::string_view kRateTwoSeconds =
    "This Test requires the 'Message Rate' to be set to 2 seconds.\r\r"
    "Click 'OK' to autoset or Cancel to abort";
constexpr std::string_view kCounterFailed = "ERROR configuring Counter KV2: Aborting 1PPS Logging !";

// The change menus' commands, by item.
constexpr std::string_view kHoldModes[] = {"At00", "At01", "At02"};
// Like the table above, the order must match the menu's item indexes, because sendChange picks the
// command by the clicked index.
constexpr std::string_view kTimeModes[] = {"Aw00", "Aw01"};

// A command text ("Cf", "Ea02") framed and written to the serial port.
void send(Program& p, std::string_view command) {
  // Without a hook the command is dropped silently; callers get no result and carry on with their
  // menu changes.
  if (p.hooks.SendKeldorMsg) p.hooks.SendKeldorMsg(commands::FrameKeldorMsg(command));
}

// Asks until the value is in range: the field's hex digits, or nothing when
// the user leaves the box empty, cancels it or cancels the range box.
std::optional<std::string> enter(Program& p, const ValueEntry& e) {
  // Each round starts again from the default text, not from what was typed last.
  for (;;) {
    const auto text = p.prompts.inputBox(e.prompt, e.title, e.defaultText);
    if (!text || text->empty()) return std::nullopt;
    // A text that is not one number as a whole ("abc", "12abc") is refused
    // like a value out of range, instead of going out as its leading number.
    const std::optional<double> v = numtext::wholeNumber(*text);
    const bool inRange = v && *v >= e.min && *v <= e.max && (!e.wholeOnly || *v == std::floor(*v));
    if (inRange) return numtext::commandField(*v * e.scale, e.width);
    // OK on the error box asks again; any other answer gives the entry up.
    if (p.prompts.messageBox(e.error, MsgButtons::OkCancel, MsgIcon::None, e.errorTitle) != MsgAnswer::Ok) {
      return std::nullopt;
    }
  }
}

// The command with a value field: nothing is sent when no value was given.
void sendEntered(Program& p, std::string_view letters, const ValueEntry& e, std::string_view tail = {}) {
  // The tail is fixed text after the field, for commands longer than the one value.
  if (const auto field = enter(p, e)) send(p, std::string(letters) + *field + std::string(tail));
}

// Both questions come before anything is sent, so cancelling either leaves the receiver and the
// menu as they were.
void logPps(Program& p) {
  if (p.prompts.messageBox(kNeedBoard, MsgButtons::OkCancel, MsgIcon::None, "Need KV2 Board") != MsgAnswer::Ok) return;
  if (p.prompts.messageBox(kRateTwoSeconds, MsgButtons::OkCancel, MsgIcon::None, "Log 1PPS Data") != MsgAnswer::Ok) {
    return;
  }
  // The receiver's position message every two seconds.
  send(p, "Ea02");
  // Any result but 0 means the counter could not be set up. The two-second rate has already been
  // sent by then and is not taken back here.
  if (commands::InitCounter(p) != 0) {
    p.prompts.messageBox(kCounterFailed);
    return;
  }
  // The items change only when logging really started.
  if (commands::Log1PpsFile(p)) ShowPpsLogging(p, true);
}

// A change menu's entry: checked alone, and its command sent.
template <std::size_t N>
void sendChange(Program& p, forms::ControlArray<forms::MenuItem>& items, const std::string_view (&commands)[N],
                int chosen) {
  // The bound is the length of the command table, so an item without a command neither moves the
  // check mark nor sends anything.
  if (chosen < 0 || chosen >= static_cast<int>(N)) return;
  // The mark follows the click, without waiting for an answer from the receiver.
  for (const auto& [i, item] : items) item->setChecked(i == chosen);
  send(p, commands[chosen]);
}

}  // namespace

// Exactly one of the start and stop items is enabled at a time, so a running log cannot be started
// again from the menu.
void ShowPpsLogging(Program& p, bool logging) {
  NavigationFm& nav = p.nav();
  nav.mnuKeldorType[kLogItem].setEnabled(!logging);
  nav.mnuKeldorType[kStopLogItem].setEnabled(logging);
}

// Undoes the menu side of the switch to the Keldor protocol: the Messages menu comes back and the
// Keldor menu is disabled. The channel list is emptied because its lines belong under the other
// heading.
void ShowNativeProtocolMenus(Program& p) {
  NavigationFm& nav = p.nav();
  nav.mnuMessage.setEnabled(true);
  for (int i = 12; i <= 14; ++i) {
    // at() may find no such item, and then the item is skipped.
    if (auto* item = nav.mnuMessageType.at(i)) item->setEnabled(true);
  }
  nav.mnuKeldor.setEnabled(false);
  ShowNativeEntries(p);
  ChannelFm& channels = p.channels();
  channels.Channel_List.clear();
  channels.Channel_List_Lbl.setCaption(std::string(ChannelFm::kStandardChannelHeading));
}

void mnuKeldorType_Click(Program& p, int index) {
  // Covers the whole click, prompts included, and ends at every way out. The submenu handlers
  // below show no hourglass.
  Hourglass hourglass(p);
  switch (index) {
    case 0: send(p, "Cf"); break;
    case 1: send(p, "Cj"); break;
    case 11: send(p, "Fa"); break;
    case 5: sendEntered(p, "Ea", kEaRate); break;
    case 16:
      // The command goes out before the menus change. The flag set next is the one that the switch
      // to the Keldor protocol clears.
      send(p, "Wb01");
      p.rx.KeldorSwitchedToBinary = 1;
      ShowNativeProtocolMenus(p);
      break;
    case kLogItem: logPps(p); break;
    case kStopLogItem: commands::StopPpsLog(p); break;
    default: break;
  }
}

void mnuKeldorTypeAT_Click(Program& p, int index) {
  if (index == 0) send(p, "AtFF");
}

// The item array and the command table are passed together; the array must be this submenu's own,
// since sendChange unchecks every other item in it.
void mnuKeldorTypeATChg_Click(Program& p, int index) { sendChange(p, p.nav().mnuKeldorTypeATChg, kHoldModes, index); }

void mnuKeldorTypeEN_Click(Program& p, int index) {
  switch (index) {
    case 0:
      p.rx.KeldorEnShow = 1;
      // Thirty digits, the same length as the setup command in the next case.
      send(p, "En" + std::string(30, 'F'));
      p.nav().mnuKeldorTypeEN[kEnDisplayItem].setEnabled(false);
      break;
    case 1: {
      std::string command = "En";
      // The order is the field order of the command: 2 + 2 + 4 + 2 digits make 10, and the 20
      // zeros added below bring it to 30.
      for (const ValueEntry* e : {&kEnRate, &kEnRaim, &kEnAlarm, &kEnPpsMode}) {
        const auto field = enter(p, *e);
        // Giving up on any of the four values drops the whole command, so a partial setup is never
        // sent and the flag and menu item stay as they were.
        if (!field) return;
        command += *field;
      }
      send(p, command + std::string(20, '0'));
      p.rx.KeldorEnShow = 1;
      p.nav().mnuKeldorTypeEN[kEnDisplayItem].setEnabled(true);
      break;
    }
    // Only sets the flag; no command goes out.
    case 2: p.rx.KeldorEnShow = 1; break;
    default: break;
  }
}

void mnuKeldorTypeAD_Click(Program& p, int index) {
  // Eight nines fill the same eight digits that an entered latitude takes.
  if (index == 0) send(p, "Ad99999999");
  if (index == 1) sendEntered(p, "Ad", kLatitude);
}

void mnuKeldorTypeAE_Click(Program& p, int index) {
  if (index == 0) send(p, "Ae99999999");
  if (index == 1) sendEntered(p, "Ae", kLongitude);
}

void mnuKeldorTypeAF_Click(Program& p, int index) {
  if (index == 0) send(p, "Af9999999999");
  // The eight digits of the height plus "00" make ten, as many as the nines sent by item 0.
  if (index == 1) sendEntered(p, "Af", kHeight, "00");
}

void mnuKeldorTypeAW_Click(Program& p, int index) {
  if (index == 0) send(p, "AwFF");
}

void mnuKeldorTypeAWChg_Click(Program& p, int index) { sendChange(p, p.nav().mnuKeldorTypeAWChg, kTimeModes, index); }

// The handlers capture only the program, by reference, and it must outlive the window's events.
// Those that change the menu fetch the window again through p.nav().
void WireKeldorMenu(Program& p, NavigationFm& nav) {
  nav.mnuKeldorType.onClick = [&p](int i) { mnuKeldorType_Click(p, i); };
  nav.mnuKeldorTypeAT.onClick = [&p](int i) { mnuKeldorTypeAT_Click(p, i); };
  nav.mnuKeldorTypeATChg.onClick = [&p](int i) { mnuKeldorTypeATChg_Click(p, i); };
  nav.mnuKeldorTypeEN.onClick = [&p](int i) { mnuKeldorTypeEN_Click(p, i); };
  nav.mnuKeldorTypeAD.onClick = [&p](int i) { mnuKeldorTypeAD_Click(p, i); };
  nav.mnuKeldorTypeAE.onClick = [&p](int i) { mnuKeldorTypeAE_Click(p, i); };
  nav.mnuKeldorTypeAF.onClick = [&p](int i) { mnuKeldorTypeAF_Click(p, i); };
  nav.mnuKeldorTypeAW.onClick = [&p](int i) { mnuKeldorTypeAW_Click(p, i); };
  nav.mnuKeldorTypeAWChg.onClick = [&p](int i) { mnuKeldorTypeAWChg_Click(p, i); };
}

}  // namespace skytally::ui
