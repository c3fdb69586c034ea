#include "tools/sim/line.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace skytally::sim {

Line::Line(int baud)
    : bytesPerUs_(baud / 10.0 / 1e6),
      // A blocked write must not turn into a burst later: at most 20 ms of
      // the line (16 bytes at least) is saved up.
      maxCredit_(std::max(16.0, baud / 10.0 * 0.02)),
      // Two seconds of the line.
      capacity_(std::max<std::size_t>(1024, static_cast<std::size_t>(baud / 10 * 2))) {}

bool Line::enqueue(std::span<const std::uint8_t> message) {
  if (bytes_.size() + message.size() > capacity_) {
    ++dropped_;
    return false;
  }
  bytes_.insert(bytes_.end(), message.begin(), message.end());
  return true;
}

void Line::advance(Duration dt) {
  if (bytes_.empty() || dt.count() <= 0) {
    credit_ = 0;  // an idle line saves nothing up
    return;
  }
  credit_ = std::min(maxCredit_, credit_ + static_cast<double>(dt.count()) * bytesPerUs_);
}

std::span<const std::uint8_t> Line::ready() {
  const auto n = std::min(bytes_.size(), static_cast<std::size_t>(credit_));
  window_.assign(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
  return window_;
}

void Line::consume(std::size_t n) {
  n = std::min(n, bytes_.size());
  bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(n));
  credit_ = std::max(0.0, credit_ - static_cast<double>(n));
}

void Line::clear() {
  bytes_.clear();
  credit_ = 0;
}

Line::Duration Line::untilNextByte() const {
  if (bytes_.empty()) return Duration::max();
  if (credit_ >= 1.0) return Duration::zero();
  return Duration{static_cast<Duration::rep>(std::ceil((1.0 - credit_) / bytesPerUs_))};
}

}  // namespace skytally::sim
