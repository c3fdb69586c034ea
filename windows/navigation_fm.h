/*
 * Declares the main window as public references to its controls, so that code outside the class
 * can read and write them, as ShowNavIdle does. The member initializers create the controls in
 * declaration order, after the Form base and before the constructor body. Menu arrays are declared
 * here without items; the private design methods fill them, then set the starting texts and the
 * layout. Comments that give item numbers depend on the order of captions in designMenus.
 */
#pragma once
// The main window: the start-up window of the program, its menus, the
// navigation displays, the data entry, the receive lamp and the data file.
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::ui {

// Because its controls are reference members, each stays bound to the same control for the life of
// the form, and the form cannot be assigned.
class NavigationFm : public forms::Form {
 public:
  // Passed to the Form base as this window's name.
  static constexpr std::string_view kName = "NavigationFm";
  // Leaves the window fully designed but idle, with Timer1 disabled.
  explicit NavigationFm(forms::Registry& r);

  // Timer1's serial polling interval at 4800 and 9600 baud, and at 19200;
  // its interval on USB.
  static constexpr std::uint32_t kSlowPollMs = 700;
  // Half the slow interval for twice the speed of 9600 baud, so a tick covers the same amount of
  // line traffic: 0.7 s at 9600 and 0.35 s at 19200 are both 6720 bit times.
  static constexpr std::uint32_t kFastPollMs = 350;
  // Timer1 starts at kSlowPollMs, so a USB link needs its interval set to this.
  static constexpr std::uint32_t kUsbPollMs = 100;

  // --- menus ---
  forms::MenuItem& MnuFile = menu(nullptr, "MnuFile", "&File");
  // Item 0 "&Run" / "&Stop".
  forms::ControlArray<forms::MenuItem>& MnuFileTypeRun = menuArray("MnuFileTypeRun");
  // 0 "E&xit", 1 "&Go to TEST" (disabled; nothing enables it).
  forms::ControlArray<forms::MenuItem>& mnuFileType = menuArray("mnuFileType");

  // One menu holds both arrays below. Their indexes do not overlap, so an index alone tells a port
  // from a speed.
  forms::MenuItem& MnuCom = menu(nullptr, "MnuCom", "&Com");
  // Ports: item i is COM(i + 1).
  forms::ControlArray<forms::MenuItem>& MnuComPort = menuArray("MnuComPort");
  // Speeds: 4 "&4800", 5 "&9600", 6 "192&00".
  forms::ControlArray<forms::MenuItem>& MnuComSpeed = menuArray("MnuComSpeed");

  // Stays enabled from the start, unlike the view, message and receiver menus.
  forms::MenuItem& MnuOptions = menu(nullptr, "MnuOptions", "&Options");
  forms::ControlArray<forms::MenuItem>& MnuOptionsType = menuArray("MnuOptionsType");

  // Enabled by Run.
  forms::MenuItem& MnuWindow = menu(nullptr, "MnuWindow", "&View");
  // 0 satellite list, 1 channel status, 2 error terms, 3 main, 4 tracking view. Item 3 starts
  // disabled even when the menu itself is enabled.
  forms::ControlArray<forms::MenuItem>& MnuWindowType = menuArray("MnuWindowType");

  // Enabled by Run in binary mode.
  forms::MenuItem& mnuMessage = menu(nullptr, "mnuMessage", "&Messages");
  // Items 0 to 14, with access keys 1 to 9 and then A to F. Item 12 starts disabled.
  forms::ControlArray<forms::MenuItem>& mnuMessageType = menuArray("mnuMessageType");

  // Enabled by Run.
  forms::MenuItem& MnuSet = menu(nullptr, "MnuSet", "&Set Rcvr");
  // 0 NMEA, 1 Binary, 2 4800, 3 9600, 4 19200.
  forms::ControlArray<forms::MenuItem>& MnuSetRcvr = menuArray("MnuSetRcvr");

  // The timing receiver's "@@" commands (shown only with the Keldor option).
  forms::MenuItem& mnuKeldor = menu(nullptr, "mnuKeldor", "&Keldor");
  // Items 0 to 18. Items 2, 3, 6 to 10, 12 and 13 are parents of the submenu arrays below, so
  // their positions must agree with the indexes in designMenus.
  forms::ControlArray<forms::MenuItem>& mnuKeldorType = menuArray("mnuKeldorType");
  // Under item 2: 0 poll, 1 change. Item 1 is itself the parent of the next array.
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAT = menuArray("mnuKeldorTypeAT");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeATChg = menuArray("mnuKeldorTypeATChg");
  // Under item 3: 0 poll, 1 change, 2 display current settings.
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeEN = menuArray("mnuKeldorTypeEN");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAD = menuArray("mnuKeldorTypeAD");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAE = menuArray("mnuKeldorTypeAE");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAF = menuArray("mnuKeldorTypeAF");
  // Under item 9: 0 poll, 1 change. The change item starts disabled, as does the parent.
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAG = menuArray("mnuKeldorTypeAG");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAW = menuArray("mnuKeldorTypeAW");
  // Under item 1 of mnuKeldorTypeAW: 0 GPS time, 1 UTC.
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAWChg = menuArray("mnuKeldorTypeAWChg");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAZ = menuArray("mnuKeldorTypeAZ");
  forms::ControlArray<forms::MenuItem>& mnuKeldorTypeAS = menuArray("mnuKeldorTypeAS");

  forms::MenuItem& MnuHelp = menu(nullptr, "MnuHelp", "&Help");
  // 0 how to run, 1 about.
  forms::ControlArray<forms::MenuItem>& MnuHelpType = menuArray("MnuHelpType");

  // --- navigation displays the decoders write ---
  forms::Label& NavLat = make<forms::Label>("NavLat");
  forms::Label& NavLon = make<forms::Label>("NavLon");
  forms::Label& NavAlt = make<forms::Label>("NavAlt");
  forms::Label& NavSpeed = make<forms::Label>("NavSpeed");
  forms::Label& NavCourse = make<forms::Label>("NavCourse");
  forms::Label& NavDRHeading = make<forms::Label>("NavDRHeading");
  forms::Label& NavDRSpeed = make<forms::Label>("NavDRSpeed");
  // Shows the UTC time of day, while NavUTC below shows the UTC time offset.
  forms::Label& NavTimeOfDay = make<forms::Label>("NavTimeOfDay");
  forms::Label& NavUTCDate = make<forms::Label>("NavUTCDate");
  forms::Label& NavUTC = make<forms::Label>("NavUTC");
  forms::Label& NavWeek = make<forms::Label>("NavWeek");
  forms::Label& NavGpsSec = make<forms::Label>("NavGpsSec");
  // ShowNavIdle sets this and the other navigation labels back to a name followed by asterisks.
  forms::Label& NavStat = make<forms::Label>("NavStat");
  forms::Label& NavTotSatVisible = make<forms::Label>("NavTotSatVisible");
  forms::Label& NavTotSatUsed = make<forms::Label>("NavTotSatUsed");

  // --- data entry: initial position, velocity and UTC ---
  forms::Frame& fraDataEntry = make<forms::Frame>("fraDataEntry");
  forms::Label& lblInitPos = make<forms::Label>("lblInitPos");
  forms::Label& lblLat = make<forms::Label>("lblLat");
  // Holds a hint until the user types, so its text is not always a number. The other position and
  // velocity boxes start the same way.
  forms::TextBox& NavInitPosLAT = make<forms::TextBox>("NavInitPosLAT");
  forms::Label& lblLon = make<forms::Label>("lblLon");
  forms::TextBox& NavInitPosLON = make<forms::TextBox>("NavInitPosLON");
  forms::Label& lblAlt = make<forms::Label>("lblAlt");
  forms::TextBox& NavInitPosALT = make<forms::TextBox>("NavInitPosALT");
  forms::Label& lblInitVel = make<forms::Label>("lblInitVel");
  forms::Label& lblSpd = make<forms::Label>("lblSpd");
  forms::TextBox& NavInitVelSpd = make<forms::TextBox>("NavInitVelSpd");
  forms::Label& lblHdg = make<forms::Label>("lblHdg");
  forms::TextBox& NavInitVelDir = make<forms::TextBox>("NavInitVelDir");
  forms::CommandButton& NavInitPosCmd = make<forms::CommandButton>("NavInitPosCmd");

  forms::Label& lblInitUTC = make<forms::Label>("lblInitUTC");
  forms::Label& lblUTCOffset = make<forms::Label>("lblUTCOffset");
  // A label, so the user cannot type into it. The value shown and the position of its UpDown are
  // separate states, and the other UTC fields are built the same way.
  forms::Label& NavUTCOffset = make<forms::Label>("NavUTCOffset");
  forms::UpDown& NavUTCOffsetUpDown = make<forms::UpDown>("NavUTCOffsetUpDown");
  forms::Label& lblUTCYear = make<forms::Label>("lblUTCYear");
  forms::Label& NavUTCYear = make<forms::Label>("NavUTCYear");
  forms::UpDown& NavUTCYearUpDown = make<forms::UpDown>("NavUTCYearUpDown");
  forms::Label& lblUTCMonth = make<forms::Label>("lblUTCMonth");
  forms::Label& NavUTCMonth = make<forms::Label>("NavUTCMonth");
  forms::UpDown& NavUTCMonthUpDown = make<forms::UpDown>("NavUTCMonthUpDown");
  forms::Label& lblUTCDay = make<forms::Label>("lblUTCDay");
  forms::Label& NavUTCDay = make<forms::Label>("NavUTCDay");
  forms::UpDown& NavUTCDayUpDown = make<forms::UpDown>("NavUTCDayUpDown");
  forms::Label& lblUTCHr = make<forms::Label>("lblUTCHr");
  forms::Label& NavUTCHr = make<forms::Label>("NavUTCHr");
  forms::UpDown& NavUTCHrUpDown = make<forms::UpDown>("NavUTCHrUpDown");
  forms::Label& lblUTCMin = make<forms::Label>("lblUTCMin");
  forms::Label& NavUTCMin = make<forms::Label>("NavUTCMin");
  forms::UpDown& NavUTCMinUpDown = make<forms::UpDown>("NavUTCMinUpDown");
  forms::CommandButton& NavUTCCmd = make<forms::CommandButton>("NavUTCCmd");

  // --- received data: the receive lamp and the last message ---
  forms::TextBox& dataRx = make<forms::TextBox>("dataRx");
  forms::TextBox& NavRxData = make<forms::TextBox>("NavRxData");

  // --- record and replay ---
  forms::TextBox& LogFileName = make<forms::TextBox>("LogFileName");
  // Starts as "IDLE".
  forms::Label& LogFileNameStatus = make<forms::Label>("LogFileNameStatus");
  // Hidden at start, so it must be made visible before a replay can be controlled from it.
  forms::ReplayBar& NavReplayControl = make<forms::ReplayBar>("NavReplayControl");

  // The serial polling timer.
  forms::Timer& Timer1 = make<forms::Timer>("Timer1");

 private:
  // Items first, first + 1, ... of a menu array under `parent`.
  void addMenuItems(forms::ControlArray<forms::MenuItem>& arr, forms::MenuItem& parent, int first,
                    std::initializer_list<const char*> captions);
  // Called first by the constructor and only once, since each call would add the items again.
  void designMenus();
  void designControls();
  // Called last, after designControls has set the label colours that the background pass checks.
  void designLayout();
};

// The fifteen navigation labels as the design shows them and a display reset
// leaves them.
void ShowNavIdle(NavigationFm& nav);

}  // namespace skytally::ui
