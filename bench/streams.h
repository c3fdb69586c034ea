#pragma once
// Byte streams for the receive-path benchmarks: what the simulated receiver
// sends, or any file of received bytes, cut into the pieces that one receive
// pass finds waiting in the port.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace bench {

using Bytes = std::vector<std::uint8_t>;

struct Stream {
  std::string name;
  bool binary = false;
  Bytes bytes;
  // Where each receive pass's bytes begin and end in `bytes`: a whole binary
  // message or NMEA sentence, with any bytes before it. A reader may take
  // more than its pass's piece (the serial path reads a GPGSV group in one
  // pass): it takes it from the pieces that follow.
  struct Piece {
    std::size_t begin;
    std::size_t end;
  };
  std::vector<Piece> pieces;
  // Binary messages whose header checks out, or NMEA sentences ("$" to LF).
  std::int64_t messages = 0;
};

// `seconds` of the simulated receiver's output from a fixed start, clean.
Stream simStream(bool binary, int seconds);

// A file of received bytes; empty bytes when it cannot be read.
Stream fileStream(const std::string& path, bool binary);

// The reference loops the paths are compared with: the 16-bit sum of the
// stream's words (binary) or the number of its line ends (NMEA).
std::uint64_t sumOfWords(const Bytes& bytes);
std::uint64_t lineEnds(const Bytes& bytes);

}  // namespace bench
