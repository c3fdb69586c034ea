#pragma once
// The receiver's output: NMEA sentences and native binary messages laid out
// as the program's readers and decoders take them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tools/sim/sky.h"

namespace skytally::sim {

using Bytes = std::vector<std::uint8_t>;
using Words = std::vector<std::uint16_t>;  // a whole binary message, header first

// "$" body "*" checksum CR LF.
std::string nmeaSentence(std::string_view body);

// The sentences of one second, in the order sent: GGA, GSA, the GSV group,
// RMC, $PKZVZCH, VTG. Every sentence carries exactly the fields its reader
// counts (a short GSV group ends in empty satellite fields).
std::vector<std::string> nmeaEpoch(const Fix& f, bool withVtg = true);

// What a unit on the production bench reports beyond the sky: whether it
// navigates (after a restart it acquires for a while) and whether its
// built-in test finds a fault.
struct UnitState {
  bool navigating = true;
  bool bitFault = false;
};

// Binary messages (whole, with checksums) of one second: 1000, 1002, 1003,
// 1012 and 1108. Message 1000 of a unit still acquiring says so (no "G").
Words msg1000(const Fix& f, const UnitState& unit = {});
Words msg1002(const Fix& f);
Words msg1003(const Fix& f);
Words msg1012(const Fix& f);
Words msg1108(const Fix& f);
std::vector<Words> binaryEpoch(const Fix& f, const UnitState& unit = {});
// The fix as a unit on the bench's re-radiating antenna sees it: every
// channel tracks a satellite.
Fix withEveryChannelTracking(const Fix& f);

// The reply to a query (a header-only message) for the IDs the receiver
// answers: 1000, 1002, 1011, 1100, 1136 and 1138; nothing for other IDs.
std::optional<Words> queryReply(std::uint16_t id, const Fix& f, const UnitState& unit = {});

// What the identity replies say, so tests can compare.
struct Identity {
  std::string_view version = "02.30";
  std::string_view date = "12/23/97";
  std::uint16_t oemSubVersion = 416, oemMonth = 12, oemDay = 23, oemYear = 1997;
  std::uint32_t serialNumber = 20240117;
  std::string_view mfgDate = "03/14/98";
  std::uint16_t softwareVersion = 230;  // hundredths: 02.30
};
inline constexpr Identity kIdentity{};

// Words low byte first, as they go on the wire.
Bytes wireBytes(std::span<const std::uint16_t> words);
Bytes textBytes(std::string_view text);

}  // namespace skytally::sim
