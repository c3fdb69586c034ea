#include "tests/support/serial_receiver.h"

#include <chrono>

namespace testsupport {

namespace {
constexpr std::uint32_t kStepMs = 10;
// A UART driver's receive buffer: what the line delivers waits there until
// the program takes it.
constexpr std::size_t kDriverBufferBytes = 4096;
}  // namespace

SerialReceiver::SerialReceiver(platform::MemorySerialPort& port, platform::VirtualEventLoop& loop,
                               skytally::sim::Options options)
    : port_(port),
      loop_(loop),
      start_(*options.start),
      startMs_(loop.elapsed()),
      lineAt_(loop.elapsed()),
      line_(options.baud),
      receiver_(options, *options.start,
                [this](const skytally::sim::Bytes& m) {
                  if (!onLine) {
                    line_.enqueue(m);
                    return;
                  }
                  for (const auto& out : onLine(m)) line_.enqueue(out);
                }),
      // What the program wrote before the receiver was there never reached it.
      outputsTaken_(port.outputs().size()) {
  // Output queued in the old protocol is stale after a switch.
  receiver_.onSwitch = [this](skytally::sim::Protocol) { line_.clear(); };
  port_.setDriverBufferSize(kDriverBufferBytes);
  step();
}

void SerialReceiver::step() {
  const auto& outputs = port_.outputs();
  if (outputsTaken_ > outputs.size()) outputsTaken_ = 0;  // a test cleared them
  for (; outputsTaken_ < outputs.size(); ++outputsTaken_) receiver_.receive(outputs[outputsTaken_]);
  const std::uint64_t now = loop_.elapsed();
  line_.advance(std::chrono::milliseconds(now - lineAt_));
  lineAt_ = now;
  receiver_.advanceTo(start_ + std::chrono::milliseconds(now - startMs_));
  const auto ready = line_.ready();
  if (!ready.empty()) {
    port_.arrive(ready);
    line_.consume(ready.size());
  }
  loop_.callAfter(kStepMs, [this, alive = alive_] {
    if (*alive) step();
  });
}

}  // namespace testsupport
