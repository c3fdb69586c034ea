// The program: its windows drawn by the Qt front end, the receiver on the
// system's serial ports or USB, its files in the user's configuration folder.
//
//   orvanta [--sample] [--test]   see app/start_options.h
#include <QApplication>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "app/start_options.h"
#include "commands/settings_ini.h"
#include "platform/hidapi/hidapi_hid.h"
#include "platform/paths.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/guard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"
#include "platform/qt/session.h"
#include "platform/termios_serial_port.h"
#include "platform/user_settings.h"
#include "state/program.h"
#include "ui/about_splash.h"
#include "ui/startup.h"
#include "usbcontrol/usb_io_control.h"

int main(int argc, char** argv) {
  platform::qt::prepareSession();
  QApplication app(argc, argv);
  platform::qt::quietDisplayLoss();
  // A file-size limit fails the write (and the recording says so) instead of
  // ending the program.
  std::signal(SIGXFSZ, SIG_IGN);
  // The program decides when it ends (its End), not the last window.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::qt::QtEventLoop loop;
  platform::qt::QtPrompts prompts(loop);
  const platform::Paths paths = platform::Paths::fromEnvironment();
  platform::TermiosSerialPort comm1;
  platform::FileUserSettings userSettings(paths);
  platform::hidapi::HidapiHid hid;
  skytally::usbcontrol::USB_IO usb(loop, hid);
  platform::TermiosSerialPort sampleComm;

  skytally::Config config;
  if (const char* vid = std::getenv(skytally::kUsbVendorIdVariable)) {
    if (auto id = skytally::ParseUsbVendorId(vid)) {
      config.usbVendorId = *id;
    } else {
      std::cerr << "orvanta: " << skytally::kUsbVendorIdVariable << "=" << vid
                << " ignored: the vendor ID is one to four digits 0-9 (1240 for 0x1240)\n";
    }
  }
  // Qt has taken its own arguments out by now.
  const skytally::StartOptions startOptions = skytally::ParseStartOptions(argc, argv);
  for (const std::string& arg : startOptions.unknown) {
    std::cerr << "orvanta: " << arg << " ignored (" << skytally::kUsage << ")\n";
  }

  skytally::Program program(loop, prompts, comm1, userSettings, paths, usb, config);
  program.sample.hid = &hid;
  program.sample.comm = &sampleComm;
  program.wire();
  // Before the settings load, so the first write does not fail for want of it.
  (void)skytally::commands::EnsureSettingsFolder(program);
  // The About box's system-information tool, when one is configured.
  if (const char* tool = std::getenv("SKYTALLY_SYSINFO")) skytally::ui::SetSystemInfoTool(program, tool);
  // Declared after the program, so it goes first.
  platform::qt::FormsView view(program.forms);

  platform::qt::runGuarded([&] {
    skytally::ui::StartProgram(program);
    skytally::OpenStartWindows(program, startOptions);
  });
  return QApplication::exec();
}
