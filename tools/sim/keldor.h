#pragma once
// The timing receiver's "@@" protocol in the simulated receiver: its
// periodic position, status and channel message (Ea), its replies to the
// commands of the program's Keldor menu, and the settings those commands
// change. Every message has a fixed length per ID: "@@", two ID letters, the
// payload, the XOR of letters and payload, CR LF.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/encode.h"
#include "tools/sim/sky.h"

namespace skytally::sim {

// A whole "@@" message.
Bytes keldorMessage(std::string_view letters, std::span<const std::uint8_t> payload);

// The length of a command the receiver takes, by its ID letters; nothing for
// an ID it does not know.
std::optional<std::size_t> keldorCommandLength(char first, char second);

// What the commands set and the replies and messages report.
struct KeldorSettings {
  std::uint8_t eaRate = 1;  // seconds between Ea messages, 0 polled
  std::uint8_t enRate = 0;  // seconds between time-RAIM reports, 0 polled
  std::uint8_t raim = 0;
  std::uint16_t alarmLimit = 3;  // 100 ns
  std::uint8_t ppsMode = 2;
  std::uint8_t holdMode = 0;
  std::uint8_t timeMode = 0;
  std::uint8_t maskAngle = 10;
  std::int32_t latitudeMas = 0, longitudeMas = 0, heightCm = 0;  // the position-hold position
  bool positionSet = false;  // until then the first fix is the held position
};

// The Ea message of one second: date, time, position, velocity, counts, the
// first eight tracking channels and the receiver status.
Bytes keldorEa(const Fix& f);

// The time-RAIM report.
Bytes keldorEn(const KeldorSettings& s, const Fix& f);

// A message of an ID the program does not know, as real receivers of the
// family send now and then.
Bytes keldorUnknown();

// A command taken: the replies it brings and whether the receiver now
// speaks the native binary protocol.
struct KeldorAnswer {
  std::vector<Bytes> replies;
  bool toBinary = false;
  bool known = true;  // false: accepted and ignored
};
KeldorAnswer keldorCommand(KeldorSettings& s, char first, char second, std::span<const std::uint8_t> payload,
                           const Fix& f);

// The identity text of the Cj reply (287 characters).
std::string keldorIdentity();

}  // namespace skytally::sim
