#pragma once
// The NMEA seen flags as the USB paths keep them.
#include <cstdint>

#include "state/receive_state.h"

namespace skytally::link {

// The USB paths clear the seven NMEA seen flags once all seven are set.
inline void ClearNmeaSeenWhenAllSet(ReceiveState& rx) {
  std::int16_t* const flags[] = {&rx.NmeaSeenGGA,  &rx.NmeaSeenGSA,  &rx.NmeaSeenRMC, &rx.NmeaSeenGSV1,
                                 &rx.NmeaSeenGSV2, &rx.NmeaSeenGSV3, &rx.NmeaSeenZCH};
  for (const std::int16_t* f : flags) {
    if (*f != 1) return;
  }
  for (std::int16_t* f : flags) *f = 0;
}

}  // namespace skytally::link
