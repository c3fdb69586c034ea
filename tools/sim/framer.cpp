/*
 * Collects incoming bytes in one buffer and cuts frames from its front. push skips to the first
 * byte that can start a frame and hands the buffer to the parser for that byte. A parser answers
 * Wait and leaves the buffer alone while the frame is incomplete, or Again after removing at least
 * one byte, so the loop in push always ends. Frames that fail their check are handed out too, with
 * good left false.
 */
#include "tools/sim/framer.h"

#include <algorithm>

#include "link/nmea_checksum.h"
#include "tools/sim/keldor.h"

namespace skytally::sim {

namespace {

constexpr std::uint8_t kSync1 = 0xFF, kSync2 = 0x81;

// Reads word i, not byte i, low byte first: FF 81 at the front reads as 0x81FF. The caller must
// make sure that byte 2 * i + 1 exists.
std::uint16_t wordAt(const std::vector<std::uint8_t>& b, std::size_t i) {
  return static_cast<std::uint16_t>(b[2 * i] | (b[2 * i + 1] << 8));
}

// Adds the words from "from" up to but not including "to", modulo 65536. A block that ends in its
// checksum word sums to zero when intact.
std::uint16_t sumOf(const std::vector<std::uint8_t>& b, std::size_t from, std::size_t to) {
  std::uint16_t s = 0;
  for (std::size_t i = from; i < to; ++i) s = static_cast<std::uint16_t>(s + wordAt(b, i));
  return s;
}

bool startsFrame(const std::vector<std::uint8_t>& b, std::size_t i) {
  if (b[i] == '$') return true;
  // A lone '@' at the end of the buffer counts as a start, since its second byte may come with the
  // next push; FF below is treated alike.
  if (b[i] == '@') return i + 1 == b.size() || b[i + 1] == '@';
  return b[i] == kSync1 && (i + 1 == b.size() || b[i + 1] == kSync2);
}

bool isUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

}  // namespace

void Framer::drop(std::size_t n) { buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(n)); }

std::vector<Frame> Framer::push(std::span<const std::uint8_t> bytes) {
  std::vector<Frame> out;
  buf_.insert(buf_.end(), bytes.begin(), bytes.end());
  for (;;) {
    std::size_t i = 0;
    while (i < buf_.size() && !startsFrame(buf_, i)) ++i;
    stats_.skipped += i;
    drop(i);
    if (buf_.empty()) break;
    const Step step = buf_[0] == '$' ? sentence(out) : buf_[0] == '@' ? keldor(out) : binary(out);
    if (step == Step::Wait) break;
  }
  return out;
}

Framer::Step Framer::sentence(std::vector<Frame>& out) {
  std::size_t end = 1;
  for (; end < buf_.size(); ++end) {
    if (buf_[end] == '\n') break;
    if (startsFrame(buf_, end) && end + 1 < buf_.size()) {
      // Another frame begins before this one ended: this one is lost.
      out.push_back(Frame{.kind = Frame::Kind::Nmea, .sentence = std::string(buf_.begin() + 1, buf_.begin() + static_cast<std::ptrdiff_t>(end))});
      drop(end);
      return Step::Again;
    }
  }
  if (end >= buf_.size()) {
    if (buf_.size() <= kMaxSentence) return Step::Wait;
    stats_.skipped += 1;
    drop(1);
    return Step::Again;
  }
  std::string text(buf_.begin() + 1, buf_.begin() + static_cast<std::ptrdiff_t>(end));
  drop(end + 1);
  if (!text.empty() && text.back() == '\r') text.pop_back();
  Frame f{.kind = Frame::Kind::Nmea};
  const auto star = text.rfind('*');
  if (star != std::string::npos && star + 3 == text.size() && isUpperHex(text[star + 1]) && isUpperHex(text[star + 2])) {
    const std::string_view body(text.data(), star);
    f.good = link::NmeaChecksumText(link::NmeaXor(body)) == text.substr(star + 1);
    f.sentence = std::string(body);
  } else {
    f.sentence = std::move(text);
  }
  out.push_back(std::move(f));
  return Step::Again;
}

Framer::Step Framer::binary(std::vector<Frame>& out) {
  if (buf_.size() < 10) return Step::Wait;
  const std::uint16_t count = wordAt(buf_, 2);
  // The limit on count keeps a header that sums to zero by chance from making the parser wait for
  // as many as 65535 words.
  if (sumOf(buf_, 0, 5) != 0 || count > kMaxWords) {
    ++stats_.badHeaders;
    stats_.skipped += 1;
    drop(1);
    return Step::Again;
  }
  Frame f{.kind = Frame::Kind::Binary, .id = wordAt(buf_, 1), .count = count, .flags = wordAt(buf_, 3)};
  if (count == 0) {
    f.good = true;
    drop(10);
    out.push_back(std::move(f));
    return Step::Again;
  }
  // Five header words, the data and one checksum word: a count of 3 gives 9 words, or 18 bytes.
  const std::size_t words = 5 + std::size_t{count} + 1;
  if (buf_.size() < 2 * words) return Step::Wait;
  f.good = sumOf(buf_, 5, words) == 0;
  for (std::size_t i = 5; i < words - 1; ++i) f.data.push_back(wordAt(buf_, i));
  if (f.good) {
    drop(2 * words);
  } else {
    // The body may have swallowed the start of the next frame: look again
    // from just past this header's sync.
    drop(1);
  }
  out.push_back(std::move(f));
  return Step::Again;
}

Framer::Step Framer::keldor(std::vector<Frame>& out) {
  if (buf_.size() < 4) return Step::Wait;
  const auto length = keldorCommandLength(static_cast<char>(buf_[2]), static_cast<char>(buf_[3]));
  if (!length) {
    // Not a command this receiver takes: look again one byte on.
    stats_.skipped += 1;
    drop(1);
    return Step::Again;
  }
  const std::size_t n = *length;
  if (buf_.size() < n) return Step::Wait;
  Frame f{.kind = Frame::Kind::Keldor};
  f.letters = {static_cast<char>(buf_[2]), static_cast<char>(buf_[3])};
  std::uint8_t x = 0;
  // The XOR leaves out the "@@" and the last three bytes. In a command of 8 bytes it covers bytes
  // 2 to 4, and the checksum, CR and LF are bytes 5, 6 and 7.
  for (std::size_t i = 2; i < n - 3; ++i) x ^= buf_[i];
  f.payload.assign(buf_.begin() + 4, buf_.begin() + static_cast<std::ptrdiff_t>(n - 3));
  f.good = buf_[n - 3] == x && buf_[n - 2] == '\r' && buf_[n - 1] == '\n';
  drop(f.good ? n : 1);
  out.push_back(std::move(f));
  return Step::Again;
}

}  // namespace skytally::sim
