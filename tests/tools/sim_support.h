#pragma once
// Drives the simulated receiver in virtual time and reads back what it sent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/framer.h"
#include "tools/sim/options.h"
#include "tools/sim/receiver.h"

namespace simtest {

using namespace skytally::sim;
using std::chrono::seconds;

inline UtcTime startTime() { return *parseUtc("2024-03-05T10:20:30"); }

inline Options optionsFor(Protocol protocol, double noise = 0.0, int baud = 9600) {
  Options o;
  o.protocol = protocol;
  o.noise = noise;
  o.baud = baud;
  o.start = startTime();
  return o;
}

// The receiver with a sink that keeps every message.
class Harness {
 public:
  explicit Harness(const Options& o) : receiver(o, *o.start, [this](const Bytes& m) { messages.push_back(m); }) {}

  // The messages sent while time moves on to start + s.
  std::vector<Bytes> runTo(seconds s) {
    const std::size_t before = messages.size();
    receiver.advanceTo(startTime() + s);
    return {messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()};
  }
  // The messages sent in answer to these bytes.
  std::vector<Bytes> send(std::span<const std::uint8_t> bytes) {
    const std::size_t before = messages.size();
    receiver.receive(bytes);
    return {messages.begin() + static_cast<std::ptrdiff_t>(before), messages.end()};
  }
  std::vector<Bytes> send(std::string_view text) {
    return send(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  std::vector<Bytes> messages;
  Receiver receiver;
};

// The frames of messages sent one after the other on one line.
inline std::vector<Frame> framesOf(const std::vector<Bytes>& messages, FramerStats* stats = nullptr) {
  Framer framer;
  std::vector<Frame> out;
  for (const Bytes& m : messages) {
    auto f = framer.push(m);
    out.insert(out.end(), f.begin(), f.end());
  }
  if (stats) *stats = framer.stats();
  return out;
}

inline std::vector<std::string> fieldsOf(std::string_view sentence) {
  std::vector<std::string> out;
  std::size_t from = 0;
  for (;;) {
    const auto comma = sentence.find(',', from);
    out.emplace_back(sentence.substr(from, comma - from));
    if (comma == std::string_view::npos) return out;
    from = comma + 1;
  }
}

// Data word k (from 1) of a binary frame, and a 32-bit field with its low word at k.
inline std::uint16_t word(const Frame& f, std::size_t k) { return f.data.at(k - 1); }
inline std::int32_t longWord(const Frame& f, std::size_t k) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(word(f, k)) | (static_cast<std::uint32_t>(word(f, k + 1)) << 16));
}

inline std::string describe(const Frame& f) {
  if (f.kind == Frame::Kind::Nmea) return "$" + f.sentence + (f.good ? "" : " (bad)");
  return "message " + std::to_string(f.id) + " count " + std::to_string(f.count) + (f.good ? "" : " (bad)");
}

}  // namespace simtest
