// Arbitrary bytes through the NMEA receive paths into the real decoder and
// lists: the serial line reader and dispatcher on an in-memory port, and
// whole lines into the dispatcher as the USB and replay paths hand them. The
// first byte picks the path and the settings: bits 0-1 the path, 2 the data
// type of the line paths, 4 record, 5 a running production test, 3 and 6-7
// its step (2 to 9). Nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "commands/run_choice.h"
#include "link/nmea_dispatch.h"
#include "link/receive_loop.h"
#include "prodtest/forms.h"
#include "tests/support/headless_program.h"
#include "ui/gps_form.h"
#include "ui/options_form.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  // One program for all inputs (building one is what would take the time);
  // each input starts from fresh state, empty displays and an empty port.
  static testsupport::HeadlessProgram h;
  skytally::Program& p = h.p();
  h.freshInput();
  p.hooks.RecordItem = [](std::string_view) {};
  p.hooks.RecordLine = [](std::string_view) {};
  p.hooks.RecordLineStart = [](std::string_view) {};
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[(mode & 0x04) != 0 ? 1 : 0].setValue(true);
  // Recording into the quiet sink above.
  if ((mode & 0x10) != 0) skytally::commands::RecordingOpened(p, "fuzz.gps", "fuzz.ini");
  p.test.TestRunning = (mode & 0x20) != 0 ? 1 : 0;
  p.test.TestStep = static_cast<std::int16_t>(2 + ((mode >> 3) & 1) + 2 * ((mode >> 6) & 3));
  // The GSV signal check runs only in a three-dimensional fix.
  if (p.test.TestRunning == 1 && (mode & 0x40) != 0) p.testForm().TstNavMode.setCaption("3-D");
  (void)p.gps().Comm1.setPortOpen(true);
  if ((mode & 0x03) == 0) {
    // The serial path reads NMEA only with NMEA data selected.
    p.options().GPSDataType[0].setValue(true);
    h.port.arrive(text);
    // Passes until the port is drained (each good sentence empties it).
    for (int pass = 0; pass < 64 && h.port.waiting() != 0; ++pass) skytally::link::ReceiveLoop(p);
    return 0;
  }
  if ((mode & 0x03) >= 2) skytally::commands::ReplayStarted(p);
  // One dispatch per line, as the USB event and the replay hand them.
  std::string_view rest = text;
  while (!rest.empty()) {
    const std::size_t lf = rest.find('\n');
    const std::string_view line = rest.substr(0, lf == std::string_view::npos ? rest.size() : lf + 1);
    rest.remove_prefix(line.size());
    if (p.rec.replaying()) p.rec.ReplayBuffer = std::string(line);
    skytally::link::DispatchNmeaSentence(p, line);
  }
  return 0;
}
