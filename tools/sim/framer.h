#pragma once
// Cuts a byte stream into NMEA sentences ("$" ... LF), native binary frames
// (FF 81 ...) and "@@" commands of the lengths the timing receiver takes,
// verifying their checksums. Bytes that start neither
// are skipped; after a frame that fails, the search resumes one byte past
// its start, so a good frame behind a damaged one is still found.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace skytally::sim {

struct Frame {
  enum class Kind { Nmea, Binary, Keldor };
  Kind kind = Kind::Nmea;
  bool good = false;
  // NMEA: the text between "$" and "*" (the whole text after "$" when it has
  // no "*").
  std::string sentence;
  // Binary: the header fields and the data words (without the checksum).
  std::uint16_t id = 0, count = 0, flags = 0;
  std::vector<std::uint16_t> data;
  // "@@": the ID letters and the payload bytes.
  std::string letters;
  std::vector<std::uint8_t> payload;
};

struct FramerStats {
  std::size_t skipped = 0;     // bytes that started no frame
  std::size_t badHeaders = 0;  // FF 81 followed by a header that fails its checksum
};

class Framer {
 public:
  // Longest sentence and largest data word count taken for real.
  static constexpr std::size_t kMaxSentence = 200;
  static constexpr std::size_t kMaxWords = 300;

  // The frames completed by these bytes, bad ones included.
  std::vector<Frame> push(std::span<const std::uint8_t> bytes);
  const FramerStats& stats() const { return stats_; }

 private:
  enum class Step { Wait, Again };
  Step sentence(std::vector<Frame>& out);
  Step binary(std::vector<Frame>& out);
  Step keldor(std::vector<Frame>& out);
  void drop(std::size_t n);

  std::vector<std::uint8_t> buf_;
  FramerStats stats_;
};

}  // namespace skytally::sim
