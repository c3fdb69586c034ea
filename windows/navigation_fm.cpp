/*
 * Fills in the main window once the header's member initializers have created its controls: the
 * constructor adds menu items, sets captions and starting states, then arranges the layout. The
 * view, message, receiver and timing menus start disabled and the poll timer starts off, so the
 * window opens idle until they are enabled. ShowNavIdle writes the placeholder captions and can be
 * called again later, since it touches nothing but the navigation labels.
 */
#include "windows/navigation_fm.h"

#include <string>

#include "windows/design.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::grid;
using forms::layout::group;
using forms::layout::item;
using forms::layout::row;
using forms::layout::stretch;

NavigationFm::NavigationFm(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Skytally - Navigation");
  designMenus();
  designControls();
  designLayout();
}

// Numbers a run of captions upward from `first`: 4 with three captions makes items 4, 5 and 6. An
// empty list adds nothing. Inserting a caption in the middle shifts the index of those after it,
// so fixed indexes used elsewhere must move with it.
void NavigationFm::addMenuItems(forms::ControlArray<forms::MenuItem>& arr, forms::MenuItem& parent, int first,
                                std::initializer_list<const char*> captions) {
  int index = first;
  for (const char* caption : captions) menuItem(arr, parent, index++, caption);
}

// A parent item has to exist before its submenu is filled. That is why mnuKeldorType comes before
// mnuKeldorTypeAT, and mnuKeldorTypeAT before mnuKeldorTypeATChg.
void NavigationFm::designMenus() {
  addMenuItems(MnuFileTypeRun, MnuFile, 0, {"&Run"});
  // The separator is a menu of its own and not an array item, so it takes no index and mnuFileType
  // still starts at 0.
  menu(&MnuFile, "MnuFileSep", "-");
  addMenuItems(mnuFileType, MnuFile, 0, {"E&xit", "&Go to TEST"});
  mnuFileType[1].setEnabled(false);

  addMenuItems(MnuComPort, MnuCom, 0, {"COM&1", "COM&2", "COM&3", "COM&4"});
  // Numbering goes on from the ports, so ports hold 0 to 3 and speeds 4 to 6 and no index stands
  // for both.
  addMenuItems(MnuComSpeed, MnuCom, 4, {"&4800", "&9600", "192&00"});

  addMenuItems(MnuOptionsType, MnuOptions, 0, {"&Skytally", "&Datalog to a File", "&Replay a Datalog"});

  MnuWindow.setEnabled(false);
  addMenuItems(MnuWindowType, MnuWindow, 0,
               {"&Satellite List", "&Channel Status", "&Error Terms", "&Main", "&Tracking View of Satellites"});
  MnuWindowType[3].setEnabled(false);

  mnuMessage.setEnabled(false);
  // The access key runs one ahead of the index, in hexadecimal: item 0 shows 1, item 9 shows A and
  // item 14 shows F.
  addMenuItems(mnuMessageType, mnuMessage, 0,
               {"&1 - Enable 1102 Msg", "&2 - Enable 1003 Msg", "&3 - Enable 1012 Msg", "&4 - Enable 1136 Msg",
                "&5 - Send BIT (1300)", "&6 - Send RESTART (1303)", "&7 - Send Factory Test (1304)",
                "&8 - Get 1000 Msg", "&9 - Get 1011 Msg", "&A - Get 1002 Msg", "&B - Get 1102 Msg",
                "&C - Get 1136 Msg", "&D - Enable Keldor @@ Protocol", "&E - Get 1138 Msg",
                "&F - Set SN and MFG Date"});
  // Item 12 is the entry with key D. It is disabled separately, so enabling the whole menu does
  // not enable it.
  mnuMessageType[12].setEnabled(false);

  MnuSet.setEnabled(false);
  addMenuItems(MnuSetRcvr, MnuSet, 0, {"...to &NMEA", "...to &Binary", "...to &4800", "...to &9600", "...to &19200"});

  mnuKeldor.setEnabled(false);
  addMenuItems(mnuKeldorType, mnuKeldor, 0,
               {"Cf - Set Receiver to &Defaults", "Cj - Poll Receiver &ID", "At - &Position Hold Mode",
                "En - Time &RAIM Status/Setup", "Bo - Poll UTC &Offset Status", "Ea - Set &Message Rate",
                "Ad - Current &Latitude", "Ae - Current Lo&ngitude", "Af - Current H&eight",
                "Ag - Current Mask &Angle", "Aw - &Time Mode", "Fa - Initiate &Self Test",
                "Az - &1PPS Cable Delay", "As - Position-&Hold position", "Bb - Request &Visible SAT Msg",
                "Bj - Poll Leap Se&cond Status", "Wb - Switch to TS&RN Protocol", "Log 1PPS to &File",
                "Stop Lo&gging"});
  // By index these are Bo, Ag, Az, As, Bb, Bj and the stop-logging entry. An entry inserted above
  // them means renumbering this list and the submenu parents below.
  for (int i : {4, 9, 12, 13, 14, 15, 18}) mnuKeldorType[i].setEnabled(false);
  addMenuItems(mnuKeldorTypeAT, mnuKeldorType[2], 0, {"&Poll", "&Change"});
  // A third level: these choices hang under the "Change" item of the At submenu, which is item 1
  // of mnuKeldorTypeAT.
  addMenuItems(mnuKeldorTypeATChg, mnuKeldorTypeAT[1], 0, {"&Disable", "&Enable", "&Start Automatic Site Survey"});
  addMenuItems(mnuKeldorTypeEN, mnuKeldorType[3], 0, {"&Poll", "&Change", "&Display Current Settings"});
  addMenuItems(mnuKeldorTypeAD, mnuKeldorType[6], 0, {"&Poll", "&Change"});
  addMenuItems(mnuKeldorTypeAE, mnuKeldorType[7], 0, {"&Poll", "&Change"});
  addMenuItems(mnuKeldorTypeAF, mnuKeldorType[8], 0, {"&Poll", "&Change"});
  addMenuItems(mnuKeldorTypeAG, mnuKeldorType[9], 0, {"&Poll", "&Change"});
  mnuKeldorTypeAG[1].setEnabled(false);
  addMenuItems(mnuKeldorTypeAW, mnuKeldorType[10], 0, {"&Poll", "&Change"});
  addMenuItems(mnuKeldorTypeAWChg, mnuKeldorTypeAW[1], 0, {"&GPS", "&UTC"});
  addMenuItems(mnuKeldorTypeAZ, mnuKeldorType[12], 0, {"&Poll", "&Change"});
  addMenuItems(mnuKeldorTypeAS, mnuKeldorType[13], 0, {"&Poll", "&Change"});

  addMenuItems(MnuHelpType, MnuHelp, 0, {"&How to Run...", "&About..."});
}

void NavigationFm::designControls() {
  ShowNavIdle(*this);

  fraDataEntry.setCaption("Data Entry");
  lblInitPos.setCaption("Initial Postion:");
  lblLat.setCaption("LAT");
  // The position and velocity boxes start with hints about range and sign. Code that reads them
  // must expect this text as well as a number.
  NavInitPosLAT.setText("+N/-S 90 degrees");
  lblLon.setCaption("LON");
  NavInitPosLON.setText("+E/-W 180 degrees");
  lblAlt.setCaption("ALT");
  NavInitPosALT.setText("+/- 40000 meters");
  lblInitVel.setCaption("Initial Velocity: ");
  lblSpd.setCaption("SPD");
  NavInitVelSpd.setText("0-1000 m/sec");
  lblHdg.setCaption("HDG");
  NavInitVelDir.setText("0-360 degrees (CW from N)");
  NavInitPosCmd.setCaption("Set Pos+Vel");

  lblInitUTC.setCaption("Initial UTC Time:");
  // One row for each UTC field, so a single loop can treat them alike. The references point at the
  // form's own controls, so the loop changes the real labels and not copies.
  struct UtcField {
    forms::Label& heading;
    const char* headingText;
    forms::Label& value;
    const char* valueText;
    forms::UpDown& updown;
    int min;
    int max;
  };
  for (const UtcField& f : {
           UtcField{lblUTCOffset, "Offset", NavUTCOffset, "7", NavUTCOffsetUpDown, -12, 12},
           UtcField{lblUTCYear, "Year", NavUTCYear, "2000", NavUTCYearUpDown, 1980, 2079},
           UtcField{lblUTCMonth, "Month", NavUTCMonth, "9", NavUTCMonthUpDown, 1, 12},
           UtcField{lblUTCDay, "Day", NavUTCDay, "18", NavUTCDayUpDown, 1, 31},
           UtcField{lblUTCHr, "Hr", NavUTCHr, "12", NavUTCHrUpDown, 0, 24},
           UtcField{lblUTCMin, "Min", NavUTCMin, "30", NavUTCMinUpDown, 0, 59},
       }) {
    f.heading.setCaption(f.headingText);
    f.heading.setAlignment(forms::Label::Align::Center);
    f.value.setCaption(f.valueText);
    f.value.setAlignment(forms::Label::Align::Center);
    // An explicit window colour makes the value look like an entry field. It also keeps the label
    // out of useWindowBackground, which changes only labels still at the default colour.
    f.value.setBackColor(forms::color::kWindowBackground);
    f.value.setForeColor(forms::color::kWindowText);
    f.updown.setRange(f.min, f.max);
    // Starts each UpDown inside its range. The offset runs from -12 to 12 and starts at 0; the
    // others start at their minimum, such as 1980 for the year and 1 for the month.
    f.updown.setValue(f.min < 0 ? 0 : f.min);
  }
  NavUTCCmd.setCaption("Set UTC");

  dataRx.setBackColor(forms::color::kRed);
  dataRx.setLocked(true);
  dataRx.setGeometry({0, 0, 375, 285});  // a lamp, not a text field
  dataRx.setToolTip("Receive lamp: click to run or stop");
  NavRxData.setLocked(true);
  // It names the file being recorded or chosen for replay; files are chosen
  // in the dialogs, so that what plays or records is what it names.
  LogFileName.setLocked(true);
  LogFileName.setToolTip("Double-click to record live data to a file");
  LogFileNameStatus.setCaption("IDLE");
  NavReplayControl.setVisible(false);

  // The timer is off until something enables it. The slow interval is only a starting value, and a
  // faster link needs it changed.
  Timer1.setEnabled(false);
  Timer1.setInterval(kSlowPollMs);
}

// Places controls that already exist. A change of order here moves them on screen without
// affecting menu indexes or member names.
void NavigationFm::designLayout() {
  // Stacks a heading over its value and UpDown. The inner share of 1 lets the value take the width
  // the UpDown leaves, and the outer one lets the six fields divide the room in their row.
  auto utcField = [](forms::Label& heading, forms::Label& value, forms::UpDown& updown) {
    forms::LayoutNode field = column({heading, row({item(value, 1), updown})});
    field.stretch = 1;
    return field;
  };
  // The data entry grid has 7 columns and 14 cells, so the list makes two rows. In the second,
  // stretch() fills column 6 to bring the button under the altitude box in column 7; removing it
  // would move the button one column left.
  setLayout(column({
      grid(2,
           {
               group("Position", {NavLat, NavLon, NavAlt}),
               group("Time", {NavTimeOfDay, NavUTCDate, NavUTC, NavWeek, NavGpsSec}),
               group("Velocity", {NavSpeed, NavCourse, NavDRHeading, NavDRSpeed}),
               group("Status", {NavStat, NavTotSatVisible, NavTotSatUsed}),
           }),
      group(fraDataEntry,
            {
                grid(7, {lblInitPos, lblLat, NavInitPosLAT, lblLon, NavInitPosLON, lblAlt, NavInitPosALT,  //
                         lblInitVel, lblSpd, NavInitVelSpd, lblHdg, NavInitVelDir, stretch(), NavInitPosCmd}),
                row({lblInitUTC, utcField(lblUTCOffset, NavUTCOffset, NavUTCOffsetUpDown),
                     utcField(lblUTCYear, NavUTCYear, NavUTCYearUpDown),
                     utcField(lblUTCMonth, NavUTCMonth, NavUTCMonthUpDown),
                     utcField(lblUTCDay, NavUTCDay, NavUTCDayUpDown), utcField(lblUTCHr, NavUTCHr, NavUTCHrUpDown),
                     utcField(lblUTCMin, NavUTCMin, NavUTCMinUpDown), NavUTCCmd}),
            }),
      group("Received Data", {row({dataRx, item(NavRxData, 1)})}),
      group("Data File", {row({item(LogFileName, 1), LogFileNameStatus}), NavReplayControl}),
  }));
  setGeometry({0, 0, 9600, 9000});
  // Must follow designControls, because it judges each label by the background colour it has at
  // this point.
  useWindowBackground(*this);
}

// Resets captions only. Entry boxes, the receive lamp, the file name and the menus keep their
// state, so a display reset does not lose what the user entered.
void ShowNavIdle(NavigationFm& nav) {
  nav.NavAlt.setCaption("Altitude:  * * * *");
  nav.NavCourse.setCaption("Course Over Ground:  * * * *");
  nav.NavLat.setCaption("Latitude:  * * * *");
  nav.NavLon.setCaption("Longitude:  * * * *");
  nav.NavSpeed.setCaption("Speed Over Ground:  * * * *");
  nav.NavStat.setCaption("NavStatus:  * * * *");
  nav.NavTimeOfDay.setCaption("UTC Time:  * * * *");
  nav.NavUTCDate.setCaption("UTC Date:  * * * *");
  nav.NavTotSatUsed.setCaption("Total Satellites Used in Solution:  * * * *");
  nav.NavTotSatVisible.setCaption("Total Satellites Visible:  * * * *");
  nav.NavUTC.setCaption("UTC Time Offset:  * * * *");
  nav.NavWeek.setCaption("GPS Week:  * * * *");
  nav.NavGpsSec.setCaption("GPS Sec:  * * * *");
  nav.NavDRHeading.setCaption("DR Heading:  * * * *");
  nav.NavDRSpeed.setCaption("DR Speed:  * * * *");
}

}  // namespace skytally::ui
