#pragma once
// The serial line of the simulated receiver: whole messages wait in a
// bounded queue and leave at the line rate (baud / 10 bytes a second). A
// message that does not fit is dropped, never waited for.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <vector>

namespace skytally::sim {

class Line {
 public:
  using Duration = std::chrono::microseconds;

  explicit Line(int baud);

  // Queues a whole message; false (and dropped) when the queue is full.
  bool enqueue(std::span<const std::uint8_t> message);
  // Time passes: that many more bytes may leave.
  void advance(Duration dt);
  // The bytes allowed to leave now; the caller writes them and says how
  // many went with consume().
  std::span<const std::uint8_t> ready();
  void consume(std::size_t n);
  void clear();

  std::size_t queued() const { return bytes_.size(); }
  std::size_t capacity() const { return capacity_; }
  std::uint64_t dropped() const { return dropped_; }
  // How long until the next byte may leave (zero when one may now; the
  // maximum when nothing waits).
  Duration untilNextByte() const;

 private:
  double bytesPerUs_;
  double credit_ = 0;
  double maxCredit_;
  std::size_t capacity_;
  std::deque<std::uint8_t> bytes_;
  std::vector<std::uint8_t> window_;
  std::uint64_t dropped_ = 0;
};

}  // namespace skytally::sim
