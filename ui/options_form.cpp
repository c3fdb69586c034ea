#include "ui/options_form.h"

#include <array>
#include <string>
#include <vector>

#include "commands/record.h"
#include "commands/replay.h"
#include "commands/run_choice.h"
#include "commands/settings_ini.h"
#include "link/pkt_stats.h"
#include "state/program.h"
#include "ui/gps_form.h"
#include "ui/main_menus.h"
#include "ui/navigation_fm.h"
#include "ui/receive_timer.h"
#include "ui/views.h"

namespace skytally::ui {

void AttachOptions(Program& p, frmOptions& f) {
  f.GPSDataType.onClick = [&p](int i) { GPSDataType_Click(p, i); };
  f.BaudRate.onClick = [&p](int i) { BaudRate_Click(p, i); };
  f.IO_Mode.onClick = [&p](int i) { IO_Mode_Click(p, i); };
  f.Units.onClick = [&p](int i) { Units_Click(p, i); };
  // The port buttons only show the port in use (it is chosen in the Com menu).
  f.RS232Port.onClick = [&p](int) { ShowPortInUse(p); };
  f.NavPktStatsReset.onClick = [&p] { NavPktStatsReset_Click(p); };
  f.Text1.onDblClick = [&p] {
    if (p.hooks.RecordLiveData) p.hooks.RecordLiveData();
  };
  f.cmdOK.onClick = [&p] { cmdOK_Click(p); };
  f.cmdCancel.onClick = [&f] { f.hide(); };
  // The dialog lives to the end of the program: its buttons are the live
  // settings, so the close box hides it like Cancel instead of discarding them.
  f.onUnload = [&f](bool& cancel) {
    cancel = true;
    f.hide();
  };
}

void GPSDataType_Click(Program& p, int index) {
  NavigationFm& nav = p.nav();
  const bool binary = index != 0;
  commands::UserChoseSetting(p, commands::ini::DataType);
  nav.MnuSetRcvr[0].setChecked(!binary);
  nav.MnuSetRcvr[1].setChecked(binary);
  nav.mnuMessage.setEnabled(binary);
  ShowNativeEntries(p);
  // A recording's settings name the data its lines are in from here on.
  commands::SaveRecordSettings(p);
}

void BaudRate_Click(Program& p, int index) {
  NavigationFm& nav = p.nav();
  commands::UserChoseSetting(p, commands::ini::BaudRate);
  for (int i = 0; i < 3; ++i) nav.MnuSetRcvr[2 + i].setChecked(i == index);
  commands::SaveRecordSettings(p);
}

void IO_Mode_Click(Program& p, int index) {
  frmOptions& f = p.options();
  commands::UserChoseSetting(p, commands::ini::SerialMode);
  // The Keldor build reads "@@" on the serial port only.
  ShowNativeEntries(p);
  commands::RecordingBusChosen(p, index == 1);
  if (index != 1) return;
  // USB brings its speed, whatever was selected (4800 already included).
  commands::UserChoseSetting(p, commands::ini::BaudRate);
  f.BaudRate[0].setValue(true);
  // The protocol item of the selected data type, and "...to &4800".
  const bool binary = f.GPSDataType[1].value();
  const bool setRcvrChecks[] = {!binary, binary, true, false, false};
  for (int i = 0; i < 5; ++i) p.nav().MnuSetRcvr[i].setChecked(setRcvrChecks[i]);
  (void)p.gps().Comm1.setSettings("4800,n,8,1");
  commands::ShowSpeedInForce(p);
}

void Units_Click(Program& p, int index) { p.ui.LatLonFormat = static_cast<std::int16_t>(index + 1); }

void NavPktStatsReset_Click(Program& p) {
  frmOptions& f = p.options();
  p.stats.HdrPktStats.reset();
  f.NavHdrPktStats.setCaption(link::PktStatsText(p.stats.HdrPktStats, link::kHdrStatsPrefix));
  p.stats.DataPktStats.reset();
  f.NavPktStats.setCaption(link::PktStatsText(p.stats.DataPktStats, link::kDataStatsPrefix));
}

void cmdOK_Click(Program& p) {
  frmOptions& f = p.options();
  namespace ini = commands::ini;
  // A replay's recording put its data type, bus and speed on show: OK keeps
  // only those the user chose since. RS232 chosen brings the user's own
  // RS232 speed, not the one the recording showed.
  if (f.IO_Mode[0].value() && !commands::RecordingHoldsSetting(p, ini::SerialMode) &&
      commands::RecordingHoldsSetting(p, ini::BaudRate)) {
    const std::vector<std::string> rate = commands::UsersSettings(p, std::array{ini::BaudRate});
    f.BaudRate[commands::SpeedOfRate(rate.front())].setValue(true);
    commands::UserChoseSetting(p, ini::BaudRate);
  }
  commands::WriteIniValue(p, ini::LatLon, std::to_string(p.ui.LatLonFormat));
  const char* settings = f.BaudRate[0].value() ? "4800,n,8,1" : f.BaudRate[1].value() ? "9600,n,8,1" : "19200,n,8,1";
  platform::SerialPort& comm1 = p.gps().Comm1;
  (void)comm1.setSettings(settings);
  if (!commands::RecordingHoldsSetting(p, ini::BaudRate)) commands::WriteIniValue(p, ini::BaudRate, comm1.settings());
  // The Com menu and the polling follow the port's new speed.
  commands::ShowSpeedInForce(p);
  const bool nmea = f.GPSDataType[0].value();
  ShowNativeEntries(p);
  if (!commands::RecordingHoldsSetting(p, ini::DataType)) {
    commands::WriteIniValue(p, ini::DataType, nmea ? "NMEA" : "BINARY");
  }
  // The bus is read from the buttons wherever it is needed; OK only keeps it.
  if (!commands::RecordingHoldsSetting(p, ini::SerialMode)) commands::WriteIniValue(p, ini::SerialMode, p.IoMode());
  f.hide();
  p.nav().show();
}

}  // namespace skytally::ui
