#include "link/input.h"

#include <algorithm>

#include "app/program.h"
#include "link/word.h"
#include "ui/gps_form.h"

namespace skytally::link {

bool replaying(Program& p) { return p.rec.ReplayMode == 2; }

std::uint32_t serialByteWaitMs(Program& p) { return 4 * p.gps().Comm1.charTimeMs() + 100; }

std::optional<std::uint8_t> readSerialByte(Program& p, std::uint32_t waitMs) {
  if (auto b = p.gps().Comm1.readByte()) return b;
  if (!p.gps().Comm1.portOpen()) return std::nullopt;
  p.loop.runUntil(
      [&p] {
        auto& port = p.gps().Comm1;
        return !port.portOpen() || port.inBufferCount().valueOr(0) > 0 || p.loop.ended();
      },
      waitMs);
  return p.gps().Comm1.readByte();
}

ByteText takeLiveByte(Program& p) {
  ByteText t;
  if (p.rs232()) {
    const auto b = readSerialByte(p, serialByteWaitMs(p));
    if (!b) {
      t.ok = false;
      return t;
    }
    byteHex(*b, t.c);
    t.n = 2;
    return t;
  }
  std::string& hex = p.rx.UsbRxHex;
  t.n = static_cast<std::uint8_t>(std::min<std::size_t>(2, hex.size()));
  std::copy_n(hex.begin(), t.n, t.c);
  hex.erase(0, t.n);
  return t;
}

std::string takeReplayItem(Program& p) {
  std::string& line = p.rec.ReplayBuffer;
  std::string item = line.substr(0, 4);
  line.erase(0, item.size());
  return item;
}

void RecordReceivedItem(Program& p, std::string_view item, bool first, bool last) {
  if (p.rec.RecordActive != 1) return;
  if (p.binaryData()) {
    if (p.hooks.RecordItem) p.hooks.RecordItem(item);
  } else if (first) {
    if (p.hooks.RecordItem) p.hooks.RecordItem("$" + std::string(item) + ",");
  } else if (last) {
    if (p.hooks.RecordLine) p.hooks.RecordLine("*" + std::string(item));
  } else {
    if (p.hooks.RecordItem) p.hooks.RecordItem(std::string(item) + ",");
  }
}

}  // namespace skytally::link
