#include "ui/options_form.h"

#include <string>

#include "state/program.h"
#include "commands/settings_ini.h"
#include "link/pkt_stats.h"
#include "ui/design.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/receive_timer.h"
#include "ui/views.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::group;
using forms::layout::row;
using forms::layout::stretch;

frmOptions::frmOptions(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Options");
  setFixedDialog(true);
  OptionsTab.setTabs({"GPS Data", "I/O", "UNITS", "Diagnostics"});

  GPSDataType[0].setCaption("NMEA");
  GPSDataType[1].setCaption("BINARY");
  GPSDataType[1].setValue(true);
  GPS_Rx_SW.setCaption("GPS Rcvr Software Version:  * * * *      Date:  * * * *");

  fraPort.setCaption("PORT");
  for (int i = 0; i < 4; ++i) RS232Port[i].setCaption("COM" + std::to_string(i + 1));
  fraBaudRate.setCaption("BAUDRATE");
  BaudRate[0].setCaption("4800");
  BaudRate[1].setCaption("9600");
  BaudRate[2].setCaption("19200");
  fraLogFile.setCaption("LOGFILE");
  Label1.setCaption("Name:");
  Text1.setText("c:\\tessaron\\gps\\myfile.txt");
  fraBus.setCaption("BUS");
  IO_Mode[0].setCaption("RS232");
  IO_Mode[1].setCaption("USB");

  fraUnits.setCaption("Latitude and Longitude Data Display");
  Units[0].setCaption("Degrees, Fraction of a Degree");
  Units[1].setCaption("Degrees, Minutes, Fraction of a Minute");
  Units[2].setCaption("Degrees, Minutes, Seconds, Fraction of a Second");
  Units[0].setValue(true);

  fraPktStats.setCaption("Packet Statistics");
  NavHdrPktStats.setCaption("Bad Hdr Pkts: * * * *");
  NavPktStats.setCaption("Bad Data Pkts: * * * * ");
  NavPktStatsReset.setCaption("Reset STATS");
  cmdOK.setCaption("OK");
  cmdCancel.setCaption("Cancel");

  setLayout(column({
      forms::layout::tabs(
          OptionsTab,
          {
              column({row({group("Data Type", {GPSDataType[0], GPSDataType[1]}), stretch()}), GPS_Rx_SW, stretch()}),
              column({row({group(fraPort, {RS232Port[0], RS232Port[1], RS232Port[2], RS232Port[3]}),
                           group(fraBaudRate, {BaudRate[0], BaudRate[1], BaudRate[2], stretch()}),
                           group(fraBus, {IO_Mode[0], IO_Mode[1], stretch()})}),
                      group(fraLogFile, {row({Label1, forms::layout::item(Text1, 1)})}), stretch()}),
              column({group(fraUnits, {Units[0], Units[1], Units[2]}), stretch()}),
              column({group(fraPktStats, {NavHdrPktStats, NavPktStats}), row({NavPktStatsReset, stretch()}),
                      stretch()}),
          }),
      row({stretch(), cmdOK, cmdCancel}),
  }));

  useWindowBackground(*this);

  GPSDataType.onClick = [this](int i) { GPSDataType_Click(i); };
  BaudRate.onClick = [this](int i) { BaudRate_Click(i); };
  IO_Mode.onClick = [this](int i) { IO_Mode_Click(i); };
  Units.onClick = [this](int i) { Units_Click(i); };
  NavPktStatsReset.onClick = [this] { NavPktStatsReset_Click(); };
  Text1.onDblClick = [this] {
    if (p_.hooks.RecordLiveData) p_.hooks.RecordLiveData();
  };
  cmdOK.onClick = [this] { cmdOK_Click(); };
  cmdCancel.onClick = [this] { hide(); };
  // The dialog lives to the end of the program: its buttons are the live
  // settings, so the close box hides it like Cancel instead of discarding them.
  onUnload = [this](bool& cancel) {
    cancel = true;
    hide();
  };
}

void frmOptions::GPSDataType_Click(int index) {
  NavigationFm& nav = p_.nav();
  const bool binary = index != 0;
  nav.MnuSetRcvr[0].setChecked(!binary);
  nav.MnuSetRcvr[1].setChecked(binary);
  nav.mnuMessage.setEnabled(binary);
  ShowNativeEntries(p_);
}

void frmOptions::BaudRate_Click(int index) {
  NavigationFm& nav = p_.nav();
  for (int i = 0; i < 3; ++i) nav.MnuSetRcvr[2 + i].setChecked(i == index);
}

void frmOptions::IO_Mode_Click(int index) {
  // The Keldor build reads "@@" on the serial port only.
  ShowNativeEntries(p_);
  if (index != 1) return;
  BaudRate[0].setValue(true);
  // The protocol item of the selected data type, and "...to &4800".
  const bool binary = GPSDataType[1].value();
  const bool setRcvrChecks[] = {!binary, binary, true, false, false};
  for (int i = 0; i < 5; ++i) p_.nav().MnuSetRcvr[i].setChecked(setRcvrChecks[i]);
  (void)p_.gps().Comm1.setSettings("4800,n,8,1");
  NavigationFm& nav = p_.nav();
  nav.MnuComSpeed[6].setChecked(false);
  nav.MnuComSpeed[5].setChecked(false);
  nav.MnuComSpeed[4].setChecked(true);
  nav.Timer1.setInterval(100);
}

void frmOptions::Units_Click(int index) { p_.ui.LatLonFormat = static_cast<std::int16_t>(index + 1); }

void frmOptions::NavPktStatsReset_Click() {
  p_.stats.HdrPktStats.reset();
  NavHdrPktStats.setCaption(link::PktStatsText(p_.stats.HdrPktStats, link::kHdrStatsPrefix));
  p_.stats.DataPktStats.reset();
  NavPktStats.setCaption(link::PktStatsText(p_.stats.DataPktStats, link::kDataStatsPrefix));
}

void frmOptions::cmdOK_Click() {
  commands::WriteIniValue(p_, "UNITS", "LATLON", std::to_string(p_.ui.LatLonFormat));
  const char* settings = BaudRate[0].value() ? "4800,n,8,1" : BaudRate[1].value() ? "9600,n,8,1" : "19200,n,8,1";
  platform::SerialPort& comm1 = p_.gps().Comm1;
  (void)comm1.setSettings(settings);
  commands::WriteIniValue(p_, "BAUD", "RATE", comm1.settings());
  // The polling follows the port's new speed.
  p_.nav().Timer1.setInterval(PollIntervalMs(p_));
  const bool nmea = GPSDataType[0].value();
  ShowNativeEntries(p_);
  commands::WriteIniValue(p_, "DATA", "TYPE", nmea ? "NMEA" : "BINARY");
  // The bus is read from the buttons wherever it is needed; OK only keeps it.
  commands::WriteIniValue(p_, "SERIAL", "MODE", p_.IoMode());
  hide();
  p_.nav().show();
}

}  // namespace skytally::ui
