/*
 * Builds the options dialog: captions and a few default choices first, then a layout with one page
 * for each tab and the OK and Cancel buttons below. The option buttons themselves hold the
 * settings, so a default set here is in force as soon as the form is built. No handler for the
 * buttons is attached here.
 */
#include "windows/options.h"

#include <string>

#include "windows/design.h"

namespace skytally::ui {

using forms::layout::column;
using forms::layout::group;
using forms::layout::row;
using forms::layout::stretch;

frmOptions::frmOptions(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Skytally - Options");
  setFixedDialog(true);
  // The order must match the pages given to tabs() below, which are paired with these captions by
  // position.
  OptionsTab.setTabs({"GPS Data", "I/O", "UNITS", "Diagnostics"});

  GPSDataType[0].setCaption("NMEA");
  GPSDataType[1].setCaption("BINARY");
  // Binary is the starting protocol. Port, baud rate and bus get no starting choice in this
  // constructor.
  GPSDataType[1].setValue(true);
  GPS_Rx_SW.setCaption("GPS Rcvr Software Version:  * * * *      Date:  * * * *");

  fraPort.setCaption("PORT");
  // Index and port number differ by one: item 0 is COM1 and item 3 is COM4.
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
  // Starts with plain degrees, which is display format 1 because the format is the index plus 1.
  Units[0].setValue(true);

  fraPktStats.setCaption("Packet Statistics");
  NavHdrPktStats.setCaption("Bad Hdr Pkts: * * * *");
  NavPktStats.setCaption("Bad Data Pkts: * * * * ");
  NavPktStatsReset.setCaption("Reset STATS");
  cmdOK.setCaption("OK");
  cmdCancel.setCaption("Cancel");
  cmdCancel.setCancel(true);

  // The stretch() at the end of each page takes the spare height and keeps the groups at the top.
  // The button row lies outside the tabs, so it stays visible whichever page is open.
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
}

}  // namespace skytally::ui
