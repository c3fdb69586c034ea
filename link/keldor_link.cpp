#include "link/keldor_link.h"

#include <array>
#include <string>

#include "link/input.h"
#include "link/pkt_stats.h"
#include "link/word.h"
#include "platform/ansi_text.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::link {

namespace {

constexpr std::uint8_t kAt = 0x40;  // "@"
constexpr int kFirstPayloadByte = 5;
constexpr int kMinLength = 7;  // "@@", the letters, the checksum, CR LF
constexpr int kMaxLength = static_cast<int>(std::tuple_size_v<KeldorByteArray>) - 1;

constexpr std::array<KeldorMsgRow, 17> kRows{{
    {'A', 'd', "AD", 11},
    {'A', 'e', "AE", 11},
    {'A', 'f', "AF", 15},
    {'A', 'g', "AG", 8},
    {'A', 's', "AS", 20},
    {'A', 't', "AT", 8},
    {'A', 'w', "AW", 8},
    {'A', 'z', "AZ", 11},
    {'B', 'b', "BB", 92},
    {'B', 'j', "BJ", 8},
    {'B', 'o', "BO", 8},
    {'C', 'f', "CF", 7},
    {'C', 'j', "CJ", 294},
    {'E', 'a', "EA", 76},
    {'E', 'n', "EN", 69},
    {'F', 'a', "FA", 9},
    {'W', 'b', "WB", 8},
}};

std::string hexPair(std::uint8_t b) {
  char text[2];
  byteHex(b, text);
  return {text, 2};
}

// The framer is back to hunting, whatever the message was.
void huntAgain(ReceiveState& rx) {
  rx.RxState = 1;
  rx.SyncWindow.clear();
  for (auto& w : rx.HdrWords) w.clear();
}

// The start of the message in the received-data box: "@@" and the letters.
void showStart(Program& p) {
  std::string text;
  for (int k = 1; k <= 4; ++k) text += platform::AnsiShown(p.rx.KeldorBytes[static_cast<std::size_t>(k)]);
  auto& box = p.nav().NavRxData;
  box.setForeColor(forms::color::kBlack);
  box.setText(std::move(text));
}

}  // namespace

std::span<const KeldorMsgRow> KeldorMsgLengths() { return kRows; }

const KeldorMsgRow* FindKeldorMsg(std::uint8_t first, std::uint8_t second) {
  for (const auto& row : kRows) {
    if (static_cast<std::uint8_t>(row.first) == first && static_cast<std::uint8_t>(row.second) == second) return &row;
  }
  return nullptr;
}

std::uint8_t KeldorChecksum(const KeldorByteArray& bytes, int length) {
  if (length < kMinLength || length > kMaxLength) return 0;
  std::uint8_t x = 0;
  for (int i = 3; i <= length - 3; ++i) x ^= bytes[static_cast<std::size_t>(i)];
  return x;
}

namespace {

// The message as a recording holds it, after its ID: "@@", the letters
// again, then bytes 5 to `end`, in hex pairs.
std::string recordedBody(const KeldorByteArray& bytes, int end) {
  std::string text = "4040";
  for (int k = 3; k <= end; ++k) text += hexPair(bytes[static_cast<std::size_t>(k)]);
  return text;
}

}  // namespace

bool CheckKeldorChkSum(Program& p, const KeldorByteArray& bytes, int length) {
  const bool good = length >= kMinLength && length <= kMaxLength &&
                    bytes[static_cast<std::size_t>(length - 2)] == KeldorChecksum(bytes, length);
  if (good) p.nav().NavRxData.setForeColor(forms::color::kBlack);
  CountDataPacket(p, good);
  return good;
}

void ReadKeldorBody(Program& p, const KeldorMsgRow& row) {
  const int length = row.length;
  bool complete = length >= kMinLength && length <= kMaxLength;
  // The bytes taken, to go back to the hunt when the message fails: the
  // next one may start inside it (a byte lost on the line).
  std::uint8_t taken[kMaxLength];
  std::size_t nTaken = 0;
  for (int i = kFirstPayloadByte; complete && i <= length; ++i) {
    p.loop.doEvents();
    // Only the serial port carries "@@" messages: with USB chosen meanwhile
    // the rest of the message cannot come.
    const auto b = p.rs232() ? readSerialByte(p) : std::nullopt;
    if (!b) {
      complete = false;
      break;
    }
    p.rx.KeldorBytes[static_cast<std::size_t>(i)] = *b;
    taken[nTaken++] = *b;
    p.loop.doEvents();
  }
  const std::span<const std::uint8_t> body(taken, nTaken);
  if (!complete) {
    // Cut short: a bad packet, nothing decoded; cut by the end of its run,
    // none of the next run's.
    if (MessageCurrent(p)) {
      CountDataPacket(p, false);
      PutBackSerialBytes(p, body);
    }
  } else {
    // The check's yield; a Stop in it ends the message unread.
    p.loop.doEvents();
    if (MessageCurrent(p)) {
      // Whole, good or bad, in the recording it began in.
      if (MessageRecorded(p)) RecordMessage(p, recordedBody(p.rx.KeldorBytes, length));
      if (CheckKeldorChkSum(p, p.rx.KeldorBytes, length)) {
        // Two bytes where the line end was due that are none (a line end
        // lost on the line) may be the next message's "@@": back to the hunt.
        const auto isLineEnd = [](std::uint8_t b) { return b == '\r' || b == '\n'; };
        if (nTaken >= 2 && !(isLineEnd(taken[nTaken - 2]) && isLineEnd(taken[nTaken - 1]))) {
          PutBackSerialBytes(p, body.last(2));
        }
        // The decoder works on its own copy: handlers that run in its yields
        // and boxes never see it change, and it may empty it.
        KeldorByteArray bytes = p.rx.KeldorBytes;
        p.rx.KeldorBytes.fill(0);
        if (p.hooks.DecodeKeldorMsg) p.hooks.DecodeKeldorMsg(row.name, bytes);
      } else {
        PutBackSerialBytes(p, body);
      }
    }
  }
  p.rx.KeldorBytes.fill(0);
}

void ReadKeldorPacket(Program& p, std::uint8_t byte) {
  ReceiveState& rx = p.rx;
  if (rx.RxState != 1) {
    // Another framer's state: this byte only brings the hunt back.
    rx.SyncWindow.clear();
    rx.RxState = 1;
    return;
  }
  if (byte != kAt) return;
  // The partner of a lone "@" at the end of what arrived is waited for.
  const auto partner = readSerialByte(p);
  rx.SyncWindow.clear();
  if (!partner || *partner != kAt) return;

  MessageScope message(p, std::string());
  rx.HdrWords[1] = "4040";
  rx.KeldorBytes.fill(0);
  rx.KeldorBytes[1] = kAt;
  rx.KeldorBytes[2] = kAt;
  p.loop.doEvents();

  // The ID letters; only the serial port carries them. An "@" where the
  // first letter was due makes the "@@" before it the sync ("@@@Ea"). A run
  // of them begins nothing: at the end of the pass's time its last two go
  // back, to start the next pass where this one stopped.
  const auto letter = [&p] { return p.rs232() ? readSerialByte(p) : std::nullopt; };
  std::optional<std::uint8_t> first = letter();
  std::optional<std::uint8_t> second;
  while (first && *first == kAt) {
    if (HuntMustEnd(p)) {
      constexpr std::uint8_t kSync[] = {kAt, kAt};
      PutBackSerialBytes(p, kSync);
      huntAgain(rx);
      return;
    }
    first = letter();
  }
  p.loop.doEvents();
  if (first) second = letter();
  if (!first || !second) {
    // The message stopped before its ID: nothing to count it as.
    huntAgain(rx);
    return;
  }
  rx.KeldorBytes[3] = *first;
  rx.KeldorBytes[4] = *second;
  const std::string id = hexPair(*first) + hexPair(*second);
  rx.HdrWords[2] = id;
  rx.message->header = id;
  const KeldorMsgRow* row = FindKeldorMsg(*first, *second);
  if (row != nullptr) rx.RxWordCount = static_cast<std::int16_t>(row->length);
  rx.RxState = 6;
  if (p.rs232()) {
    if (!replaying(p)) showStart(p);
    if (row != nullptr) {
      ReadKeldorBody(p, *row);
    } else {
      // An ID the program does not know has no length: its body is not
      // read, and the hunt goes on from its second letter (which may be
      // the "@" of the next message).
      PutBackSerialBytes(p, std::span<const std::uint8_t>(&*second, 1));
    }
  }
  rx.KeldorBytes.fill(0);
  huntAgain(p.rx);
}

void SendKeldorMsg(Program& p, std::string_view framed) {
  p.loop.doEvents();
  auto& port = p.gps().Comm1;
  const std::size_t lettersEnd = std::min<std::size_t>(framed.size(), 4);
  for (std::size_t i = 0; i < lettersEnd; ++i) (void)port.output(framed.substr(i, 1));
  // The pairs run up to the line end.
  const std::size_t end = framed.ends_with("\r\n") ? framed.size() - 2 : framed.size();
  for (std::size_t i = lettersEnd; i + 1 < end; i += 2) {
    const int hi = hexDigit(framed[i]);
    const int lo = hexDigit(framed[i + 1]);
    const std::uint8_t b = static_cast<std::uint8_t>((hi < 0 ? 0 : hi) << 4 | (lo < 0 ? 0 : lo));
    (void)port.output(std::span<const std::uint8_t>(&b, 1));
  }
  (void)port.output(std::string_view("\r\n"));
}

}  // namespace skytally::link
