#pragma once
// The checks of received messages and the packet statistics they keep.
// A failed check is reported only through HdrBad / DataBad and the counts
// shown in the options window; never by a box.
#include <array>
#include <cstdint>
#include <string>

#include "link/word.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

// Header words 1..4 against header word 5 (texts, compared exactly): sets
// HdrBad, counts the header and shows the header statistics.
void CheckHdrChkSum(Program& p, const std::array<std::string, 6>& hdrWords);
// The same for header words 1..5 taken as numbers (off the serial port):
// their texts would be four upper-case digits each, so comparing the
// numbers compares the texts.
void CheckHdrChkSum(Program& p, const std::array<std::uint16_t, 6>& hdrValues);

// Data words 1..count against the checksum word at count + 1, after one
// yield: sets DataBad, counts the body (good ones also in GoodDataPkts),
// turns the received-data text black on a good one and shows the data
// statistics. Returns whether it passed.
bool CheckDataChkSum(Program& p, const WordArray& words, std::int16_t count);

// One checked body of any protocol: DataBad, GoodDataPkts or the bad count,
// the total, and the data statistics label.
void CountDataPacket(Program& p, bool good);

// One checked binary header: HdrBad, the header counts and their label.
void CountHdrPacket(Program& p, bool good);

}  // namespace skytally::link
