#include "ui/options_form.h"

#include <string>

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
  nav.MnuSetRcvr[0].setChecked(!binary);
  nav.MnuSetRcvr[1].setChecked(binary);
  nav.mnuMessage.setEnabled(binary);
  ShowNativeEntries(p);
  // A recording's settings name the data its lines are in from here on.
  commands::SaveRecordSettings(p);
}

void BaudRate_Click(Program& p, int index) {
  NavigationFm& nav = p.nav();
  for (int i = 0; i < 3; ++i) nav.MnuSetRcvr[2 + i].setChecked(i == index);
  commands::SaveRecordSettings(p);
}

void IO_Mode_Click(Program& p, int index) {
  frmOptions& f = p.options();
  // The Keldor build reads "@@" on the serial port only.
  ShowNativeEntries(p);
  commands::RecordingBusChosen(p, index == 1);
  if (index != 1) return;
  f.BaudRate[0].setValue(true);
  // The protocol item of the selected data type, and "...to &4800".
  const bool binary = f.GPSDataType[1].value();
  const bool setRcvrChecks[] = {!binary, binary, true, false, false};
  for (int i = 0; i < 5; ++i) p.nav().MnuSetRcvr[i].setChecked(setRcvrChecks[i]);
  (void)p.gps().Comm1.setSettings("4800,n,8,1");
  NavigationFm& nav = p.nav();
  nav.MnuComSpeed[6].setChecked(false);
  nav.MnuComSpeed[5].setChecked(false);
  nav.MnuComSpeed[4].setChecked(true);
  nav.Timer1.setInterval(100);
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
  // A replay's recording selects its own data type, bus and speed: those
  // the user has not changed in the dialog are not the user's to keep. A
  // bus brings its speed (USB 4800 baud).
  namespace ini = commands::ini;
  const bool keepBus = !commands::RecordingsChoiceStands(p, ini::SerialMode);
  const bool keepSpeed = keepBus || !commands::RecordingsChoiceStands(p, ini::BaudRate);
  const bool keepDataType = !commands::RecordingsChoiceStands(p, ini::DataType);
  commands::WriteIniValue(p, ini::LatLon, std::to_string(p.ui.LatLonFormat));
  const char* settings = f.BaudRate[0].value() ? "4800,n,8,1" : f.BaudRate[1].value() ? "9600,n,8,1" : "19200,n,8,1";
  platform::SerialPort& comm1 = p.gps().Comm1;
  (void)comm1.setSettings(settings);
  if (keepSpeed) commands::WriteIniValue(p, ini::BaudRate, comm1.settings());
  // The polling follows the port's new speed.
  p.nav().Timer1.setInterval(PollIntervalMs(p));
  const bool nmea = f.GPSDataType[0].value();
  ShowNativeEntries(p);
  if (keepDataType) commands::WriteIniValue(p, ini::DataType, nmea ? "NMEA" : "BINARY");
  // The bus is read from the buttons wherever it is needed; OK only keeps it.
  if (keepBus) commands::WriteIniValue(p, ini::SerialMode, p.IoMode());
  f.hide();
  p.nav().show();
}

}  // namespace skytally::ui
