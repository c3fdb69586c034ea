/*
 * Supplies message words from the serial port, the USB hex text or a replayed line, and records or
 * gives back what was taken. WordSource first takes the serial words already waiting, then next()
 * fetches the rest one by one, yielding to the event loop in between. A yield can stop or restart
 * the run, so the serial reads and put-backs compare the epoch stored for the pass with the
 * present one, and MessageScope keeps an epoch and a recording for the message in hand.
 */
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

std::uint64_t LinkEpoch(Program& p) {
  // Run changes are shifted above the port's open changes, so one comparison notices either.
  return static_cast<std::uint64_t>(p.rec.runChanges()) << 32 | p.gps().Comm1.openChanges();
}

// Outside a receive pass there is no epoch to outlive, so the answer is true.
bool PassCurrent(Program& p) { return !p.rx.receiving || LinkEpoch(p) == p.rx.passEpoch; }

bool PassTimeSpent(Program& p) {
  const ReceiveState& rx = p.rx;
  // A budget of 0 means no time limit.
  return rx.receiving && rx.passBudgetMs != 0 && static_cast<std::uint32_t>(p.loop.nowMs() - rx.passStartMs) >= rx.passBudgetMs;
}

bool PassMustEnd(Program& p) { return !PassCurrent(p) || PassTimeSpent(p); }

bool HuntMustEnd(Program& p) {
  // The yield comes first so that a Stop handled in it is seen by the check below.
  p.loop.doEvents();
  return PassMustEnd(p);
}

MessageScope::MessageScope(Program& p, std::string header, BinarySource source)
    : p_(p), outer_(std::move(p.rx.message)) {
  // The enclosing message was moved to outer_ before this overwrites it, and the destructor puts
  // it back, so scopes may nest when a yield dispatches another message.
  p.rx.message = MessageContext{source == BinarySource::Selected, LinkEpoch(p), p.rec.openRecording(), std::move(header)};
}

MessageScope::~MessageScope() { p_.rx.message = std::move(outer_); }

bool MessageCurrent(Program& p) {
  const auto& m = p.rx.message;
  // With no message open, or one from the program's own USB path, run changes do not matter.
  return !m || !m->followsRun || m->epoch == LinkEpoch(p);
}

bool MessageRecorded(Program& p) {
  const auto& m = p.rx.message;
  // A recording opened after the message began has another number, so it does not receive the
  // message's tail.
  return m && m->recording != 0 && m->recording == p.rec.openRecording();
}

void RecordMessage(Program& p, std::string_view body) {
  if (!MessageRecorded(p)) return;
  if (p.hooks.RecordLineStart) p.hooks.RecordLineStart(p.rx.message->header);
  if (p.hooks.RecordItem && !body.empty()) p.hooks.RecordItem(body);
}

// At 1 ms a character this allows 104 ms.
std::uint32_t serialByteWaitMs(Program& p) { return 4 * p.gps().Comm1.charTimeMs() + 100; }

namespace {

// Waits up to waitMs for a byte that has not arrived yet.
[[gnu::noinline]] std::optional<std::uint8_t> waitForByte(Program& p, std::uint32_t waitMs) {
  if (!p.gps().Comm1.portOpen()) return std::nullopt;
  p.loop.runUntilReadable(
      p.gps().Comm1.readyHandle(),
      [&p] {
        auto& port = p.gps().Comm1;
        // The wait also ends on a closed port, a finished loop or a changed run, not just on a
        // byte.
        return !port.portOpen() || port.inBufferCount().valueOr(0) > 0 || p.loop.ended() || !PassCurrent(p);
      },
      waitMs);
  // A Stop, a Run or a reopened port meanwhile: what comes now is another run's.
  if (!PassCurrent(p)) return std::nullopt;
  return p.gps().Comm1.readByte();
}

}  // namespace

std::optional<std::uint8_t> readSerialByte(Program& p) { return readSerialByte(p, serialByteWaitMs(p)); }

std::optional<std::uint8_t> readSerialByte(Program& p, std::uint32_t waitMs) {
  // Checked before reading, so a stale reader does not consume bytes of the next run.
  if (!PassCurrent(p)) return std::nullopt;
  if (auto b = p.gps().Comm1.readByte()) return b;
  return waitForByte(p, waitMs);
}

void PutBackSerialBytes(Program& p, std::span<const std::uint8_t> bytes) {
  if (!bytes.empty() && PassCurrent(p)) p.gps().Comm1.putBack(bytes);
}

void PutBackSerialBytes(Program& p, std::string_view chars) {
  PutBackSerialBytes(p, std::span(reinterpret_cast<const std::uint8_t*>(chars.data()), chars.size()));
}

WordSource::WordSource(Program& p, BinarySource source, std::size_t count)
    : p_(p),
      rx_(receiveStateOf(p, source)),
      selected_(source == BinarySource::Selected),
      serial_(selected_ && p.rs232()),
      count_(std::min(count, kMaxBodyWords)) {
  // Nothing runs in a quiet yield, so the serial words that wait may be taken together.
  if (serial_ && !replay()) openQuiet();
}

bool WordSource::replay() const { return selected_ && replaying(p_); }

void WordSource::keepSerial(std::uint8_t b) {
  // Bytes beyond the array are not kept, so recordText and putBack work on those that fit.
  if (serialCount_ < std::size(serialBytes_)) serialBytes_[serialCount_++] = b;
}

void WordSource::openQuiet() {
  quiet_ = true;
  if (!PassCurrent(p_)) return;
  auto& port = p_.gps().Comm1;
  const std::size_t count = count_;
  std::uint8_t bytes[512];
  // Each serial word costs two yields, one per byte. With 7 quiet yields left and 10 words wanted,
  // 3 words are asked for, or 6 bytes.
  while (quietCount_ < count && p_.loop.quietYields() >= 2) {
    const std::size_t want =
        std::min({std::size_t{p_.loop.quietYields() / 2}, count - quietCount_, sizeof bytes / 2});
    const std::size_t got = port.readBytes(std::span(bytes, 2 * want));
    for (std::size_t k = 0; k < got; ++k) keepSerial(bytes[k]);
    for (std::size_t k = 0; k + 1 < got; k += 2) {
      quietValues_[quietCount_++] = static_cast<std::uint16_t>(bytes[k + 1] << 8 | bytes[k]);
    }
    p_.loop.skipQuietYields(static_cast<std::uint32_t>(got / 2 * 2));
    // With 5 bytes read, two words are complete and the fifth byte is a low byte. Both yields of
    // its word are skipped here, and next() later fetches the high byte without yielding.
    if (got % 2 == 1) {
      p_.loop.skipQuietYields(2);
      low_ = bytes[got - 1];
      break;
    }
    // A short read means the port has no more waiting; next() waits for the rest.
    if (got < 2 * want) break;
  }
  taken_ = quietCount_;
}

// Returns nothing when a serial byte fails to arrive. USB and replay do not fail this way: when
// their text runs out, the word comes back with fewer than four characters.
std::optional<TakenWord> WordSource::next() {
  ++taken_;
  TakenWord w;
  if (low_) {
    // Its yields were counted when the words opened (its low byte is kept).
    const auto high = readSerialByte(p_);
    if (!high) return std::nullopt;
    keepSerial(*high);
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
    keepSerial(*low);
    p_.loop.doEvents();
    const auto high = readSerialByte(p_);
    if (!high) return std::nullopt;
    keepSerial(*high);
    w.value = static_cast<std::uint16_t>(*high << 8 | *low);
  } else {
    w.from = TakenWord::From::Usb;
    char low[2];
    std::uint8_t nLow = 0;
    takeUsbByte(low, nLow);
    p_.loop.doEvents();
    // The low byte comes first on the wire but last in the text: "FF81" gives low "FF", then "81"
    // here, and the word reads "81FF".
    takeUsbByte(w.text, w.n);
    std::copy_n(low, nLow, w.text + w.n);
    w.n = static_cast<std::uint8_t>(w.n + nLow);
    // A recording made on USB holds its packets' words as they came off the
    // wire (the data event's form), which its replay swaps back. Without a
    // recording to take it, no text is kept.
    if (MessageRecorded(p_)) {
      if (!p_.rs232() && w.n == 4) {
        usbText_.append(low, nLow);
        usbText_.append(w.text, 2);
      } else {
        usbText_.append(w.chars());
      }
    }
  }
  return w;
}

std::string WordSource::recordText() const {
  // Replayed words are not added to this text, so a replay through the USB path returns it empty.
  if (!serial_) return usbText_;
  std::string text;
  text.reserve(serialCount_ * 2);
  char digits[4];
  // Bytes FF 81 become "81FF"; a last byte without its partner is left out.
  for (std::size_t k = 0; k + 1 < serialCount_; k += 2) {
    wordHex(static_cast<std::uint16_t>(serialBytes_[k + 1] << 8 | serialBytes_[k]), digits);
    text.append(digits, 4);
  }
  return text;
}

void WordSource::putBack() {
  if (!serial_) return;
  // A low byte whose high byte never came is among them.
  PutBackSerialBytes(p_, std::span<const std::uint8_t>(serialBytes_, serialCount_));
  // Emptied so that a second call does not give the same bytes back twice.
  serialCount_ = 0;
}

// One byte's characters of UsbRxHex into chars (n of them), removed.
void WordSource::takeUsbByte(char* chars, std::uint8_t& n) {
  std::string& hex = rx_.UsbRxHex;
  // Near the end of the text one character or none may be left, and n tells the caller how many
  // were copied.
  const std::size_t k = std::min<std::size_t>(2, hex.size());
  std::copy_n(hex.begin(), k, chars);
  hex.erase(0, k);
  n = static_cast<std::uint8_t>(k);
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
  // A sentence's first item becomes "$item,", a middle one "item," and the last "*item". An item
  // both first and last counts as first, so it starts a line and does not end one.
  const bool endsLine = sentence && last && !first;
  std::string text;
  if (sentence && first) text.push_back('$');
  if (endsLine) text.push_back('*');
  text.append(item);
  if (sentence && !endsLine) text.push_back(',');
  const auto& sink = endsLine ? p.hooks.RecordLine : sentence && first ? p.hooks.RecordLineStart : p.hooks.RecordItem;
  if (sink) sink(text);
}

}  // namespace skytally::link
