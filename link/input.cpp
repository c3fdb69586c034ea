#include "link/input.h"

#include <algorithm>

#include "app/program.h"
#include "link/word.h"
#include "ui/gps_form.h"

namespace skytally::link {

bool replaying(Program& p) { return p.rec.ReplayMode == 2 || p.rec.replayActive; }

std::uint32_t serialByteWaitMs(Program& p) { return 4 * p.gps().Comm1.charTimeMs() + 100; }

namespace {

// Waits for a byte that has not arrived yet; waitMs is asked for only then.
template <class WaitMs>
std::optional<std::uint8_t> readOrWait(Program& p, WaitMs waitMs) {
  if (auto b = p.gps().Comm1.readByte()) return b;
  if (!p.gps().Comm1.portOpen()) return std::nullopt;
  p.loop.runUntil(
      [&p] {
        auto& port = p.gps().Comm1;
        return !port.portOpen() || port.inBufferCount().valueOr(0) > 0 || p.loop.ended();
      },
      waitMs());
  return p.gps().Comm1.readByte();
}

}  // namespace

std::optional<std::uint8_t> readSerialByte(Program& p) {
  return readOrWait(p, [&p] { return serialByteWaitMs(p); });
}

std::optional<std::uint8_t> readSerialByte(Program& p, std::uint32_t waitMs) {
  return readOrWait(p, [waitMs] { return waitMs; });
}

namespace {

constexpr int kTextByte = -1;
constexpr int kMissingByte = -2;

// One byte of a live word: its value off the serial port, or kTextByte with
// its characters from UsbRxHex in chars/n, or kMissingByte.
int takeLiveByte(Program& p, char* chars, int& n) {
  if (p.rs232()) {
    const auto b = readSerialByte(p);
    if (!b) return kMissingByte;
    byteHex(*b, chars);
    n = 2;
    return *b;
  }
  std::string& hex = p.rx.UsbRxHex;
  n = static_cast<int>(std::min<std::size_t>(2, hex.size()));
  std::copy_n(hex.begin(), n, chars);
  hex.erase(0, static_cast<std::size_t>(n));
  return kTextByte;
}

}  // namespace

bool takeLiveWord(Program& p, char (&text)[4], int& n, std::int32_t& serialValue) {
  char low[2];
  int nLow = 0;
  const int lowValue = takeLiveByte(p, low, nLow);
  if (lowValue == kMissingByte) return false;
  p.loop.doEvents();
  int nHigh = 0;
  const int highValue = takeLiveByte(p, text, nHigh);
  if (highValue == kMissingByte) return false;
  std::copy_n(low, nLow, text + nHigh);
  n = nHigh + nLow;
  serialValue = lowValue >= 0 && highValue >= 0 ? (highValue << 8 | lowValue) : -1;
  return true;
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
