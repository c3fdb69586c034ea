#pragma once
// The main window.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

class NavigationFm : public forms::Form {
 public:
  static constexpr std::string_view kName = "NavigationFm";
  NavigationFm(forms::Registry& r, Program& p);

  // Navigation labels the decoders write.
  forms::Label& NavTimeOfDay = make<forms::Label>("NavTimeOfDay");
  forms::Label& NavUTCDate = make<forms::Label>("NavUTCDate");
  forms::Label& NavLat = make<forms::Label>("NavLat");
  forms::Label& NavLon = make<forms::Label>("NavLon");
  forms::Label& NavAlt = make<forms::Label>("NavAlt");
  forms::Label& NavSpeed = make<forms::Label>("NavSpeed");
  forms::Label& NavCourse = make<forms::Label>("NavCourse");
  forms::Label& NavTotSatVisible = make<forms::Label>("NavTotSatVisible");
  forms::Label& NavTotSatUsed = make<forms::Label>("NavTotSatUsed");
  forms::Label& NavStat = make<forms::Label>("NavStat");
  forms::Label& NavUTC = make<forms::Label>("NavUTC");
  forms::Label& NavWeek = make<forms::Label>("NavWeek");
  forms::Label& NavGpsSec = make<forms::Label>("NavGpsSec");
  forms::Label& NavDRHeading = make<forms::Label>("NavDRHeading");
  forms::Label& NavDRSpeed = make<forms::Label>("NavDRSpeed");

  // Received data: the start of the last message, and the receive lamp.
  forms::TextBox& NavRxData = make<forms::TextBox>("NavRxData");
  forms::TextBox& dataRx = make<forms::TextBox>("dataRx");

  // Record and replay indications.
  forms::TextBox& LogFileName = make<forms::TextBox>("LogFileName");
  forms::Label& LogFileNameStatus = make<forms::Label>("LogFileNameStatus");
  forms::ReplayBar& NavReplayControl = make<forms::ReplayBar>("NavReplayControl");

  // The serial polling timer.
  forms::Timer& Timer1 = make<forms::Timer>("Timer1");

 private:
  [[maybe_unused]] Program& p_;
};

}  // namespace skytally::ui
