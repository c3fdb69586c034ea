/*
 * Builds and takes down the context that the subsystems share, and answers questions about it. The
 * form accessors go through the registry, and the live settings are read from the dialog's buttons
 * at each call, so no second copy can fall out of step.
 */
#include "state/program.h"

#include "windows/channel_fm.h"
#include "windows/error_fm.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"
#include "windows/outer_space.h"
#include "windows/prodtest_options.h"
#include "windows/prodtest_window.h"
#include "windows/satellite_fm.h"

namespace skytally {

Program::Program(platform::EventLoop& l, platform::Prompts& pr, platform::SerialPort& comm1,
                 platform::UserSettings& us, platform::Paths pa, usbcontrol::UsbIo& usb, Config cfg)
    : loop(l),
      prompts(pr),
      comm1Port(comm1),
      userSettings(us),
      paths(std::move(pa)),
      USB_IO1(usb),
      config(cfg),
      forms(l),
      // The receiver's bytes keep coming while a box is open: they wait in
      // the port's own input, not in the driver's few kilobytes.
      comm1Pump_(l.addInputPump([&comm1] { comm1.takeWaiting(); })) {}

// The pump goes first, so the loop no longer calls into the port for this program. The forms are
// destroyed here because the subsystem state, declared after the registry, would otherwise be gone
// before them.
Program::~Program() {
  loop.removeInputPump(comm1Pump_);
  forms.destroyAll();
}

ui::GPS& Program::gps() { return forms.get<ui::GPS>(); }
ui::NavigationFm& Program::nav() { return forms.get<ui::NavigationFm>(); }
ui::frmOptions& Program::options() { return forms.get<ui::frmOptions>(); }
ui::SatelliteFm& Program::satellites() { return forms.get<ui::SatelliteFm>(); }
ui::ChannelFm& Program::channels() { return forms.get<ui::ChannelFm>(); }
ui::ErrorFm& Program::errors() { return forms.get<ui::ErrorFm>(); }
ui::OuterSpace& Program::outerSpace() { return forms.get<ui::OuterSpace>(); }
prodtest::Test& Program::testForm() { return forms.get<prodtest::Test>(); }
prodtest::TestOptions& Program::testOptions() { return forms.get<prodtest::TestOptions>(); }

bool Program::rs232() { return options().IO_Mode[0].value(); }
bool Program::binaryData() { return options().GPSDataType[1].value(); }
// Anything but a set IO_Mode(0) counts as "USB", even when neither bus button is set.
std::string Program::IoMode() { return rs232() ? "RS232" : "USB"; }
bool Program::running() { return gps().RunFlag.checked(); }

}  // namespace skytally
