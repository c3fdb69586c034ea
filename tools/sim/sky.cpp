/*
 * Computes position, satellite channels, dilutions of precision and GPS time for any instant. The
 * constructor only shuffles the PRN list; fixAt then builds each channel through channelAt, passOf
 * and prnOf, and dopsOf works on the channels marked as used. Random-looking values come from
 * hashing the seed with channel, cycle, satellite or second, not from a running generator, so
 * fixes can be asked for in any order and repeat exactly.
 */
#include "tools/sim/sky.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skytally::sim {

namespace {

using std::numbers::pi;
constexpr double kDeg = pi / 180.0;
constexpr double kEarthRadiusM = 6371000.0;

// Where and how the receiver moves: round a circle at walking pace.
constexpr double kStartLatDeg = 33.75;
constexpr double kStartLonDeg = -117.83;
constexpr double kBaseAltitudeM = 150.0;
constexpr double kSpeedMps = 0.5;
constexpr double kCirclePeriodS = 1200.0;

// The sky: channel j runs a cycle of kCycleS seconds, a gap with no
// satellite followed by a pass. The gaps start kCycleS / 12 apart and last
// less than a third of a cycle, so at most four channels are idle at once.
constexpr std::int64_t kCycleS = 72 * 60;
constexpr std::int64_t kMinGapS = kCycleS / 12;
// Gaps start 360 s apart and stay under 1440 s, four such steps. A gap starting at 0 is therefore
// over before the fifth one starts at 1440; a longer maximum would let five channels idle
// together.
constexpr std::int64_t kMaxGapS = kCycleS / 3 - 1;
constexpr std::int64_t kEphemerisAfterS = 20;

struct Pass {
  std::uint16_t prn;
  double maxElevationDeg;
  double riseAzimuthDeg;
  double sweepDeg;  // signed
  std::int64_t gapS;
};

std::uint64_t hash(std::uint64_t seed, std::uint64_t a, std::uint64_t b = 0, std::uint64_t c = 0) {
  return mix(mix(mix(mix(seed) ^ a) ^ (b * 0x9E3779B97F4A7C15ull)) ^ (c * 0xC2B2AE3D27D4EB4Full));
}

// Channel j flies the satellites at j, j + 12 and j + 24 (below 32) of the
// shuffled PRN list in turn, so no two channels ever carry the same one.
std::uint16_t prnOf(const PrnList& prns, int channel, std::int64_t cycle) {
  const int choices = channel + 24 < 32 ? 3 : 2;
  // The second remainder keeps k from going negative in cycles before the first: cycle -1 with 3
  // choices gives 2.
  const auto k = static_cast<int>(((cycle % choices) + choices) % choices);
  return prns[static_cast<std::size_t>(channel + 12 * k)];
}

Pass passOf(std::uint64_t seed, const PrnList& prns, int channel, std::int64_t cycle) {
  // Each parameter has its own number for `what`, so its draw is independent of the others and of
  // the order they are made in. A new parameter needs an unused number, or it would move in step
  // with an old one.
  const auto h = [&](std::uint64_t what) { return unit(hash(seed, static_cast<std::uint64_t>(channel), static_cast<std::uint64_t>(cycle), what)); };
  Pass p;
  p.prn = prnOf(prns, channel, cycle);
  p.maxElevationDeg = 12.0 + 76.0 * h(1);
  p.riseAzimuthDeg = 360.0 * h(2);
  p.sweepDeg = (100.0 + 100.0 * h(3)) * (h(4) < 0.5 ? -1.0 : 1.0);
  p.gapS = kMinGapS + static_cast<std::int64_t>(static_cast<double>(kMaxGapS - kMinGapS) * h(5));
  return p;
}

// Rounds down where C++ division rounds towards zero. For t - offset = -1 this gives cycle -1, and
// the time into the cycle is 4319 rather than a negative number.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

Channel channelAt(std::uint64_t seed, const PrnList& prns, int j, std::int64_t t) {
  // Channel 1 is offset by 360 s, so at t = 4680 it is 0 s into cycle 1 and idle. With a gap of
  // 400 s it reaches s = 0.5, its highest point, 2360 s into the cycle.
  const std::int64_t offset = j * kCycleS / kChannels;
  const std::int64_t cycle = floorDiv(t - offset, kCycleS);
  const std::int64_t into = t - offset - cycle * kCycleS;
  const Pass pass = passOf(seed, prns, j, cycle);
  Channel c;
  if (into < pass.gapS) return c;
  const double length = static_cast<double>(kCycleS - pass.gapS);
  const double s = static_cast<double>(into - pass.gapS) / length;
  c.prn = pass.prn;
  c.elevationDeg = pass.maxElevationDeg * std::sin(pi * s);
  // fmod keeps the sign of its argument, so two full turns are added first: rising at 10 with a
  // sweep of -100, halfway through gives 680 and so 320.
  c.azimuthDeg = std::fmod(pass.riseAzimuthDeg + pass.sweepDeg * s + 720.0, 360.0);
  const double jitter = std::floor(3.0 * unit(hash(seed, pass.prn, static_cast<std::uint64_t>(t), 7))) - 1.0;
  c.cno = std::clamp(static_cast<int>(std::lround(35.5 + 10.0 * std::sin(c.elevationDeg * kDeg) + jitter)), 35, 46);
  c.status = kInTrack;
  if (into - pass.gapS >= kEphemerisAfterS) {
    c.status |= kEphemeris;
    if (c.elevationDeg >= kMaskAngleDeg) c.status |= kUsedInNav;
  }
  return c;
}

// Dilutions of precision of the satellites used: the diagonal of the inverse
// of GᵀG, G holding one row (line of sight, 1) per satellite.
Dops dopsOf(const std::array<Channel, kChannels>& channels) {
  // The left half collects GᵀG, with the axes east, north, up and clock; the right half starts as
  // the identity and ends as the inverse.
  double a[4][8] = {};
  int n = 0;
  for (const Channel& c : channels) {
    if (!(c.status & kUsedInNav)) continue;
    const double el = c.elevationDeg * kDeg, az = c.azimuthDeg * kDeg;
    const double row[4] = {std::cos(el) * std::sin(az), std::cos(el) * std::cos(az), std::sin(el), 1.0};
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) a[r][k] += row[r] * row[k];
    ++n;
  }
  Dops d;
  // Four unknowns need four satellites. Here and at a vanishing pivot the default 99.99 values are
  // returned untouched, as d is filled only at the end.
  if (n < 4) return d;
  for (int r = 0; r < 4; ++r) a[r][4 + r] = 1.0;
  for (int col = 0; col < 4; ++col) {  // Gauss-Jordan with partial pivoting
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::abs(a[r][col]) > std::abs(a[pivot][col])) pivot = r;
    if (std::abs(a[pivot][col]) < 1e-12) return d;
    std::swap(a[col], a[pivot]);
    // The pivot must be copied: the next loop turns a[col][col] itself into 1 and would divide the
    // rest of the row by that.
    const double f = a[col][col];
    for (double& v : a[col]) v /= f;
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double g = a[r][col];
      for (int k = 0; k < 8; ++k) a[r][k] -= g * a[col][k];
    }
  }
  const double qe = a[0][4], qn = a[1][5], qu = a[2][6], qt = a[3][7];
  d.gdop = std::sqrt(qe + qn + qu + qt);
  d.pdop = std::sqrt(qe + qn + qu);
  d.hdop = std::sqrt(qe + qn);
  d.vdop = std::sqrt(qu);
  d.tdop = std::sqrt(qt);
  return d;
}

}  // namespace

std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Keeps the top 53 bits, which a double holds exactly, so the result cannot round up to 1. Index
// draws such as below in the receiver depend on that.
double unit(std::uint64_t h) { return static_cast<double>(h >> 11) * 0x1.0p-53; }

int Fix::visible() const {
  return static_cast<int>(std::count_if(channels.begin(), channels.end(), [](const Channel& c) { return c.prn != 0; }));
}

int Fix::used() const {
  return static_cast<int>(
      std::count_if(channels.begin(), channels.end(), [](const Channel& c) { return (c.status & kUsedInNav) != 0; }));
}

Sky::Sky(std::uint64_t seed, UtcTime start) : seed_(seed), start_(start) {
  for (std::size_t i = 0; i < prns_.size(); ++i) prns_[i] = static_cast<std::uint16_t>(i + 1);
  // A Fisher-Yates shuffle: position i swaps with one of 0 to i, so the list stays a permutation
  // of 1 to 32 without duplicates.
  for (std::size_t i = prns_.size() - 1; i > 0; --i) std::swap(prns_[i], prns_[hash(seed, 0x5052, i) % (i + 1)]);
}

Fix Sky::fixAt(UtcTime t) const {
  using namespace std::chrono;
  Fix f;
  f.time = t;
  const double tau = duration<double>(t - start_).count();

  // Round a circle whose easternmost point is the start.
  const double radius = kSpeedMps * kCirclePeriodS / (2 * pi);
  const double theta = 2 * pi * tau / kCirclePeriodS;
  const double east = radius * (std::cos(theta) - 1.0), north = radius * std::sin(theta);
  f.latitudeDeg = kStartLatDeg + north / kEarthRadiusM / kDeg;
  f.longitudeDeg = kStartLonDeg + east / (kEarthRadiusM * std::cos(kStartLatDeg * kDeg)) / kDeg;
  f.altitudeM = kBaseAltitudeM + 1.5 * std::sin(2 * pi * tau / 300.0);
  f.speedMps = kSpeedMps;
  // Movement is anticlockwise: course 0 at the start, and 270 after 300 s, a quarter of the
  // circle. The outer fmod turns 360 into 0 and also covers times before the start.
  f.courseDeg = std::fmod(360.0 - std::fmod(theta / kDeg, 360.0), 360.0);

  // Satellites follow absolute time, not time since the start, so two runs with one seed see the
  // same sky at the same second.
  const std::int64_t unixS = duration_cast<seconds>(t.time_since_epoch()).count();
  for (int j = 0; j < kChannels; ++j) f.channels[static_cast<std::size_t>(j)] = channelAt(seed_, prns_, j, unixS);
  f.dops = dopsOf(f.channels);
  f.ehpeM = 4.0 * f.dops.hdop;
  f.evpeM = 6.0 * f.dops.vdop;
  f.eteM = 3.0 * f.dops.tdop;
  f.clockDriftMps = 0.35;
  f.clockBiasM = 1234.56 + f.clockDriftMps * tau;

  constexpr sys_days kGpsEpoch = sys_days{year{1980} / January / 6};
  const std::int64_t gps = duration_cast<seconds>(floor<seconds>(t) - kGpsEpoch).count() + kLeapSeconds;
  // At the GPS epoch itself, midnight UTC, the leap seconds alone give week 0, second 18. The week
  // counts on past 1023 without rolling over, and floorDiv keeps the second within 0 to 604799.
  f.gpsWeek = static_cast<int>(floorDiv(gps, 604800));
  f.gpsSecondOfWeek = static_cast<std::int32_t>(gps - std::int64_t{f.gpsWeek} * 604800);
  f.utcOffsetNs = 12 + static_cast<std::int32_t>(5.0 * unit(hash(seed_, static_cast<std::uint64_t>(unixS), 11)));
  return f;
}

}  // namespace skytally::sim
