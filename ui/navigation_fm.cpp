#include "ui/navigation_fm.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "state/program.h"
#include "commands/settings_ini.h"
#include "platform/numtext.h"
#include "prodtest/sample_main.h"
#include "prodtest/test_forms.h"
#include "ui/command_menus.h"
#include "ui/data_entry.h"
#include "ui/design.h"
#include "ui/gps_form.h"
#include "ui/idle_texts.h"
#include "ui/keldor_menu.h"
#include "ui/main_menus.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"
#include "ui/replay_controls.h"
#include "ui/run_stop.h"
#include "ui/set_rcvr.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::grid;
using forms::layout::group;
using forms::layout::item;
using forms::layout::row;
using forms::layout::stretch;

namespace {

// The number of a stored text: its leading number, rounded to a whole one.
std::int64_t numberOf(std::string_view text) { return numtext::roundHalfEven(numtext::leadingNumber(text)); }

int clampToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

NavigationFm::NavigationFm(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Navigation");
  designMenus();
  designControls();
  designLayout();

  // The start-up window: its initialise step loads the other windows and then
  // the window itself, so the load step runs inside it.
  onInitialize = [this] { Form_Initialize(); };
  onTerminate = [this] { p_.loop.endProgram(0); };
  // Closing this window ends the program: a recording keeps the entries it
  // ran with while they still exist.
  onUnload = [this](bool&) {
    if (p_.hooks.SaveRecordSettings) p_.hooks.SaveRecordSettings();
  };
  dataRx.onClick = [this] { dataRx_Click(); };
  MnuFileTypeRun.onClick = [this](int i) { MnuFileTypeRun_Click(p_, i); };
  mnuFileType.onClick = [this](int i) { mnuFileType_Click(p_, i); };
  MnuComPort.onClick = [this](int i) { MnuComPort_Click(p_, i); };
  MnuComSpeed.onClick = [this](int i) { MnuComSpeed_Click(p_, i); };
  MnuHelpType.onClick = [this](int i) { MnuHelpType_Click(p_, i); };
  WireKeldorMenu(p_, *this);
  MnuOptionsType.onClick = [this](int i) { MnuOptionsType_Click(p_, i); };
  MnuWindowType.onClick = [this](int i) { MnuWindowType_Click(p_, i); };
  mnuMessageType.onClick = [this](int i) { mnuMessageType_Click(p_, i); };
  MnuSetRcvr.onClick = [this](int i) { MnuSetRcvr_Click(p_, i); };
  NavInitPosCmd.onClick = [this] { NavInitPosCmd_Click(p_); };
  NavUTCCmd.onClick = [this] { NavUTCCmd_Click(p_); };
  WireUtcUpDowns(*this);
  Timer1.onTimer = [this] { Timer1_Timer(p_); };
  // The USB control is hosted here.
  p_.USB_IO1.InputBufferDataEvent = [&p](std::string& dataType, std::string& bufferData, std::int16_t& packetId,
                                         std::int16_t& packetCount) {
    USB_IO1_InputBufferDataEvent(p, dataType, bufferData, packetId, packetCount);
  };
  NavReplayControl.onButton = [this](forms::ReplayBar::Button b) { NavReplayControl_Click(p_, b); };
  LogFileName.onDblClick = [this] {
    if (p_.hooks.RecordLiveData) p_.hooks.RecordLiveData();
  };
}

void NavigationFm::addMenuItems(forms::ControlArray<forms::MenuItem>& arr, forms::MenuItem& parent, int first,
                                std::initializer_list<const char*> captions) {
  int index = first;
  for (const char* caption : captions) menuItem(arr, parent, index++, caption);
}

void NavigationFm::designMenus() {
  addMenuItems(MnuFileTypeRun, MnuFile, 0, {"&Run"});
  menu(&MnuFile, "MnuFileSep", "-");
  addMenuItems(mnuFileType, MnuFile, 0, {"E&xit", "&Go to TEST"});
  mnuFileType[1].setEnabled(false);

  addMenuItems(MnuComPort, MnuCom, 0, {"COM&1", "COM&2", "COM&3", "COM&4"});
  addMenuItems(MnuComSpeed, MnuCom, 4, {"&4800", "&9600", "192&00"});

  addMenuItems(MnuOptionsType, MnuOptions, 0, {"&Skytally", "&Datalog to a File", "&Replay a Datalog"});

  MnuWindow.setEnabled(false);
  addMenuItems(MnuWindowType, MnuWindow, 0,
               {"&Satellite List", "&Channel Status", "&Error Terms", "&Main", "&Tracking View of Satellites"});
  MnuWindowType[3].setEnabled(false);

  mnuMessage.setEnabled(false);
  addMenuItems(mnuMessageType, mnuMessage, 0,
               {"&1 - Enable 1102 Msg", "&2 - Enable 1003 Msg", "&3 - Enable 1012 Msg", "&4 - Enable 1136 Msg",
                "&5 - Send BIT (1300)", "&6 - Send RESTART (1303)", "&7 - Send Factory Test (1304)",
                "&8 - Get 1000 Msg", "&9 - Get 1011 Msg", "&A - Get 1002 Msg", "&B - Get 1102 Msg",
                "&C - Get 1136 Msg", "&D - Enable Keldor @@ Protocol", "&E - Get 1138 Msg",
                "&F - Set SN and MFG Date"});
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
  for (int i : {4, 9, 12, 13, 14, 15, 18}) mnuKeldorType[i].setEnabled(false);
  addMenuItems(mnuKeldorTypeAT, mnuKeldorType[2], 0, {"&Poll", "&Change"});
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
    f.value.setBackColor(forms::color::kWindowBackground);
    f.value.setForeColor(forms::color::kWindowText);
    f.updown.setRange(f.min, f.max);
    f.updown.setValue(f.min < 0 ? 0 : f.min);
  }
  NavUTCCmd.setCaption("Set UTC");

  dataRx.setBackColor(forms::color::kRed);
  dataRx.setLocked(true);
  dataRx.setGeometry({0, 0, 375, 285});  // a lamp, not a text field
  dataRx.setToolTip("Receive lamp: click to run or stop");
  NavRxData.setLocked(true);
  LogFileName.setToolTip("Double-click to record live data to a file");
  LogFileNameStatus.setCaption("IDLE");
  NavReplayControl.setVisible(false);

  Timer1.setEnabled(false);
  Timer1.setInterval(kSlowPollMs);
}

void NavigationFm::designLayout() {
  auto utcField = [](forms::Label& heading, forms::Label& value, forms::UpDown& updown) {
    forms::LayoutNode field = column({heading, row({item(value, 1), updown})});
    field.stretch = 1;
    return field;
  };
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
  useWindowBackground(*this);
}

void NavigationFm::Form_Initialize() {
  p_.channels();
  p_.errors();
  p_.satellites();
  p_.forms.get<prodtest::SampleMain>();
  Form_Load();
  if (p_.test.TestRunning == 1) p_.testForm();
  p_.rx.RxState = 1;
  if (p_.test.TestRunning == 0) p_.nav().show();
  p_.gps().RunFlag.setChecked(false);
}

void NavigationFm::Form_Load() {
  // The window shows before its settings are in, and the port choice among
  // them lets events run: what the user chooses meanwhile waits for the load.
  forms::Registry::InputHold hold(p_.forms);
  const bool keldor = p_.config.keldorOption;
  if (keldor) setCaption("Skytally - Keldor Navigation");
  mnuKeldor.setVisible(keldor);
  for (int i = 12; i <= 14; ++i) mnuMessageType[i].setVisible(keldor);
  if (keldor) {
    p_.options().IO_Mode[1].setEnabled(false);
    p_.rx.KeldorSwitchedToBinary = 0;
  }
  if (p_.test.TestRunning == 0) p_.nav().show();
  p_.stats.GoodDataPkts = 0;
  p_.stats.DataPktStats.BadCount = 0;
  p_.stats.DataPktStats.TotalCount = 0;
  LoadSettings();
  p_.rec.ReplayStepDelay = 500;
}

void NavigationFm::LoadSettings() {
  // The file is read once; its values are applied in the load's order.
  namespace ini_key = commands::ini;
  const auto& order = commands::kMainWindowLoadOrder;
  const std::vector<std::string> stored = commands::ReadIniValues(p_, order);
  auto ini = [&](commands::IniKey key) -> const std::string& {
    const auto at = std::find_if(order.begin(), order.end(), [&](const commands::IniKey& k) {
      return k.section == key.section && k.key == key.key;
    });
    return stored[static_cast<std::size_t>(at - order.begin())];
  };
  // Option clicks and the port choice run inside this step and may show
  // boxes, so each row looks its windows up afresh.
  auto utc = [&](commands::IniKey key, forms::Label& label, forms::UpDown& updown) {
    label.setCaption(ini(key));
    updown.setValue(clampToInt(numberOf(label.caption())));
  };
  utc(ini_key::InitUtcOffset, NavUTCOffset, NavUTCOffsetUpDown);
  utc(ini_key::InitUtcMinute, NavUTCMin, NavUTCMinUpDown);
  utc(ini_key::InitUtcHour, NavUTCHr, NavUTCHrUpDown);
  utc(ini_key::InitUtcDay, NavUTCDay, NavUTCDayUpDown);
  utc(ini_key::InitUtcMonth, NavUTCMonth, NavUTCMonthUpDown);
  utc(ini_key::InitUtcYear, NavUTCYear, NavUTCYearUpDown);

  // A format outside 1 to 3 (none stored yet) shows decimal degrees, the
  // button the dialog then has selected.
  std::int64_t latlon = numberOf(ini(ini_key::LatLon));
  if (latlon < 1 || latlon > 3) latlon = 1;
  p_.ui.LatLonFormat = static_cast<std::int16_t>(latlon);
  p_.options().Units[static_cast<int>(latlon) - 1].setValue(true);

  NavInitPosLAT.setText(ini(ini_key::InitLat));
  NavInitPosLON.setText(ini(ini_key::InitLon));
  NavInitPosALT.setText(ini(ini_key::InitAlt));
  NavInitVelSpd.setText(ini(ini_key::InitSpd));
  NavInitVelDir.setText(ini(ini_key::InitDir));

  // Only the four ports of the Com menu can be restored.
  const std::int64_t port = numberOf(ini(ini_key::ComPort));
  if (port >= 1 && port <= 4 && p_.hooks.MnuComPort_Click) p_.hooks.MnuComPort_Click(static_cast<int>(port) - 1);

  const std::string& rate = ini(ini_key::BaudRate);
  (void)p_.gps().Comm1.setSettings(rate);
  const int speed = contains(rate, "4800") ? 0 : contains(rate, "9600") ? 1 : 2;
  // One speed for the port, the menus and the poll interval: a stored text
  // the port refuses (or of another speed) gives way to the menus' speed.
  if (platform::baudOfSettings(p_.gps().Comm1.settings()) != platform::baudOfSettings(SpeedSettings(speed))) {
    (void)p_.gps().Comm1.setSettings(SpeedSettings(speed));
  }
  p_.options().BaudRate[speed].setValue(true);
  {
    NavigationFm& nav = p_.nav();
    for (int i = 0; i < 3; ++i) nav.MnuComSpeed[4 + i].setChecked(i == speed);
    for (int i = 0; i < 3; ++i) nav.MnuSetRcvr[2 + i].setChecked(i == speed);
    nav.Timer1.setInterval(speed == 2 ? kFastPollMs : kSlowPollMs);
  }

  const bool nmea = contains(ini(ini_key::DataType), "NMEA");
  p_.options().GPSDataType[nmea ? 0 : 1].setValue(true);
  ShowNativeEntries(p_);
  {
    NavigationFm& nav = p_.nav();
    nav.MnuSetRcvr[0].setChecked(nmea);
    nav.MnuSetRcvr[1].setChecked(!nmea);
    if (nmea) {
      nav.mnuMessage.setEnabled(false);
    } else if (nav.Timer1.enabled()) {
      nav.mnuMessage.setEnabled(true);
    }
  }

  // The bus is read from these buttons wherever it is needed.
  p_.options().IO_Mode[contains(ini(ini_key::SerialMode), "RS232") ? 0 : 1].setValue(true);

  p_.satellites().SatMaskAngEntry.setText(ini(ini_key::SatMaskAngle));
  ErrorFm& err = p_.errors();
  err.ErrEHPE_Entry.setText(ini(ini_key::ErrEhpe));
  err.ErrEVPE_Entry.setText(ini(ini_key::ErrEvpe));
}

void NavigationFm::dataRx_Click() {
  if (p_.ui.reopeningPort) return;
  GPS& gps = p_.gps();
  gps.RunFlag.setChecked(!gps.RunFlag.checked());
  if (!gps.Comm1.setPortOpen(gps.RunFlag.checked()).isOk()) {
    p_.prompts.messageBox("Could not open port");
    // Nothing runs without the port: the lamps, the Run item and the timer
    // all say stopped.
    p_.gps().RunFlag.setChecked(false);
    ShowRunning(p_, false);
    p_.nav().Timer1.setEnabled(false);
    return;
  }
  const bool start = !Timer1.enabled();
  ShowRunning(p_, start);
  Timer1.setEnabled(start);
}

void StartProgram(Program& p) { p.nav(); }

}  // namespace skytally::ui
