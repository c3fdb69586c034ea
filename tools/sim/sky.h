#pragma once
// What the simulated receiver knows at a whole second: its position moving
// slowly round a small circle, twelve channels tracking the satellites in
// view (8 to 12 of them crossing the sky), the dilutions of precision of
// that geometry and the error estimates that follow from them. Everything
// is a pure function of the seed, the start time and the time asked for.
#include <array>
#include <cstdint>

#include "tools/sim/options.h"

namespace skytally::sim {

inline constexpr int kChannels = 12;
inline constexpr double kMaskAngleDeg = 5.0;
inline constexpr int kLeapSeconds = 18;  // GPS time minus UTC

// Channel status bits as the receiver reports them.
inline constexpr std::uint8_t kUsedInNav = 1;
inline constexpr std::uint8_t kEphemeris = 2;
inline constexpr std::uint8_t kInTrack = 4;

struct Channel {
  std::uint16_t prn = 0;  // 0: idle
  double elevationDeg = 0;
  double azimuthDeg = 0;
  int cno = 0;  // dB-Hz
  std::uint8_t status = 0;
};

using PrnList = std::array<std::uint16_t, 32>;

struct Dops {
  double gdop = 99.99, pdop = 99.99, hdop = 99.99, vdop = 99.99, tdop = 99.99;
};

struct Fix {
  UtcTime time;
  double latitudeDeg = 0, longitudeDeg = 0, altitudeM = 0;
  double speedMps = 0, courseDeg = 0;  // course over ground, true, 0 to 360
  std::array<Channel, kChannels> channels{};
  Dops dops;
  double ehpeM = 0, evpeM = 0, eteM = 0, clockBiasM = 0, clockDriftMps = 0;
  int gpsWeek = 0;
  std::int32_t gpsSecondOfWeek = 0;
  std::int32_t utcOffsetNs = 0;  // fraction of the GPS-UTC offset beyond kLeapSeconds

  int visible() const;
  int used() const;
};

class Sky {
 public:
  Sky(std::uint64_t seed, UtcTime start);
  Fix fixAt(UtcTime t) const;

 private:
  std::uint64_t seed_;
  UtcTime start_;
  PrnList prns_{};
};

// A small deterministic hash (splitmix64) for parameters drawn per pass and
// per second, and the [0, 1) fraction of one.
std::uint64_t mix(std::uint64_t x);
double unit(std::uint64_t h);

}  // namespace skytally::sim
