#pragma once
// The simulated receiver itself, apart from any I/O: time is moved on by
// the caller, every whole second it hands the messages of that second to
// its sink, and it takes the program's bytes, following the protocol switch
// and answering queries. Tests drive it directly in virtual time.
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <span>
#include <string_view>

#include "tools/sim/encode.h"
#include "tools/sim/framer.h"
#include "tools/sim/keldor.h"
#include "tools/sim/options.h"
#include "tools/sim/sky.h"

namespace skytally::sim {

// The sentence that switches a receiver talking NMEA to the binary protocol.
inline constexpr std::string_view kBinarySwitchBody = "PKZVIPRO,0,RBIN";
inline constexpr std::uint16_t kProtocolSelectId = 1331;
inline constexpr std::uint16_t kRestartId = 1303;
// A timing receiver sends a message of an ID the program does not know
// every this many seconds.
inline constexpr int kKeldorUnknownEvery = 5;
inline constexpr std::uint16_t kQueryFlags = 0x6F00, kQueryFlagsAlt = 0x0F00;
// Commands of the production test: built-in test (answered with 1100),
// restart (the unit acquires anew for a while), factory test mode (the
// bench's antenna feeds every channel).
inline constexpr std::uint16_t kBuiltInTestId = 1300, kFactoryTestId = 1304;

struct ReceiverStats {
  std::uint64_t epochs = 0;
  std::uint64_t messages = 0;  // handed to the sink, epochs and replies
  std::uint64_t damaged = 0;   // of those, sent with a fault
  std::uint64_t replies = 0;
  std::uint64_t switches = 0;
  std::uint64_t commands = 0;  // good frames received
  std::uint64_t ignored = 0;   // good frames the receiver has no use for
  std::uint64_t badInput = 0;  // frames received that failed their check
};

class Receiver {
 public:
  // One whole message on the wire.
  using Sink = std::function<void(const Bytes&)>;

  // Starts at `start` (its first epoch is the first whole second at or
  // after it) in the protocol and with the noise of the options.
  Receiver(const Options& options, UtcTime start, Sink sink);

  // Moves simulated time on to `now`, sending an epoch for every whole
  // second reached.
  void advanceTo(UtcTime now);
  // Bytes from the program.
  void receive(std::span<const std::uint8_t> bytes);

  Protocol protocol() const { return protocol_; }
  UtcTime now() const { return now_; }
  UtcTime nextEpoch() const { return nextEpoch_; }
  Fix fixAt(UtcTime t) const;
  // What the unit reports at t: navigating or not, its built-in test.
  UnitState unitAt(UtcTime t) const;
  bool factoryTestMode() const { return factoryTest_; }
  const ReceiverStats& stats() const { return stats_; }
  const KeldorSettings& keldorSettings() const { return keldor_; }

  // Told of every protocol switch (the output waiting in a line is stale).
  std::function<void(Protocol)> onSwitch;
  // Told of what the receiver did with each command, for a verbose log.
  std::function<void(std::string_view)> log;

 private:
  void epoch(UtcTime t);
  void send(Bytes message);
  void handle(const Frame& f);
  void keldorEpoch(UtcTime t, const Fix& f);
  void handleKeldor(const Frame& f);
  void switchTo(Protocol p, std::string_view why);
  void note(std::string_view text);

  Options options_;
  Sky sky_;
  Sink sink_;
  Protocol protocol_;
  UtcTime now_;
  UtcTime nextEpoch_;
  Framer framer_;
  std::mt19937_64 rng_;
  ReceiverStats stats_;
  KeldorSettings keldor_;
  // Set by a restart: until then the unit acquires.
  std::optional<UtcTime> acquiringUntil_;
  bool factoryTest_ = false;
};

}  // namespace skytally::sim
