#pragma once
// From one received NMEA sentence to the reader of its kind: each reader
// splits the fields, records the sentence, checks its checksum and hands a
// good one to the NMEA decoder.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "link/input.h"
#include "state/nmea_fields.h"
#include "state/prodtest_state.h"
#include "state/receive_state.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

struct NmeaKind {
  // How the last field is taken when the sentence has exactly `count` fields.
  enum class LastField { Whole, LastChar, LastFive, Empty };
  std::string_view address;  // the text the dispatcher looks for ("GPGGA")
  std::string_view name;     // the kind the decoder is told ("GGA")
  std::int16_t count;        // fields, the address field included
  LastField last;
  decode::NmeaFields ReceiveState::*fields;
  std::int16_t ReceiveState::*seen;  // set by the dispatcher after a good sentence (none for BIT, RID)
  std::int16_t prodtest::TestState::*testFlag;  // raised after decoding while a test runs (GSV)
};

std::span<const NmeaKind> NmeaKindTable();
// The row of a decoder kind name ("GGA", "GSV2", ...), or nullptr.
const NmeaKind* FindNmeaKind(std::string_view name);

// Fields 1..count of a sentence body (the text from the address field up to
// "*"), placed as they come; fields the sentence does not carry are empty; the
// kind's rule cuts the last field of a sentence of exactly `count` fields.
// Sizes `out` to count + 2 and leaves the checksum slot (count + 1) empty.
void SplitNmeaFields(std::string_view body, const NmeaKind& kind, decode::NmeaFields& out);

// One reader of the family. `text` runs from the address field through the
// two characters after "*"; `covered` is what the checksum covers (the
// received characters between "$" and "*"). Returns whether it passed.
bool ReadNmeaSentence(Program& p, const NmeaKind& kind, std::string_view text, std::string_view covered);

// A GPGSV sentence's place in its group: the group's total and its own
// number, the two fields after "GPGSV" (0 where a field is no number).
struct GsvPlace {
  int total = 0;
  int number = 0;
};
GsvPlace GsvPlaceOf(std::string_view sentence);

// The group lines hold members 1 to 3 (NmeaGSV1Line to NmeaGSV3Line); a
// group's later members are not read. The line of a member (1 to 3), or 0
// for a sentence that has none.
inline constexpr int kGsvGroupLines = 3;
int GsvLineOf(const GsvPlace& place);
std::string& GsvGroupLine(ReceiveState& rx, int line);
// Every group line emptied.
void ClearGsvGroupLines(ReceiveState& rx);

// Handles one sentence (or, on the serial path, the GPGSV group read with it).
// Nothing that waits behind it is touched: every sentence is read in turn.
void DispatchNmeaSentence(Program& p, std::string_view sentence);

// The displays that NMEA input never fills show "n/a" while NMEA data is selected.
void ShowNmeaNotAvailable(Program& p);

}  // namespace skytally::link
