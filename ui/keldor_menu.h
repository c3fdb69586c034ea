#pragma once
// The main window's Keldor menu (the Keldor build only): the timing
// receiver's "@@" commands, framed and written to the serial port whether or
// not the program runs; the entries that ask for a value; the switch to the
// native protocol; and the start and stop of 1PPS logging.
namespace skytally {
struct Program;
}

namespace skytally::ui {

class NavigationFm;

// Gives the menu's item arrays their handlers.
void WireKeldorMenu(Program& p, NavigationFm& nav);

// 0 Cf, 1 Cj, 11 Fa; 5 the message rate; 16 the switch to the native
// protocol; 17 Log 1PPS to File; 18 Stop Logging. The main window shows the
// hourglass meanwhile.
void mnuKeldorType_Click(Program& p, int index);
// At: 0 poll. Its change menu: 0 disable, 1 enable, 2 site survey.
void mnuKeldorTypeAT_Click(Program& p, int index);
void mnuKeldorTypeATChg_Click(Program& p, int index);
// En: 0 poll, 1 change (four values asked for), 2 show the next report.
void mnuKeldorTypeEN_Click(Program& p, int index);
// Ad, Ae, Af: 0 poll, 1 change (the value asked for).
void mnuKeldorTypeAD_Click(Program& p, int index);
void mnuKeldorTypeAE_Click(Program& p, int index);
void mnuKeldorTypeAF_Click(Program& p, int index);
// Aw: 0 poll. Its change menu: 0 GPS, 1 UTC.
void mnuKeldorTypeAW_Click(Program& p, int index);
void mnuKeldorTypeAWChg_Click(Program& p, int index);

// The 1PPS items: "Stop Logging" offered while logging, "Log 1PPS to File"
// otherwise.
void ShowPpsLogging(Program& p, bool logging);

// The menus once the receiver was told to speak the native protocol: the
// Messages menu and its Keldor items back, the Keldor menu off, the channel
// window's native column heads over an emptied list (the "@@" lines have
// other columns).
void ShowNativeProtocolMenus(Program& p);

}  // namespace skytally::ui
