/*
 * Plays the device side of a report exchange, driven by two callbacks of the fake device. Output
 * reports switch the simulated receiver on or off, fill and deliver its incoming bytes, or
 * acknowledge; a read brings line and receiver up to the loop's time and offers at most one
 * report. Messages go through enqueue and put into the line, while running byte offsets tell when
 * each was fully offered.
 */
#include "tests/support/usb_receiver.h"

#include <algorithm>
#include <chrono>

namespace testsupport {

namespace {
constexpr std::size_t kMaxData = 15;
constexpr std::size_t kInputLength = 17;
}  // namespace

UsbReceiver::UsbReceiver(platform::FakeHid& hid, platform::VirtualEventLoop& loop, skytally::sim::Options options,
                         skytally::sim::UtcTime start, std::string path, std::uint16_t vendorId,
                         std::uint16_t productId)
    : device_(&hid.plugIn(std::move(path), vendorId, productId)), loop_(loop), options_(options), start_(start) {
  device_->onOutput = [this](std::span<const std::uint8_t> r) { onOutput(r); };
  device_->onRead = [this] { onRead(); };
}

// The callbacks capture this, so the device must not keep them.
UsbReceiver::~UsbReceiver() {
  device_->onOutput = nullptr;
  device_->onRead = nullptr;
}

void UsbReceiver::powerOn() {
  lineCleared();
  // The line comes before the receiver, whose callback puts messages into it.
  line_ = std::make_unique<skytally::sim::Line>(options_.baud);
  lineAt_ = loop_.elapsed();
  talksFrom_ = lineAt_ + powerUpDelayMs_;
  const auto now = start_ + std::chrono::milliseconds(loop_.elapsed());
  receiver_ = std::make_unique<skytally::sim::Receiver>(options_, now,
                                                        [this](const skytally::sim::Bytes& m) { enqueue(m); });
  receiver_->onSwitch = [this](skytally::sim::Protocol) {
    line_->clear();
    lineCleared();
  };
  pending_.clear();
  acknowledged_ = true;
}

void UsbReceiver::enqueue(const std::vector<std::uint8_t>& message) {
  if (!onLine) {
    put(message);
    return;
  }
  for (const auto& out : onLine(message)) put(out);
}

void UsbReceiver::put(const std::vector<std::uint8_t>& message) {
  // Recorded before the line can refuse it, so a refused message still shows, as lost.
  said_.push_back(Said{message, loop_.elapsed(), std::nullopt, false});
  if (!line_->enqueue(message)) {
    said_.back().lost = true;
    return;
  }
  queuedEnd_ += message.size();
  inLine_.emplace_back(said_.size() - 1, queuedEnd_);
}

void UsbReceiver::lineCleared() {
  for (const auto& [index, end] : inLine_) said_[index].lost = true;
  inLine_.clear();
  // Dropped bytes are never offered, so the next message's end counts from here; otherwise its
  // offer time would come late.
  queuedEnd_ = offeredBytes_;
}

// With 20 bytes offered and messages ending at 30 and 42, a report of 15 makes 35: the first gets
// its time, the second waits.
void UsbReceiver::offered(std::size_t n) {
  offeredBytes_ += n;
  std::size_t done = 0;
  while (done < inLine_.size() && inLine_[done].second <= offeredBytes_) {
    said_[inLine_[done].first].offeredAtMs = loop_.elapsed();
    ++done;
  }
  inLine_.erase(inLine_.begin(), inLine_.begin() + static_cast<std::ptrdiff_t>(done));
}

void UsbReceiver::onOutput(std::span<const std::uint8_t> report) {
  if (report.size() < 3) return;
  const std::uint8_t command = report[1];
  const std::uint8_t value = report[2];
  switch (command) {
    case 2:
      incoming_.push_back(value);
      break;
    case 3:
      if (receiver_) {
        receiver_->receive(incoming_);
        ++messagesIn_;
      }
      incoming_.clear();
      break;
    case 6:
      // The value must match the outstanding report's sequence byte, and counts once, so a
      // repeated acknowledge cannot push nextOfferAt_ back.
      if (!pending_.empty() && value == pending_[1] && !acknowledged_) {
        acknowledged_ = true;
        nextOfferAt_ = loop_.elapsed() + ackLatencyMs_;
        // The loop wakes when the device has its next report ready.
        if (ackLatencyMs_ != 0) loop_.callAt(nextOfferAt_, [] {});
      }
      break;
    case 17:
      power_.push_back(value);
      if (value == 255 || value == 2) {
        powerOn();
      } else {
        receiver_.reset();
        line_.reset();
        lineCleared();
      }
      break;
    default:
      break;
  }
}

void UsbReceiver::onRead() {
  if (!receiver_) return;
  const std::uint64_t now = loop_.elapsed();
  line_->advance(std::chrono::milliseconds(now - lineAt_));
  lineAt_ = now;
  receiver_->advanceTo(start_ + std::chrono::milliseconds(now));
  // No new bytes leave the line until the outstanding report is acknowledged.
  if (!acknowledged_) {
    device_->queueInput(pending_);
    ++repeats_;
    return;
  }
  if (now < talksFrom_ || now < nextOfferAt_) return;
  const auto ready = line_->ready();
  if (ready.empty()) return;
  const std::size_t n = std::min(ready.size(), kMaxData);
  // Runs 1 to 15, then 1 again, so successive reports differ in their sequence byte even at equal
  // length: counter 3 with 15 bytes gives 0x3F.
  counter_ = static_cast<std::uint8_t>(counter_ % 15 + 1);
  pending_.assign(kInputLength, 0);
  pending_[1] = static_cast<std::uint8_t>(counter_ << 4 | n);
  std::copy_n(ready.begin(), n, pending_.begin() + 2);
  line_->consume(n);
  offered(n);
  acknowledged_ = false;
  device_->queueInput(pending_);
  ++reportsSent_;
}

}  // namespace testsupport
