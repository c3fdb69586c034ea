#pragma once
// The receive state shared by every framer and input path (serial, USB,
// replay). The framers, readers and dispatchers own it; it is read afresh at
// every use because handlers run re-entrantly inside the yields.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "state/nmea_fields.h"
#include "state/words.h"

namespace skytally::link {

// The bytes of one "@@" message: byte k at index k ("@@" at 1 and 2, the ID
// letters at 3 and 4, the checksum at N - 2 of a message of N bytes). Index 0
// is unused; the longest message has 294 bytes.
using KeldorByteArray = std::array<std::uint8_t, 301>;

// What the message being dispatched belongs to: the run and port opening it
// came in (LinkEpoch; the sample application's own USB path follows no run
// of the main window's), the recording open when it began (0: none) and its
// header text, which its reader records with its body once it is whole.
struct MessageContext {
  bool followsRun = true;
  std::uint64_t epoch = 0;
  std::uint32_t recording = 0;
  std::string header;
};

struct ReceiveState {
  std::int16_t RxState = 1;  // 1 hunting, 2..5 push framer wants header word k, 6 in a body, 7 NMEA
  // Byte texts seen while hunting for FF 81 (the "@@" framer keeps its pair here too).
  std::string SyncWindow;
  // Push framer: hex digits collected so far for header words 2..5 (low byte first).
  std::array<std::string, 6> HdrWordPart{};
  // Header words 1..5 of the current message, four hex digits high byte first
  // ("81FF" first); element 0 is the "@@" replay's ID item.
  std::array<std::string, 6> HdrWords{};
  std::int16_t RxMsgId = 0;
  std::int16_t RxWordCount = 0;
  std::int16_t HdrBad = 0;
  std::int16_t DataBad = 0;
  // The USB paths' packet text: two hex characters a byte, wire order.
  std::string UsbRxHex;

  // Word arrays of the received native binary messages, one per ID; a message
  // fills 1..count + 1, the elements above keep what they held.
  WordArray Msg1000Words, Msg1002Words, Msg1003Words, Msg1011Words, Msg1012Words, Msg1100Words, Msg1102Words,
      Msg1108Words, Msg1135Words, Msg1136Words, Msg1138Words, Msg1170Words, Msg1171Words, Msg1190Words;

  // NMEA: the sentence the serial reader assembled and the current GPGSV group.
  std::string NmeaLine;
  std::string NmeaGSV1Line, NmeaGSV2Line, NmeaGSV3Line;
  // A whole sentence read where the group's next member was due but that is
  // not it (the next sentence, a member lost on the line): handled on its
  // own right after the group.
  std::string NmeaHeldLine;
  // Field arrays of the sentence readers: 1..count fields, count + 1 the checksum text.
  decode::NmeaFields NmeaGGAFields, NmeaGSAFields, NmeaRMCFields, NmeaGSV1Fields, NmeaGSV2Fields, NmeaGSV3Fields,
      NmeaZCHFields, NmeaBITFields, NmeaRIDFields;

  // NMEA seen flags, set by the NMEA dispatcher.
  std::int16_t NmeaSeenGGA = 0;
  std::int16_t NmeaSeenGSA = 0;
  std::int16_t NmeaSeenRMC = 0;
  std::int16_t NmeaSeenGSV1 = 0;
  std::int16_t NmeaSeenGSV2 = 0;
  std::int16_t NmeaSeenGSV3 = 0;
  std::int16_t NmeaSeenZCH = 0;

  // Per-message suppress flags of the binary dispatcher; every Options menu
  // choice clears all six.
  std::int16_t SuppressMsg1000 = 0;
  std::int16_t SuppressMsg1002 = 0;
  std::int16_t SuppressMsg1003 = 0;
  std::int16_t SuppressMsg1012 = 0;
  std::int16_t SuppressMsg1102 = 0;
  std::int16_t SuppressMsg1108 = 0;

  // Keldor flags.
  std::int16_t KeldorSwitchedToBinary = 0;
  std::int16_t KeldorEnShow = 0;
  // The "@@" message being read.
  KeldorByteArray KeldorBytes{};

  // A receive pass is running (the serial receive loop is never entered twice).
  bool receiving = false;
  // The running pass's run and port opening, and the last pass's: a pass
  // in another starts every framer hunting afresh.
  std::uint64_t passEpoch = 0;
  std::uint64_t lastPassEpoch = 0;
  // When the running pass began and how long it may run (0: until nothing
  // waits), for the hunts inside it to end it in its time.
  std::uint32_t passStartMs = 0;
  std::uint32_t passBudgetMs = 0;
  // The message being dispatched (innermost, when handlers dispatch inside
  // another's yields); none outside a dispatch.
  std::optional<MessageContext> message;
};

}  // namespace skytally::link
