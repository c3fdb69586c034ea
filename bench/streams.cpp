#include "bench/streams.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "tools/sim/receiver.h"

namespace bench {

namespace {

std::uint16_t wordAt(const Bytes& b, std::size_t i) {
  return static_cast<std::uint16_t>(b[i] | b[i + 1] << 8);
}

// Where the message whose header starts at i ends, or 0 when no good header
// starts there. A body has count + 1 words, as the readers take them. A
// message cut off by the end of the stream ends past it.
std::size_t messageEnd(const Bytes& b, std::size_t i) {
  if (i + 10 > b.size() || b[i] != 0xFF || b[i + 1] != 0x81) return 0;
  std::uint16_t sum = 0;
  for (std::size_t k = 0; k < 5; ++k) sum = static_cast<std::uint16_t>(sum + wordAt(b, i + 2 * k));
  if (sum != 0) return 0;
  const auto count = static_cast<std::int16_t>(wordAt(b, i + 4));
  const std::size_t body = count < 0 ? 0 : 2 * (static_cast<std::size_t>(count) + 1);
  return i + 10 + body;
}

// A capture usually ends inside a message: what the readers would wait for
// in vain is left out.
void cutBinary(Stream& s) {
  std::size_t begin = 0;
  std::size_t i = 0;
  while (i < s.bytes.size()) {
    const std::size_t end = messageEnd(s.bytes, i);
    if (end > s.bytes.size()) break;
    if (end != 0) {
      s.pieces.push_back({begin, end});
      ++s.messages;
      begin = i = end;
    } else {
      ++i;
    }
  }
  s.bytes.resize(begin);
}

// The end of the sentence that starts at or after i (just past its LF), or 0
// when the stream ends first.
std::size_t sentenceEnd(const Bytes& b, std::size_t i) {
  const auto lf = std::find(b.begin() + static_cast<std::ptrdiff_t>(i), b.end(), '\n');
  return lf == b.end() ? 0 : static_cast<std::size_t>(lf - b.begin()) + 1;
}

// Sentences, each with what came before it; one the stream cuts off is left
// out. The rest of a GPGSV group is the reader's to take from the pieces
// that follow (the benchmark's port hands them over when it asks).
void cutNmea(Stream& s) {
  const Bytes& b = s.bytes;
  std::size_t begin = 0;
  for (;;) {
    const auto dollar = std::find(b.begin() + static_cast<std::ptrdiff_t>(begin), b.end(), '$');
    if (dollar == b.end()) break;
    const std::size_t end = sentenceEnd(b, static_cast<std::size_t>(dollar - b.begin()));
    if (end == 0) break;
    s.pieces.push_back({begin, end});
    ++s.messages;
    begin = end;
  }
  s.bytes.resize(begin);
}

void cut(Stream& s) {
  if (s.binary) {
    cutBinary(s);
  } else {
    cutNmea(s);
  }
}

}  // namespace

Stream simStream(bool binary, int seconds) {
  namespace sim = skytally::sim;
  sim::Options options;
  options.protocol = binary ? sim::Protocol::Binary : sim::Protocol::Nmea;
  const sim::UtcTime start = *sim::parseUtc("2024-03-07T09:00:00");
  Stream s;
  s.name = binary ? "sim-binary" : "sim-nmea";
  s.binary = binary;
  sim::Receiver receiver(options, start, [&s](const sim::Bytes& m) { s.bytes.insert(s.bytes.end(), m.begin(), m.end()); });
  receiver.advanceTo(start + std::chrono::seconds{seconds});
  cut(s);
  return s;
}

Stream fileStream(const std::string& path, bool binary) {
  Stream s;
  s.name = "file";
  s.binary = binary;
  std::ifstream in(path, std::ios::binary);
  s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  cut(s);
  return s;
}

std::uint64_t sumOfWords(const Bytes& bytes) {
  std::uint16_t sum = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) sum = static_cast<std::uint16_t>(sum + wordAt(bytes, i));
  return sum;
}

std::uint64_t lineEnds(const Bytes& bytes) {
  return static_cast<std::uint64_t>(std::count(bytes.begin(), bytes.end(), std::uint8_t{'\n'}));
}

}  // namespace bench
