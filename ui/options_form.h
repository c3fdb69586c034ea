#pragma once
// The options dialog; its option buttons are the live settings.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

class frmOptions : public forms::Form {
 public:
  static constexpr std::string_view kName = "frmOptions";
  frmOptions(forms::Registry& r, Program& p);

  forms::ControlArray<forms::OptionButton>& GPSDataType = makeArray<forms::OptionButton>("GPSDataType", 0, 1);
  forms::ControlArray<forms::OptionButton>& IO_Mode = makeArray<forms::OptionButton>("IO_Mode", 0, 1);
  forms::ControlArray<forms::OptionButton>& BaudRate = makeArray<forms::OptionButton>("BaudRate", 0, 2);
  forms::ControlArray<forms::OptionButton>& Units = makeArray<forms::OptionButton>("Units", 0, 2);
  forms::Label& NavHdrPktStats = make<forms::Label>("NavHdrPktStats");
  forms::Label& NavPktStats = make<forms::Label>("NavPktStats");
  forms::CommandButton& NavPktStatsReset = make<forms::CommandButton>("NavPktStatsReset");
  forms::Label& GPS_Rx_SW = make<forms::Label>("GPS_Rx_SW");

 private:
  [[maybe_unused]] Program& p_;
};

}  // namespace skytally::ui
