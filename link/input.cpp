#include "link/input.h"

#include <algorithm>
#include <iterator>

#include "link/word.h"
#include "state/program.h"
#include "windows/gps.h"

namespace skytally::link {

bool replaying(Program& p) { return p.rec.replaying(); }

ReceiveState& receiveStateOf(Program& p, BinarySource source) {
  return source == BinarySource::OwnUsb ? p.sample.rx : p.rx;
}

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

WordSource::WordSource(Program& p, BinarySource source, std::size_t count, Record record)
    : p_(p),
      rx_(receiveStateOf(p, source)),
      selected_(source == BinarySource::Selected),
      serial_(selected_ && p.rs232()),
      record_(record),
      count_(count) {
  // Nothing runs in a quiet yield, so the serial words that wait may be taken
  // together; not those recorded one by one as they come.
  if (serial_ && !replay() && !(record_ == Record::EachWord && p_.rec.RecordActive() == 1)) openQuiet();
}

bool WordSource::replay() const { return selected_ && replaying(p_); }

void WordSource::openQuiet() {
  quiet_ = true;
  auto& port = p_.gps().Comm1;
  const std::size_t count = std::min(count_, std::size(quietValues_));
  std::uint8_t bytes[512];
  while (quietCount_ < count && p_.loop.quietYields() >= 2) {
    const std::size_t want =
        std::min({std::size_t{p_.loop.quietYields() / 2}, count - quietCount_, sizeof bytes / 2});
    const std::size_t got = port.readBytes(std::span(bytes, 2 * want));
    for (std::size_t k = 0; k + 1 < got; k += 2) {
      quietValues_[quietCount_++] = static_cast<std::uint16_t>(bytes[k + 1] << 8 | bytes[k]);
    }
    p_.loop.skipQuietYields(static_cast<std::uint32_t>(got / 2 * 2));
    if (got % 2 == 1) {
      p_.loop.skipQuietYields(2);
      low_ = bytes[got - 1];
      break;
    }
    if (got < 2 * want) break;
  }
  taken_ = quietCount_;
}

std::optional<TakenWord> WordSource::next() {
  ++taken_;
  TakenWord w;
  if (low_) {
    // Its yields were counted when the words opened.
    const auto high = readSerialByte(p_);
    if (!high) return std::nullopt;
    w.value = static_cast<std::uint16_t>(*high << 8 | *low_);
    low_.reset();
    return w;
  }
  p_.loop.doEvents();
  if (replay()) {
    w.from = TakenWord::From::Replay;
    w.n = static_cast<std::uint8_t>(takeReplayItem(p_).copy(w.text, sizeof w.text));
  } else if (serial_) {
    const auto low = readSerialByte(p_);
    if (!low) return std::nullopt;
    p_.loop.doEvents();
    const auto high = readSerialByte(p_);
    if (!high) return std::nullopt;
    w.value = static_cast<std::uint16_t>(*high << 8 | *low);
  } else {
    w.from = TakenWord::From::Usb;
    char low[2];
    std::uint8_t nLow = 0;
    takeUsbByte(low, nLow);
    p_.loop.doEvents();
    takeUsbByte(w.text, w.n);
    std::copy_n(low, nLow, w.text + w.n);
    w.n = static_cast<std::uint8_t>(w.n + nLow);
    // A packet of the selected input is in the record already: its data
    // event wrote it whole. The sample application's own has no such event.
    if (selected_) return w;
  }
  if (record_ == Record::EachWord) record(w);
  return w;
}

// One byte's characters of UsbRxHex into chars (n of them), removed.
void WordSource::takeUsbByte(char* chars, std::uint8_t& n) {
  std::string& hex = rx_.UsbRxHex;
  const std::size_t k = std::min<std::size_t>(2, hex.size());
  std::copy_n(hex.begin(), k, chars);
  hex.erase(0, k);
  n = static_cast<std::uint8_t>(k);
}

void WordSource::record(const TakenWord& w) {
  if (p_.rec.RecordActive() != 1) return;
  char text[4];
  std::string_view item = w.chars();
  if (w.from == TakenWord::From::Serial) {
    wordHex(w.value, text);
    item = std::string_view(text, 4);
  } else if (w.from == TakenWord::From::Usb && !p_.rs232() && w.n == 4) {
    // A recording made on USB holds its packets' words as they came off the
    // wire (the data event's form), which its replay swaps back.
    const std::string wire = swapHalves(w.chars());
    std::copy_n(wire.begin(), 4, text);
    item = std::string_view(text, 4);
  }
  RecordReceivedItem(p_, item, ItemForm::Bare, taken_ == 1, taken_ == count_);
}

std::string takeReplayItem(Program& p) {
  std::string& line = p.rec.ReplayBuffer;
  std::string item = line.substr(0, 4);
  line.erase(0, item.size());
  return item;
}

void RecordReceivedItem(Program& p, std::string_view item, ItemForm form, bool first, bool last) {
  if (p.rec.RecordActive() != 1) return;
  const bool sentence = form == ItemForm::Sentence;
  const bool endsLine = sentence && last && !first;
  std::string text;
  if (sentence && first) text.push_back('$');
  if (endsLine) text.push_back('*');
  text.append(item);
  if (sentence && !endsLine) text.push_back(',');
  const auto& sink = endsLine ? p.hooks.RecordLine : p.hooks.RecordItem;
  if (sink) sink(text);
}

}  // namespace skytally::link
