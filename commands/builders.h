#pragma once
// Builders of the native binary command messages. Each lays out the words,
// has both checksums computed and hands the message to the binary sender.
#include <cstdint>

namespace skytally {
struct Program;
}

namespace skytally::commands {

// Elevation mask angle (message 1212): the angle in milliradians, signed.
// No Running check: the satellite window's button makes it.
void SendMsg1212(Program& p, std::int16_t maskAngleMilliradians);
// EHPE and EVPE thresholds for navigation (message 1217), in centimetres.
// No Running check: the error window's button makes it.
void SendMsg1217(Program& p, std::int32_t ehpeCm, std::int32_t evpeCm);

}  // namespace skytally::commands
