#pragma once
// The receive state shared by every framer and input path (serial, USB,
// replay). The framers, readers and dispatchers own it; it is read afresh at
// every use because handlers run re-entrantly inside the yields.
#include <array>
#include <cstdint>
#include <string>

#include "link/pkt_stats.h"

namespace skytally::link {

struct ReceiveState {
  std::int16_t RxState = 1;  // 1 hunting ... 6 in a message body, 7 NMEA
  std::int16_t RxMsgId = 0;
  std::int16_t RxWordCount = 0;
  std::int16_t HdrBad = 0;
  std::int16_t DataBad = 0;
  // The USB paths' packet text: two hex characters a byte, wire order.
  std::string UsbRxHex;

  // NMEA seen flags, set by the NMEA dispatcher.
  std::int16_t NmeaSeenGGA = 0;
  std::int16_t NmeaSeenGSA = 0;
  std::int16_t NmeaSeenRMC = 0;
  std::int16_t NmeaSeenGSV1 = 0;
  std::int16_t NmeaSeenGSV2 = 0;
  std::int16_t NmeaSeenGSV3 = 0;
  std::int16_t NmeaSeenZCH = 0;

  // Keldor flags.
  std::int16_t KeldorSwitchedToBinary = 0;
  std::int16_t KeldorEnShow = 0;

  // A receive pass is running (the serial receive loop is never entered twice).
  bool receiving = false;
};

}  // namespace skytally::link
