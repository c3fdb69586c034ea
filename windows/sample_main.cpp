#include "windows/sample_main.h"

#include <cstdint>
#include <string>

namespace skytally::prodtest {

using forms::layout::column;
using forms::layout::item;
using forms::layout::row;
using forms::layout::stretch;

namespace {
// The timer's pass reads the receiver's reports for up to half of it.
constexpr std::uint32_t kTimerMs = 50;
}  // namespace

SampleMain::SampleMain(forms::Registry& r) : forms::Form(r, std::string(kName)) {
  setCaption("Velmira Sample");
  cmdRun.setCaption("&Run");
  cmdStop.setCaption("S&top");
  cmdPowerControl.setCaption("&Power");
  Status.setCaption("");
  Timer1.setInterval(kTimerMs);
  Timer1.setTimerEnabled(false);
  setLayout(column({row({cmdRun, cmdStop, cmdPowerControl, stretch()}), item(Status, 1)}));
}

}  // namespace skytally::prodtest
