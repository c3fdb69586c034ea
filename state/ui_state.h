#pragma once
// Settings mirrors and monitor state that are not held by a control.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/status.h"
#include "platform/system_keys.h"
#include "state/sky_plot_state.h"

namespace skytally::ui {

struct UiState {
  std::int16_t LatLonFormat = 0;     // 1 degrees, 2 degrees and minutes, 3 d/m/s
  std::int16_t UsbSilenceTicks = 0;  // 0..100; 100 once the switch sentence went out
  bool inTimerTick = false;          // Timer1's tick never runs inside itself
  // Run is pausing before it reopens a port that was already open: a second
  // Run or lamp click then would toggle the flag under it and leave the port
  // open with the window showing stopped, so those clicks wait it out.
  bool reopeningPort = false;
  // The box that says the port's input overflowed came this run already.
  bool toldInputOverflow = false;
  SkyPlotState skyPlot;              // what the sky plot's tool tips show
  // The satellite-list lines the sky plot's markers stand for, once a plot
  // has placed them in the window shown: the same lines plotted again would
  // change nothing.
  std::optional<std::vector<std::string>> plottedLines;

  // Held from the port window's load to the end: the single-instance guard.
  platform::InstanceLock instanceLock;
  // Where the About box looks for the system-information tool (empty unless
  // configured), and how it starts it.
  platform::SystemKeys systemKeys;
  std::function<platform::Status(const std::string& path)> startProcess = platform::startProcess;
};

}  // namespace skytally::ui
