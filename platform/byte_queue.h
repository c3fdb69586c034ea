#pragma once
// Received bytes waiting to be read, oldest first: appended at the back and
// taken one at a time from the front, which costs an index step (the receive
// paths take every byte on its own).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace platform {

class ByteQueue {
 public:
  std::size_t size() const { return bytes_.size() - head_; }
  bool empty() const { return head_ == bytes_.size(); }
  void clear() {
    bytes_.clear();
    head_ = 0;
  }
  // The oldest byte, removed; the queue must not be empty.
  std::uint8_t pop() { return bytes_[head_++]; }
  // Up to out.size() of the oldest bytes into out, removed; how many.
  std::size_t popInto(std::span<std::uint8_t> out) {
    const std::size_t n = std::min(out.size(), size());
    if (n == 0) return 0;
    std::memcpy(out.data(), bytes_.data() + head_, n);
    head_ += n;
    return n;
  }
  // Up to max of the oldest bytes onto out, through the first `stop` among
  // them, removed; how many.
  std::size_t popThrough(std::uint8_t stop, std::size_t max, std::string& out) {
    const std::size_t n = std::min(max, size());
    if (n == 0) return 0;
    const std::uint8_t* from = bytes_.data() + head_;
    const void* at = std::memchr(from, stop, n);
    const std::size_t k = at == nullptr ? n : static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - from) + 1;
    out.append(reinterpret_cast<const char*>(from), k);
    head_ += k;
    return k;
  }
  // Bytes given back in front of the oldest, to be taken again first.
  void prepend(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (head_ >= bytes.size()) {
      head_ -= bytes.size();
      std::memcpy(bytes_.data() + head_, bytes.data(), bytes.size());
      return;
    }
    bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(head_), bytes.begin(), bytes.end());
  }
  void append(const std::uint8_t* bytes, std::size_t n) {
    if (empty()) {
      clear();
    } else if (head_ >= kCompactAt && head_ * 2 >= bytes_.size()) {
      // What was read goes once it is the larger part.
      bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
      head_ = 0;
    }
    bytes_.insert(bytes_.end(), bytes, bytes + n);
  }

 private:
  static constexpr std::size_t kCompactAt = 4096;
  std::vector<std::uint8_t> bytes_;
  std::size_t head_ = 0;
};

}  // namespace platform
