/*
 * Cuts a byte stream into NMEA sentences and native binary packets with two independent decoders.
 * The packet side queues incoming bytes in pending_ and steps them one at a time: AppendPacketByte
 * finds the sync and gathers the header as hex text, then step collects the body and moves the
 * finished packet to ready_, where take picks it up. Bytes after a sync are kept in sinceSync_, so
 * those of a failed packet can go through the hunt again. Both decoders hold partial input between
 * calls.
 */
#include "usbcontrol/reassembly.h"

#include <array>

#include "platform/hex.h"

namespace skytally::usbcontrol {

namespace {

constexpr std::uint8_t kLf = 10;
constexpr std::uint8_t kDollar = '$';
constexpr std::string_view kSyncText = "FF81";
constexpr std::size_t kWordChars = 4;

std::string fourHex(std::uint16_t v) {
  std::string s(4, '0');
  platform::wordHex(v, s.data());
  return s;
}

// A sum of 0x12345 is cut to 0x2345 and gives "DCBB". A sum of 0 gives 0x10000, which the cast
// turns into "0000".
std::string twosComplementText(std::uint32_t sum) { return fourHex(static_cast<std::uint16_t>(0x10000u - (sum & 0xFFFFu))); }

std::string itemAt(std::span<const std::string> words, std::size_t i) { return i < words.size() ? words[i] : std::string(); }

}  // namespace

std::uint16_t wordTextValue(std::string_view text) {
  std::uint32_t v = 0;
  for (char c : text) {
    const int d = platform::hexDigit(c);
    if (d < 0) break;
    // The mask keeps long texts from overflowing while the low 16 bits stay right: "12345" ends as
    // 0x2345.
    v = ((v << 4) | static_cast<std::uint32_t>(d)) & 0xFFFFFu;
  }
  return static_cast<std::uint16_t>(v);
}

std::string CalcHdrChkSum(std::span<const std::string> hdrWord) {
  std::uint32_t sum = 0;
  for (std::size_t i = 1; i <= 4; ++i) sum += wordTextValue(itemAt(hdrWord, i));
  return twosComplementText(sum);
}

std::string CalcDataChkSum(std::span<const std::string> dataWord, std::int32_t packetDataCount) {
  std::uint32_t sum = 0;
  for (std::int64_t i = 6; i <= packetDataCount && static_cast<std::size_t>(i) < dataWord.size(); ++i) {
    sum += wordTextValue(dataWord[static_cast<std::size_t>(i)]);
  }
  return twosComplementText(sum);
}

bool HdrChkSumMismatch(std::span<const std::string> hdrWord) { return itemAt(hdrWord, 5) != CalcHdrChkSum(hdrWord); }

std::optional<std::string> SentenceDecoder::feed(std::uint8_t byte) {
  std::optional<std::string> done;
  if (state_ == 1) {
    text_ += static_cast<char>(byte);
    if (byte == kLf) {
      state_ = 0;
      done = std::move(text_);
      text_.clear();
    } else if (text_.size() >= kMaxSentence) {
      state_ = 0;
      text_.clear();
    }
  }
  // Tested after the collecting branch, so a "$" inside a sentence discards what was gathered and
  // begins a new one.
  if (byte == kDollar) {
    state_ = 1;
    text_.assign(1, '$');
  }
  return done;
}

// Clears the packet in progress but not the last ID and count, the bad-header count, or
// sinceSync_, which step still needs and clears itself.
void PacketDecoder::restart() {
  sync_.clear();
  for (auto& c : collecting_) c.clear();
  for (auto& w : hdrWord_) w.clear();
  text_.clear();
  bodyBytesLeft_ = 0;
  state_ = kHunting;
}

void PacketDecoder::AppendPacketByte(std::string_view byteText) {
  std::string byte(byteText);
  if (byte.size() == 1) byte.insert(0, 1, '0');

  if (state_ == kHunting) {
    if (byte == "FF") {
      sync_ = "FF";
    } else if (byte == "81" && sync_ == "FF") {
      restart();
      hdrWord_[1] = "81FF";
      state_ = 2;
    } else {
      // An 81 that completes nothing leaves a text that no later 81 completes.
      if (byte == "81") sync_ = "81";
      for (auto& c : collecting_) c.clear();
    }
    return;
  }
  // step handles body bytes itself, so the body state gets here only when AppendPacketByte is
  // called directly.
  if (state_ < 2 || state_ > 5) {
    restart();
    return;
  }

  const auto k = static_cast<std::size_t>(state_);
  std::string& part = collecting_[k];
  part += byte;
  if (part.size() > kWordChars) {
    part.clear();
    state_ = kHunting;
    return;
  }
  if (part.size() < kWordChars) return;
  // Words arrive low byte first: E8 then 03 is gathered as "E803" and stored as "03E8".
  hdrWord_[k] = part.substr(2, 2) + part.substr(0, 2);
  ++state_;
  if (k < 5) return;

  mismatch_ = HdrChkSumMismatch(hdrWord_);
  if (mismatch_) {
    ++badHeaders_;
    state_ = kHunting;
    return;
  }
  // The data words and the checksum word. A count no message has (one that
  // passed the checksum by chance) would hold everything after it for a
  // body: the packet is bad, and the bytes after its header are hunted.
  const std::size_t bodyWords = static_cast<std::size_t>(wordTextValue(hdrWord_[3])) + 1;
  if (bodyWords > platform::kMaxBodyWords) {
    ++badHeaders_;
    state_ = kHunting;
    return;
  }
  packetId_ = static_cast<std::int16_t>(wordTextValue(hdrWord_[2]));
  packetCount_ = static_cast<std::int16_t>(wordTextValue(hdrWord_[3]));
  text_ = hdrWord_[1] + hdrWord_[2] + hdrWord_[3] + hdrWord_[4] + hdrWord_[5];
  // The checksum word is counted too, so a header announcing 0 data words still waits for 2 bytes.
  bodyBytesLeft_ = bodyWords * 2;
  state_ = kBody;
}

// step may put bytes back at the front of pending_, so the loop runs until the queue is empty. It
// ends because the bytes put back never include the sync that led to them.
void PacketDecoder::push(std::uint8_t byte) {
  pending_.push_back(byte);
  while (!pending_.empty()) {
    const std::uint8_t b = pending_.front();
    pending_.pop_front();
    step(b);
  }
}

std::optional<Packet> PacketDecoder::take() {
  if (ready_.empty()) return std::nullopt;
  Packet packet = std::move(ready_.front());
  ready_.pop_front();
  return packet;
}

void PacketDecoder::step(std::uint8_t byte) {
  char text[2];
  platform::byteHex(byte, text);
  if (state_ != kBody) {
    const std::int16_t before = state_;
    const std::int16_t bad = badHeaders_;
    AppendPacketByte(std::string_view(text, 2));
    // This byte completed the sync, so the record starts empty and holds only what follows FF 81.
    if (state_ == 2 && before == kHunting) {
      sinceSync_.clear();
    } else if (state_ != kHunting || before != kHunting) {
      sinceSync_.push_back(byte);
    }
    // A bad header: what followed its FF 81 is hunted through again.
    if (badHeaders_ != bad) pending_.insert(pending_.begin(), sinceSync_.begin(), sinceSync_.end());
    if (state_ == kHunting) sinceSync_.clear();
    return;
  }
  sinceSync_.push_back(byte);
  text_.append(text, 2);
  if (--bodyBytesLeft_ > 0) return;
  Packet packet{std::move(text_), packetId_, packetCount_};
  packet.text += kSyncText;
  // The body: data words and the checksum word, low byte first, behind the
  // eight header bytes.
  const std::size_t words = static_cast<std::size_t>(static_cast<std::uint16_t>(packetCount_)) + 1;
  // With 2 data words, words is 3 and sinceSync_ holds 8 + 6 = 14 bytes, so the body starts at
  // index 8.
  const std::size_t from = sinceSync_.size() - words * 2;
  std::array<std::uint16_t, platform::kMaxBodyWords> body;
  for (std::size_t k = 0; k < words; ++k) {
    body[k] = static_cast<std::uint16_t>(sinceSync_[from + 2 * k] | sinceSync_[from + 2 * k + 1] << 8);
  }
  const bool good = body[words - 1] == platform::checksumOf(std::span(body).first(words - 1));
  ready_.push_back(std::move(packet));
  if (!good) pending_.insert(pending_.begin(), sinceSync_.begin() + static_cast<std::ptrdiff_t>(from), sinceSync_.end());
  restart();
  sinceSync_.clear();
}

}  // namespace skytally::usbcontrol
