// Arbitrary bytes through the native binary receive paths: the serial receive
// loop (pull framer and readers on an in-memory port) and the push framer fed
// byte by byte as the USB reader and the replay feed it, into the real decoder
// (displays, lists, sky plot, reply boxes answered OK). The first byte picks
// the path and the settings: bits 0-1 the path, 2 the replay's bus, 4 record,
// 5 a running production test, 3 and 6-7 its step (2 to 9). Nothing may
// crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "commands/run_choice.h"
#include "link/binary_dispatch.h"
#include "link/binary_framers.h"
#include "link/receive_loop.h"
#include "link/word.h"
#include "prodtest/forms.h"
#include "tests/support/headless_program.h"
#include "ui/gps_form.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/views.h"

namespace {

void quiet(skytally::Program& p) {
  p.hooks.RecordItem = [](std::string_view) {};
  p.hooks.RecordLine = [](std::string_view) {};
  p.hooks.RecordLineStart = [](std::string_view) {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  // One program for all inputs (building one is what would take the time);
  // each input starts from fresh state, empty displays and an empty port.
  static testsupport::HeadlessProgram h(skytally::Config{.keldorOption = false});
  skytally::Program& p = h.p();
  h.freshInput();
  quiet(p);
  p.options().GPSDataType[1].setValue(true);
  // Recording into the quiet sink above.
  if ((mode & 0x10) != 0) skytally::commands::RecordingOpened(p, "fuzz.gps", "fuzz.ini");
  p.test.TestRunning = (mode & 0x20) != 0 ? 1 : 0;
  p.test.TestStep = static_cast<std::int16_t>(2 + ((mode >> 3) & 1) + 2 * ((mode >> 6) & 3));
  (void)p.gps().Comm1.setPortOpen(true);
  switch (mode & 0x03) {
    case 0:  // the serial receive loop, all at once and then in two arrivals
      p.options().IO_Mode[0].setValue(true);
      h.port.arrive(bytes);
      skytally::link::ReceiveLoop(p);
      h.port.arrive(bytes.first(bytes.size() / 2));
      h.port.arriveAfter(3, std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2),
                                                     bytes.end()));
      skytally::link::ReceiveLoop(p);
      break;
    case 1:  // the push framer on the serial bus: bodies come from the port
      p.options().IO_Mode[0].setValue(true);
      h.port.arrive(bytes);
      for (std::uint8_t b : bytes) skytally::link::ProcessBinaryByte(p, b);
      break;
    case 2: {  // the push framer on USB, with the caller's part as the USB reader does it
      p.options().IO_Mode[1].setValue(true);
      for (std::uint8_t b : bytes) {
        if (p.rx.RxState < 6) {
          skytally::link::ProcessBinaryByte(p, b);
          continue;
        }
        char t[2];
        skytally::link::byteHex(b, t);
        p.rx.UsbRxHex.append(t, 2);
        if (p.rx.UsbRxHex.size() >= 24 && p.rx.UsbRxHex.compare(p.rx.UsbRxHex.size() - 4, 4, "FF81") == 0) {
          p.rx.UsbRxHex = p.rx.UsbRxHex.substr(20, p.rx.UsbRxHex.size() - 24);
          skytally::link::DispatchBinaryMsg(p, p.rx.RxMsgId, p.rx.RxWordCount);
          p.rx.RxState = 1;
        }
      }
      break;
    }
    default: {  // a replayed line: header halves through the push framer, the rest from the line
      p.options().IO_Mode[(mode & 0x04) != 0 ? 1 : 0].setValue(true);
      skytally::commands::ReplayStarted(p);
      const std::string line(bytes.begin(), bytes.end());
      p.rec.ReplayBuffer = line.size() > 20 ? line.substr(20) : std::string();
      for (std::size_t w = 0; w + 4 <= std::min<std::size_t>(line.size(), 20); w += 4) {
        const std::string word = line.substr(w, 4);
        skytally::link::ProcessBinaryByte(p, std::string_view(word).substr(2, 2));
        skytally::link::ProcessBinaryByte(p, std::string_view(word).substr(0, 2));
      }
      break;
    }
  }
  return 0;
}
