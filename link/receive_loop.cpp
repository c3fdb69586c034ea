#include "link/receive_loop.h"

#include <algorithm>

#include "link/binary_framers.h"
#include "link/nmea_dispatch.h"
#include "link/nmea_line.h"
#include "platform/scoped_flag.h"
#include "platform/serial_port.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::link {

namespace {

constexpr std::uint32_t kMinPassMs = 100;

void handleBinaryByte(Program& p, std::uint8_t byte) {
  if (p.config.keldorOption && p.rx.KeldorSwitchedToBinary != 1) {
    if (p.hooks.ReadKeldorPacket) p.hooks.ReadKeldorPacket(byte);
  } else {
    ReadBinaryPacket(p, byte);
  }
  if (p.rx.DataBad == 1 || p.rx.HdrBad == 1) {
    // Whatever else is waiting belongs to a broken message: start afresh.
    (void)p.gps().Comm1.clearInput();
    p.rx.DataBad = 0;
    p.rx.HdrBad = 0;
  }
}

void handleNmeaByte(Program& p, std::uint8_t byte) {
  if (p.rx.RxState == 7) return;
  ReadNmeaLine(p, byte);
  // Then a sentence held back while a group was read, if any. What a handler
  // that ran meanwhile closed the port on (the run stopped) is the run's no
  // more: nothing of it is decoded after the stop, or in the next run.
  while (p.rx.RxState == 7) {
    if (!p.gps().Comm1.portOpen()) {
      ReceiveState& rx = p.rx;
      for (std::string* line : {&rx.NmeaHeldLine, &rx.NmeaGSV1Line, &rx.NmeaGSV2Line, &rx.NmeaGSV3Line}) {
        line->clear();
      }
      break;
    }
    DispatchNmeaSentence(p, p.rx.NmeaLine);
    p.loop.doEvents();
    if (!TakeHeldNmeaLine(p)) break;
  }
  p.rx.RxState = 1;
}

}  // namespace

void ReceiveLoop(Program& p) {
  if (p.rx.receiving) return;
  platform::ScopedFlag guard(p.rx.receiving);
  if (p.gps().Comm1.commEvent() != platform::comm_event::kReceive) {
    p.loop.doEvents();
    return;
  }
  // Every message that waits is read, and what arrives meanwhile too, but a
  // pass ends once it has run a polling interval (at a message's end), so
  // that a line that never pauses still lets the timer's other work run.
  const std::uint32_t start = p.loop.nowMs();
  const std::uint32_t budget = std::max(p.nav().Timer1.interval(), kMinPassMs);
  while (p.gps().Comm1.inBufferCount().valueOr(0) > 0 && static_cast<std::uint32_t>(p.loop.nowMs() - start) < budget) {
    p.nav().dataRx.setBackColor(forms::color::kGreen);
    p.loop.doEvents();
    const auto byte = p.gps().Comm1.readByte();
    if (!byte) continue;  // taken meanwhile by a handler: nothing to hand on
    if (p.binaryData()) {
      handleBinaryByte(p, *byte);
    } else {
      handleNmeaByte(p, *byte);
    }
  }
}

}  // namespace skytally::link
