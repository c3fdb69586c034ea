// The settings of the current board: each argument checked, then one
// request; and the read time-out, which the library keeps itself.
#include <algorithm>
#include <cmath>

#include "counterlib/kvt_internal.h"

namespace kvt {

namespace {

// Checks each setting's arguments and sends it as one packet, an opcode followed by one or four
// parameter bytes. A value out of range is recorded as an error and nothing is sent. Results pass
// through record, so an error recorded earlier is still returned after a successful setting. The
// read time-out alone stays in the library's state, stored with the current board.
constexpr std::uint8_t kSetOscillator = 0x82;
constexpr std::uint8_t kSetPacing = 0x84;
constexpr std::uint8_t kSetImpedance = 0x88;
constexpr std::uint8_t kSetGate = 0x8A;
constexpr std::uint8_t kSetFunction = 0x8C;
constexpr std::uint8_t kSetSlopes = 0x92;
constexpr std::uint8_t kSetTriggerLevels = 0xC2;
constexpr std::uint8_t kSetCycleTime = 0xC4;

// Used as the highest value for setByte, which compares it as a number and does not mask bits.
constexpr std::uint16_t kBothInputs = KVT_INPUT_A | KVT_INPUT_B;
constexpr double kMaxVolts = 5.0;
constexpr double kMinCycleSeconds = 1e-6;
constexpr double kMaxCycleSeconds = 4294.967295;  // 32 bits of microseconds
constexpr double kMaxTimeoutSeconds = 3600;

// Not a number is in no range.
bool within(double v, double low, double high) { return v >= low && v <= high; }

// A setting of one parameter byte, 0..highest.
std::int16_t setByte(std::uint8_t opcode, std::uint16_t value, std::uint16_t highest) {
  if (value > highest) return record(KVT_ERR_RANGE);
  const std::uint8_t packet[] = {opcode, static_cast<std::uint8_t>(value)};
  return record(send(packet));
}

// A setting of four parameter bytes: a 32-bit value, little-endian.
std::int16_t setWord(std::uint8_t opcode, std::uint32_t value) {
  const std::uint8_t packet[] = {opcode, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                 static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return record(send(packet));
}

std::uint16_t millivolts(double volts) {
  // Negative levels become two's complement: -1.25 V gives -1250, or 0xFB1E. The callers' limit of
  // 5 V keeps the value within 16 signed bits.
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(volts * 1000)));
}

}  // namespace

}  // namespace kvt

using kvt::record;

KVT_EXPORT int16_t KVT_CTR_osc(uint16_t source) { return kvt::setByte(kvt::kSetOscillator, source, KVT_OSC_EXTERNAL); }

KVT_EXPORT int16_t KVT_CTR_pace(uint16_t mode) { return kvt::setByte(kvt::kSetPacing, mode, KVT_PACE_CYCLE); }

KVT_EXPORT int16_t KVT_CTR_imp(uint16_t inputs) { return kvt::setByte(kvt::kSetImpedance, inputs, kvt::kBothInputs); }

KVT_EXPORT int16_t KVT_CTR_gate(uint16_t mode) { return kvt::setByte(kvt::kSetGate, mode, KVT_GATE_INPUT); }

KVT_EXPORT int16_t KVT_CTR_func(uint16_t function) {
  // The read-out knows the time interval only.
  if (function != KVT_FUNC_TIME_INTERVAL) return record(KVT_ERR_RANGE);
  return kvt::setByte(kvt::kSetFunction, function, KVT_FUNC_TIME_INTERVAL);
}

KVT_EXPORT int16_t KVT_CTR_slope(uint16_t inputs) { return kvt::setByte(kvt::kSetSlopes, inputs, kvt::kBothInputs); }

KVT_EXPORT int16_t KVT_CTR_trig(double levelA, double levelB) {
  if (!kvt::within(levelA, -kvt::kMaxVolts, kvt::kMaxVolts) || !kvt::within(levelB, -kvt::kMaxVolts, kvt::kMaxVolts)) {
    return record(KVT_ERR_RANGE);
  }
  // Level A fills the low half and B the high half: 1 V and -1.25 V give 0xFB1E03E8, sent as E8 03
  // 1E FB.
  return kvt::setWord(kvt::kSetTriggerLevels, kvt::millivolts(levelA) | std::uint32_t{kvt::millivolts(levelB)} << 16);
}

KVT_EXPORT int16_t KVT_CTR_cycle(double seconds) {
  if (!kvt::within(seconds, kvt::kMinCycleSeconds, kvt::kMaxCycleSeconds)) return record(KVT_ERR_RANGE);
  // Rounds to whole microseconds, so 0.0025 s becomes 2500. The clamp keeps the result within 32
  // bits and above 0 whatever the floating-point product does at the limits.
  const long long micros = std::clamp(std::llround(seconds * 1e6), 1LL, 0xFFFFFFFFLL);
  return kvt::setWord(kvt::kSetCycleTime, static_cast<std::uint32_t>(micros));
}

KVT_EXPORT int16_t KVT_CTR_timeout(double seconds) {
  if (!kvt::within(seconds, 0, kvt::kMaxTimeoutSeconds)) return record(KVT_ERR_RANGE);
  kvt::LibState& s = kvt::state();
  // The remainder keeps the index inside the board table.
  s.boards[s.current % kvt::kBoards].readTimeout = seconds;
  return s.error;
}
