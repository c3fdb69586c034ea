#include "link/receive_loop.h"

#include <algorithm>
#include <string_view>

#include "link/binary_framers.h"
#include "link/input.h"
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
  // A broken message costs itself only: the framers hunt on through what
  // follows it, and nothing that waits is thrown away.
  p.rx.DataBad = 0;
  p.rx.HdrBad = 0;
}

// The sentences the NMEA reader holds for later: a held-back sentence and a
// GPGSV group's lines.
void dropHeldSentences(ReceiveState& rx) {
  rx.NmeaHeldLine.clear();
  ClearGsvGroupLines(rx);
}

void handleNmeaByte(Program& p, std::uint8_t byte) {
  if (p.rx.RxState == 7) return;
  ReadNmeaLine(p, byte);
  // Then a sentence held back while a group was read, if any. What a handler
  // that ran meanwhile stopped, started or reopened the port on is the run's
  // no more: nothing of it is decoded after the stop, or in the next run.
  while (p.rx.RxState == 7) {
    if (!PassCurrent(p)) {
      dropHeldSentences(p.rx);
      break;
    }
    DispatchNmeaSentence(p, p.rx.NmeaLine);
    p.loop.doEvents();
    // Sentences that each hold the next back (a group's first member again
    // and again) run on like a hunt: once the pass has spent its time, the
    // one held goes back to the port for the next pass.
    if (PassTimeSpent(p) && !p.rx.NmeaHeldLine.empty()) {
      PutBackSerialBytes(p, std::string_view(p.rx.NmeaHeldLine));
      dropHeldSentences(p.rx);
      break;
    }
    if (!TakeHeldNmeaLine(p)) break;
  }
  p.rx.RxState = 1;
}

// A pass in another run or port opening than the last: whatever a framer
// held of the last one's bytes is none of this one's.
void startAfresh(ReceiveState& rx) {
  rx.RxState = 1;
  rx.SyncWindow.clear();
  for (auto& part : rx.HdrWordPart) part.clear();
  dropHeldSentences(rx);
}

}  // namespace

void ReceiveLoop(Program& p, PassEnd end) {
  if (p.rx.receiving) return;
  ReceiveState& rx = p.rx;
  rx.passEpoch = LinkEpoch(p);
  if (rx.passEpoch != rx.lastPassEpoch) {
    startAfresh(rx);
    rx.lastPassEpoch = rx.passEpoch;
  }
  platform::ScopedFlag guard(rx.receiving);
  const int event = p.gps().Comm1.commEvent();
  // Bytes taken before the device went away are read all the same.
  if (event != platform::comm_event::kReceive && event != platform::comm_event::kDeviceLost) {
    p.loop.doEvents();
    return;
  }
  // Every message that waits is read, and what arrives meanwhile too, but a
  // pass ends once it has run a polling interval (at a message's end), so
  // that a line that never pauses still lets the timer's other work run.
  // The hunts inside the framers look at the same clock (HuntMustEnd).
  rx.passStartMs = p.loop.nowMs();
  rx.passBudgetMs = end == PassEnd::WhenEmpty ? 0 : std::max(p.nav().Timer1.interval(), kMinPassMs);
  while (!PassMustEnd(p) && p.gps().Comm1.inBufferCount().valueOr(0) > 0) {
    p.nav().dataRx.setBackColor(forms::color::kGreen);
    p.loop.doEvents();
    if (!PassCurrent(p)) break;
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
