#pragma once
// The options dialog; its option buttons are the live settings.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::ui {

class frmOptions : public forms::Form {
 public:
  static constexpr std::string_view kName = "frmOptions";
  explicit frmOptions(forms::Registry& r);

  forms::TabStrip& OptionsTab = make<forms::TabStrip>("OptionsTab");

  // "GPS Data": 0 NMEA, 1 BINARY (the receiver's protocol).
  forms::ControlArray<forms::OptionButton>& GPSDataType = makeArray<forms::OptionButton>("GPSDataType", 0, 1);
  forms::Label& GPS_Rx_SW = make<forms::Label>("GPS_Rx_SW");

  // "I/O".
  forms::Frame& fraPort = make<forms::Frame>("fraPort");
  // Shown only; the port is chosen from the main window's Com menu.
  forms::ControlArray<forms::OptionButton>& RS232Port = makeArray<forms::OptionButton>("RS232Port", 0, 3);
  forms::Frame& fraBaudRate = make<forms::Frame>("fraBaudRate");
  // 0 4800, 1 9600, 2 19200 baud.
  forms::ControlArray<forms::OptionButton>& BaudRate = makeArray<forms::OptionButton>("BaudRate", 0, 2);
  forms::Frame& fraLogFile = make<forms::Frame>("fraLogFile");
  forms::Label& Label1 = make<forms::Label>("Label1");
  forms::TextBox& Text1 = make<forms::TextBox>("Text1");
  forms::Frame& fraBus = make<forms::Frame>("fraBus");
  // 0 RS232, 1 USB.
  forms::ControlArray<forms::OptionButton>& IO_Mode = makeArray<forms::OptionButton>("IO_Mode", 0, 1);

  // "UNITS": the latitude/longitude display format, index + 1.
  forms::Frame& fraUnits = make<forms::Frame>("fraUnits");
  forms::ControlArray<forms::OptionButton>& Units = makeArray<forms::OptionButton>("Units", 0, 2);

  // "Diagnostics".
  forms::Frame& fraPktStats = make<forms::Frame>("fraPktStats");
  forms::Label& NavHdrPktStats = make<forms::Label>("NavHdrPktStats");
  forms::Label& NavPktStats = make<forms::Label>("NavPktStats");
  forms::CommandButton& NavPktStatsReset = make<forms::CommandButton>("NavPktStatsReset");

  forms::CommandButton& cmdOK = make<forms::CommandButton>("cmdOK");
  forms::CommandButton& cmdCancel = make<forms::CommandButton>("cmdCancel");
};

}  // namespace skytally::ui
