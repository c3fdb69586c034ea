#include "link/input.h"

#include <algorithm>

#include "link/word.h"
#include "state/program.h"
#include "windows/gps.h"

namespace skytally::link {

bool replaying(Program& p) { return p.rec.ReplayMode == 2 || p.rec.replayActive; }

std::uint32_t serialByteWaitMs(Program& p) { return 4 * p.gps().Comm1.charTimeMs() + 100; }

namespace {

// Waits up to waitMs for a byte that has not arrived yet.
[[gnu::noinline]] std::optional<std::uint8_t> waitForByte(Program& p, std::uint32_t waitMs) {
  if (!p.gps().Comm1.portOpen()) return std::nullopt;
  p.loop.runUntilReadable(
      p.gps().Comm1.readyHandle(),
      [&p] {
        auto& port = p.gps().Comm1;
        return !port.portOpen() || port.inBufferCount().valueOr(0) > 0 || p.loop.ended();
      },
      waitMs);
  return p.gps().Comm1.readByte();
}

}  // namespace

std::optional<std::uint8_t> readSerialByte(Program& p) {
  if (auto b = p.gps().Comm1.readByte()) return b;
  return waitForByte(p, serialByteWaitMs(p));
}

std::optional<std::uint8_t> readSerialByte(Program& p, std::uint32_t waitMs) {
  if (auto b = p.gps().Comm1.readByte()) return b;
  return waitForByte(p, waitMs);
}

namespace {

// One byte's characters of UsbRxHex into chars (n of them), removed.
void takeUsbByte(Program& p, char* chars, int& n) {
  std::string& hex = p.rx.UsbRxHex;
  n = static_cast<int>(std::min<std::size_t>(2, hex.size()));
  std::copy_n(hex.begin(), n, chars);
  hex.erase(0, static_cast<std::size_t>(n));
}

}  // namespace

bool takeLiveWord(Program& p, bool serial, LiveWord& w) {
  if (serial) {
    const auto low = readSerialByte(p);
    if (!low) return false;
    p.loop.doEvents();
    const auto high = readSerialByte(p);
    if (!high) return false;
    w.value = static_cast<std::uint16_t>(*high << 8 | *low);
    return true;
  }
  char low[2];
  int nLow = 0;
  takeUsbByte(p, low, nLow);
  p.loop.doEvents();
  int nHigh = 0;
  takeUsbByte(p, w.text, nHigh);
  std::copy_n(low, nLow, w.text + nHigh);
  w.n = nHigh + nLow;
  return true;
}

QuietWords takeQuietWords(Program& p, std::span<std::uint16_t> words) {
  QuietWords r;
  auto& port = p.gps().Comm1;
  std::uint8_t bytes[512];
  while (r.count < words.size() && p.loop.quietYields() >= 2) {
    const std::size_t want =
        std::min({std::size_t{p.loop.quietYields() / 2}, words.size() - r.count, sizeof bytes / 2});
    const std::size_t got = port.readBytes(std::span(bytes, 2 * want));
    for (std::size_t k = 0; k + 1 < got; k += 2) {
      words[r.count++] = static_cast<std::uint16_t>(bytes[k + 1] << 8 | bytes[k]);
    }
    p.loop.skipQuietYields(static_cast<std::uint32_t>(got / 2 * 2));
    if (got % 2 == 1) {
      p.loop.skipQuietYields(2);
      r.low = bytes[got - 1];
      return r;
    }
    if (got < 2 * want) break;
  }
  return r;
}

std::string takeReplayItem(Program& p) {
  std::string& line = p.rec.ReplayBuffer;
  std::string item = line.substr(0, 4);
  line.erase(0, item.size());
  return item;
}

void RecordReceivedItem(Program& p, std::string_view item, bool first, bool last) {
  if (p.rec.RecordActive != 1) return;
  const bool form = !p.binaryData();
  const bool endsLine = form && last && !first;
  std::string text;
  if (form && first) text.push_back('$');
  if (endsLine) text.push_back('*');
  text.append(item);
  if (form && !endsLine) text.push_back(',');
  const auto& sink = endsLine ? p.hooks.RecordLine : p.hooks.RecordItem;
  if (sink) sink(text);
}

}  // namespace skytally::link
