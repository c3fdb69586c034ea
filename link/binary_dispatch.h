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
// condition). A message no reader takes (an ID outside the table, 1110, a
// count its row does not read) costs itself only: off the serial port its
// body is passed over by its count, and given back to the hunt when it does
// not check out (the next message may start inside a damaged one). Called
// after a good header (in HdrWords, or the sample application's receive
// state), before any body word is taken.
void DispatchBinaryMsg(Program& p, std::int16_t id, std::int16_t count,
                       BinarySource source = BinarySource::Selected);

// The reader of one row: takes count + 1 words from the source (the live
// input or the replayed line); once they are all there, records the message
// whole, checks the data checksum and decodes a good message. A message
// whose run ended meanwhile (a Stop, a Run, a port reopened in a yield) is
// neither recorded, counted nor decoded. Off the serial port the bytes of a
// body that fails or stops arriving go back to the hunt. Returns whether a
// body was read and passed its check. A count the row's array cannot hold
// is counted as one bad packet and its body passed over.
bool ReadBinaryMsg(Program& p, const BinaryMsgRow& row, std::int16_t count,
                   BinarySource source = BinarySource::Selected);

// Data words 1..count against the checksum word at count + 1: sets DataBad
// in the receive state the body was read in, counts the body (good ones also
// in GoodDataPkts), turns the received-data text black on a good one and
// shows the data statistics. Returns whether it passed; a failed check is
// never shown by a box. The check's yield is its reader's, taken before the
// message is recorded (a Stop in it ends the message unread).
bool CheckDataChkSum(Program& p, ReceiveState& rx, const WordArray& words, std::int16_t count);

}  // namespace skytally::link
