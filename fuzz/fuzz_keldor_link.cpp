// Arbitrary bytes through the "@@" receive path of the Keldor build: the
// serial receive loop on an in-memory port hands them to the "@@" framer,
// which reads, checks and counts messages and hands good ones to the real
// decoder (labels, channel list, reply boxes answered OK, menu marks; a
// "WB" reply switches the loop to the native framer). The first byte picks
// the settings: bit 0 record, bit 1 1PPS logging (no counter library: every
// line "-- - --", no log file), bit 2 show the next En report, bits 3-4 the
// latitude/longitude format (1 to 4), bit 5 the bytes in two arrivals.
// Nothing may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "commands/run_choice.h"
#include "link/receive_loop.h"
#include "tests/support/headless_program.h"
#include "ui/gps_form.h"
#include "ui/options_form.h"
#include "ui/views.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  // One program for all inputs; each starts from fresh receive state, empty
  // displays and an empty port.
  static testsupport::HeadlessProgram h(skytally::Config{.keldorOption = true});
  skytally::Program& p = h.p();
  h.freshInput();
  // A counter library that is not there: the 1PPS step copes without one.
  p.pps.counter.setFileName("/nonexistent/libkvcnt95.so");
  p.hooks.RecordItem = [](std::string_view) {};
  p.hooks.RecordLine = [](std::string_view) {};
  p.hooks.RecordLineStart = [](std::string_view) {};
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[1].setValue(true);
  // Recording into the quiet sink above.
  if ((mode & 0x01) != 0) skytally::commands::RecordingOpened(p, "fuzz.gps", "fuzz.ini");
  p.rec.PpsLogging = (mode & 0x02) != 0 ? 1 : 0;
  p.rx.KeldorEnShow = (mode & 0x04) != 0 ? 1 : 0;
  p.ui.LatLonFormat = static_cast<std::int16_t>(1 + ((mode >> 3) & 3));
  (void)p.gps().Comm1.setPortOpen(true);
  if ((mode & 0x20) == 0) {
    h.port.arrive(bytes);
  } else {
    h.port.arrive(bytes.first(bytes.size() / 2));
    h.port.arriveAfter(3, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2),
                                                   bytes.end()));
  }
  skytally::link::ReceiveLoop(p);
  skytally::link::ReceiveLoop(p);
  return 0;
}
