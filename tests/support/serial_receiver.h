#pragma once
// The simulated receiver at the far end of the in-memory serial port, as a
// receiver on a real line: what the program writes reaches it, its output
// leaves at its line rate (the baud of its options) whether or not anyone
// listens, waits in a UART driver's 4 KB until the program takes it, and is
// lost where it meets a closed port or a full driver buffer. Time is the virtual
// loop's; it steps every 10 ms.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/memory_serial_port.h"
#include "platform/virtual_event_loop.h"
#include "tools/sim/line.h"
#include "tools/sim/options.h"
#include "tools/sim/receiver.h"

namespace testsupport {

class SerialReceiver {
 public:
  SerialReceiver(platform::MemorySerialPort& port, platform::VirtualEventLoop& loop, skytally::sim::Options options);
  ~SerialReceiver() { *alive_ = false; }
  SerialReceiver(const SerialReceiver&) = delete;
  SerialReceiver& operator=(const SerialReceiver&) = delete;

  const skytally::sim::Receiver& receiver() const { return receiver_; }

  // What the line makes of each message the receiver says (noise, other
  // messages put between): the messages that go out in its place.
  std::function<std::vector<skytally::sim::Bytes>(const skytally::sim::Bytes&)> onLine;

 private:
  void step();

  platform::MemorySerialPort& port_;
  platform::VirtualEventLoop& loop_;
  skytally::sim::UtcTime start_;
  std::uint64_t startMs_;
  std::uint64_t lineAt_;
  skytally::sim::Line line_;
  skytally::sim::Receiver receiver_;
  std::size_t outputsTaken_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace testsupport
