#pragma once
// From a good binary header to the reader of the message body: one table row
// per received message ID.
#include <cstdint>
#include <span>

#include "link/input.h"
#include "state/prodtest_state.h"
#include "state/receive_state.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

struct BinaryMsgRow {
  enum class When { Always, CountNotZero, CountPositive, Never };
  std::int16_t id;
  When when;
  // The message's word array and its last index (the largest count it holds is one less).
  WordArray ReceiveState::*words;
  std::int16_t lastIndex;
  // 1011 and 1012 yield once more after their check.
  bool extraYield;
  // Production-test answer flag raised by a good live message while a test runs.
  std::int16_t prodtest::TestState::*testFlag;
};

// The rows, in the order the dispatcher tries them.
std::span<const BinaryMsgRow> BinaryMsgTable();
const BinaryMsgRow* FindBinaryMsgRow(std::int16_t id);

// Calls the reader of the message ID (when the count meets its row's
// condition); an ID outside the table discards the serial port's pending
// input (read from the selected input). Called after a good header, before
// any body word is taken.
void DispatchBinaryMsg(Program& p, std::int16_t id, std::int16_t count,
                       BinarySource source = BinarySource::Selected);

// The reader of one row: takes count + 1 words from the source (the live
// input or the replayed line), records them, checks the data checksum and
// decodes a good message. Returns whether a body was read and passed its
// check. A count the row's array cannot hold reads nothing and counts one
// bad packet.
bool ReadBinaryMsg(Program& p, const BinaryMsgRow& row, std::int16_t count,
                   BinarySource source = BinarySource::Selected);

// Data words 1..count against the checksum word at count + 1, after one
// yield: sets DataBad, counts the body (good ones also in GoodDataPkts),
// turns the received-data text black on a good one and shows the data
// statistics. Returns whether it passed; a failed check is never shown by a box.
bool CheckDataChkSum(Program& p, const WordArray& words, std::int16_t count);

}  // namespace skytally::link
