#include "link/binary_dispatch.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "link/binary_frame.h"
#include "link/binary_framers.h"
#include "link/input.h"
#include "link/pkt_stats.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::link {

namespace {

using When = BinaryMsgRow::When;
using TS = prodtest::TestState;
using RS = ReceiveState;

constexpr std::array<BinaryMsgRow, 15> kRows{{
    {1000, When::Always, &RS::Msg1000Words, 55, false, &TS::TestGotNav},
    {1002, When::Always, &RS::Msg1002Words, 51, false, &TS::TestGotCNo},
    {1003, When::Always, &RS::Msg1003Words, 51, false, nullptr},
    {1011, When::CountNotZero, &RS::Msg1011Words, 59, true, nullptr},
    {1012, When::Always, &RS::Msg1012Words, 22, true, nullptr},
    {1100, When::Always, &RS::Msg1100Words, 20, false, nullptr},
    {1102, When::Always, &RS::Msg1102Words, 253, false, nullptr},
    {1108, When::Always, &RS::Msg1108Words, 40, false, nullptr},
    {1110, When::Never, nullptr, 0, false, nullptr},  // known, not read: its body passed over by its count
    {1135, When::Always, &RS::Msg1135Words, 10, false, nullptr},
    {1136, When::CountPositive, &RS::Msg1136Words, 18, false, nullptr},
    {1138, When::CountPositive, &RS::Msg1138Words, 25, false, nullptr},
    {1170, When::CountPositive, &RS::Msg1170Words, 12, false, nullptr},
    {1171, When::CountPositive, &RS::Msg1171Words, 12, false, nullptr},
    {1190, When::CountPositive, &RS::Msg1190Words, 13, false, nullptr},
}};

constexpr std::size_t kMaxLastIndex = kMaxBodyWords;

bool accepts(const BinaryMsgRow& row, std::int16_t count) {
  switch (row.when) {
    case When::Always: return true;
    case When::CountNotZero: return count != 0;
    case When::CountPositive: return count > 0;
    case When::Never: return false;
  }
  return false;
}

// The row's word array, with room up to its last index.
WordArray& rowWords(ReceiveState& rx, const BinaryMsgRow& row) {
  WordArray& words = rx.*row.words;
  const auto size = static_cast<std::size_t>(row.lastIndex) + 1;
  if (words.size() < size) words.resize(size);
  return words;
}

// Words 1..last of the row's message into its array: false when the rest of
// the message did not come. A replayed USB recording has its words' halves
// swapped.
bool takeBody(Program& p, ReceiveState& rx, const BinaryMsgRow& row, int last, BinarySource source,
              WordSource& input) {
  // The words with their halves swapped (filled up to `last`).
  std::uint16_t swappedValue[kMaxLastIndex + 1];
  bool swappedValid[kMaxLastIndex + 1];
  int i = 1;
  if (const auto quiet = input.quietWords()) {
    WordArray& array = rowWords(rx, row);
    for (const std::uint16_t value : *quiet) {
      array[static_cast<std::size_t>(i)] = wordOf(value);
      swappedValue[i] = static_cast<std::uint16_t>(value << 8 | value >> 8);
      swappedValid[i] = true;
      ++i;
    }
  }
  for (; i <= last; ++i) {
    const auto w = input.next();
    if (!w) return false;
    const Word word = w->from == TakenWord::From::Serial ? wordOf(w->value) : wordOfText(w->chars());
    const Word swapped = word.valid ? wordOf(static_cast<std::uint16_t>(word.value << 8 | word.value >> 8))
                                    : wordOfText(swapHalves(w->chars()));
    // Handlers that ran in the yields may have emptied the array.
    rowWords(rx, row)[static_cast<std::size_t>(i)] = word;
    swappedValue[i] = swapped.value;
    swappedValid[i] = swapped.valid;
  }
  if (!p.rs232() && source == BinarySource::Selected && replaying(p)) {
    WordArray& array = rowWords(rx, row);
    for (int k = 1; k <= last; ++k) array[static_cast<std::size_t>(k)] = Word{swappedValue[k], swappedValid[k]};
  }
  return true;
}

void decodeBody(Program& p, ReceiveState& rx, const BinaryMsgRow& row, std::int16_t count) {
  if (!p.hooks.DecodeBinaryMsg) return;
  if (&rx == &p.rx) {
    p.hooks.DecodeBinaryMsg(row.id, rx.*row.words);
    return;
  }
  // The decoder reads a message's count from the program's receive state:
  // it is this message's for as long as it decodes.
  const std::int16_t shared = p.rx.RxWordCount;
  p.rx.RxWordCount = count;
  p.hooks.DecodeBinaryMsg(row.id, rx.*row.words);
  p.rx.RxWordCount = shared;
}

// The body of a message no reader takes, off the serial port: its count + 1
// words passed over, unrecorded and uncounted. One that does not check out
// (cut, or a byte lost on the line) goes back to the hunt: the next
// message may start inside it.
void passOver(Program& p, std::int16_t count, BinarySource source) {
  if (source != BinarySource::Selected || !p.rs232() || replaying(p)) return;
  const auto words = static_cast<std::size_t>(count) + 1;
  if (count < 0 || words > kMaxBodyWords) return;
  WordSource input(p, source, words);
  std::uint16_t values[kMaxBodyWords];
  std::size_t i = 0;
  if (const auto quiet = input.quietWords()) {
    for (const std::uint16_t value : *quiet) values[i++] = value;
  }
  for (; i < words; ++i) {
    const auto w = input.next();
    if (!w) {
      input.putBack();
      return;
    }
    values[i] = w->value;
  }
  const std::span<const std::uint16_t> body(values, words);
  if (body.back() != ComputeDataChkSum(body.first(words - 1))) input.putBack();
}

}  // namespace

std::span<const BinaryMsgRow> BinaryMsgTable() { return kRows; }

const BinaryMsgRow* FindBinaryMsgRow(std::int16_t id) {
  for (const auto& row : kRows) {
    if (row.id == id) return &row;
  }
  return nullptr;
}

bool ReadBinaryMsg(Program& p, const BinaryMsgRow& row, std::int16_t count, BinarySource source) {
  if (count < 0 || row.words == nullptr) return false;
  ReceiveState& rx = receiveStateOf(p, source);
  const int last = count + 1;
  if (last > row.lastIndex) {
    // A header whose count the message cannot have: a bad packet, nothing
    // read or decoded, its body passed over.
    CountDataPacket(p, rx, false);
    passOver(p, count, source);
    return false;
  }
  WordSource input(p, source, static_cast<std::size_t>(last));
  if (!takeBody(p, rx, row, last, source, input)) {
    // The rest did not come: a bad packet, nothing decoded; what came goes
    // back to the hunt. Cut by the end of its run, it is none of the next's.
    if (!MessageCurrent(p)) return false;
    input.putBack();
    CountDataPacket(p, rx, false);
    return false;
  }
  // The yields before the check: a Stop in them ends the message unread.
  p.loop.doEvents();
  if (row.extraYield) p.loop.doEvents();
  if (!MessageCurrent(p)) return false;
  // The message whole, good or bad, in the recording it began in.
  if (MessageRecorded(p)) RecordMessage(p, input.recordText());
  const bool good = CheckDataChkSum(p, rx, rowWords(rx, row), count);
  if (!good) {
    input.putBack();
    return false;
  }
  decodeBody(p, rx, row, count);
  return true;
}

bool CheckDataChkSum(Program& p, ReceiveState& rx, const WordArray& words, std::int16_t count) {
  std::uint16_t sum = 0;
  const int end = std::min<int>(count, static_cast<int>(words.size()) - 1);
  for (int k = 1; k <= end; ++k) sum = static_cast<std::uint16_t>(sum + words[static_cast<std::size_t>(k)].value);
  const int at = count + 1;
  const Word check = at >= 1 && at < static_cast<int>(words.size()) ? words[static_cast<std::size_t>(at)] : Word{};
  const bool good = check.valid && check.value == static_cast<std::uint16_t>(0x10000u - sum);
  if (good) p.nav().NavRxData.setForeColor(forms::color::kBlack);
  CountDataPacket(p, rx, good);
  return good;
}

void DispatchBinaryMsg(Program& p, std::int16_t id, std::int16_t count, BinarySource source) {
  MessageScope message(p, HeaderText(receiveStateOf(p, source)), source);
  p.loop.doEvents();
  const BinaryMsgRow* row = FindBinaryMsgRow(id);
  if (row == nullptr || !accepts(*row, count)) {
    passOver(p, count, source);
    return;
  }
  const bool passed = ReadBinaryMsg(p, *row, count, source);
  const bool live = source != BinarySource::Selected || !replaying(p);
  if (row->testFlag != nullptr && passed && p.test.TestRunning == 1 && live) p.test.*row->testFlag = 1;
}

}  // namespace skytally::link
