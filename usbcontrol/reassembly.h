#pragma once
// Whole NMEA sentences and whole native binary packets out of the data bytes
// of successive input reports (at most 15 bytes each).
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skytally::usbcontrol {

// "$" starts (or restarts) a sentence, LF ends it; bytes outside a sentence
// are ignored. A sentence is delivered with its "$", CR and LF.
class SentenceDecoder {
 public:
  // Everything dropped: waiting for "$" (a new run's first sentence is whole).
  void reset() { *this = SentenceDecoder(); }
  // Far beyond any sentence (82 characters): a "$" that no LF follows within
  // this many bytes was no sentence, and is dropped.
  static constexpr std::size_t kMaxSentence = 1024;

  // The sentence this byte completes, if it completes one.
  std::optional<std::string> feed(std::uint8_t byte);
  bool collecting() const { return state_ == 1; }

 private:
  int state_ = 0;  // 0 waiting for "$", 1 collecting
  std::string text_;
};

// One packet as delivered: the five header words in conventional order
// ("81FF" first), the data words and checksum as received (low byte first),
// then "FF81"; the ID and data word count of its header.
struct Packet {
  std::string text;
  std::int16_t id = 0;
  std::int16_t count = 0;
};

// The header words as four-digit texts, indexed 1 to 5 (0 unused).
using HeaderWords = std::array<std::string, 6>;

// Hunts for FF 81, collects the four header words after it, checks the
// header checksum and takes the count + 1 words of the body that the header
// announces (a header that announces more than any message's body is bad).
// The next packet's FF 81 is hunted afresh, so packets sent back to back are
// all delivered, and FF 81 inside the data ends nothing. A damaged packet
// costs itself only: the bytes after the FF 81 of a bad header, and the body
// of a packet whose data checksum fails (delivered all the same, for its
// reader to count), are hunted through again, since the next packet may
// start among them (a byte lost on the line).
class PacketDecoder {
 public:
  // Packet states: 1 hunting for the sync, 2 to 5 header word 2 to 5, 6 body.
  static constexpr std::int16_t kHunting = 1;
  static constexpr std::int16_t kBody = 6;

  // Takes one byte; the packets it completes wait for take(), in order.
  void push(std::uint8_t byte);
  // The next packet completed, if any.
  std::optional<Packet> take();
  // Everything dropped: hunting afresh (a new run's first packet is whole).
  void reset() { *this = PacketDecoder(); }

  // The header state machine alone, one byte as hex text (one or two
  // digits): states 1 to 5; any other state starts it afresh without using
  // the byte.
  void AppendPacketByte(std::string_view byteText);

  std::int16_t state() const { return state_; }
  const HeaderWords& HdrWord() const { return hdrWord_; }
  // ID and data word count of the last header that passed its check (0
  // before the first).
  std::int16_t PacketID() const { return packetId_; }
  std::int16_t PacketCount() const { return packetCount_; }
  // Headers that failed their check or announced too long a body; the
  // control never reports it.
  std::int16_t badHeaders() const { return badHeaders_; }
  bool headerMismatch() const { return mismatch_; }

 private:
  void restart();
  void step(std::uint8_t byte);

  // Hunting from the first byte on (a machine that started outside its
  // states would spend the first byte on restarting).
  std::int16_t state_ = kHunting;
  // "FF" once FF was seen while hunting (other bytes keep it; the next 81
  // completes the sync).
  std::string sync_;
  std::array<std::string, 6> collecting_{};  // header words 2..5 as they arrive
  HeaderWords hdrWord_{};
  std::string text_;
  std::size_t bodyBytesLeft_ = 0;
  std::int16_t packetId_ = 0;
  std::int16_t packetCount_ = 0;
  std::int16_t badHeaders_ = 0;
  bool mismatch_ = false;
  // The bytes since the last FF 81 taken for a sync, for the hunt to go
  // through again when the packet fails; bytes waiting to be stepped.
  std::vector<std::uint8_t> sinceSync_;
  std::deque<std::uint8_t> pending_;
  std::deque<Packet> ready_;
};

// Header checksum of HdrWord(1) to HdrWord(4): the two's complement of the
// 16-bit sum of their values, as four upper-case hex digits.
std::string CalcHdrChkSum(std::span<const std::string> hdrWord);
// The same rule over DataWord(6) to DataWord(count); an empty range (or one
// past the array) gives "0000" for what it lacks.
std::string CalcDataChkSum(std::span<const std::string> dataWord, std::int32_t packetDataCount);
// True when HdrWord(5) is not the checksum of HdrWord(1) to HdrWord(4).
bool HdrChkSumMismatch(std::span<const std::string> hdrWord);

// Value of a word text: its leading hex digits (either case), 0 for none;
// only the low 16 bits count.
std::uint16_t wordTextValue(std::string_view text);

}  // namespace skytally::usbcontrol
