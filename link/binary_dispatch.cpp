#include "link/binary_dispatch.h"

#include <algorithm>
#include <array>
#include <span>
#include <string>

#include "link/binary_frame.h"
#include "link/checks.h"
#include "link/input.h"
#include "state/program.h"
#include "windows/gps.h"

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
    {1110, When::Never, nullptr, 0, false, nullptr},  // known, not read: its words stay in the input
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
WordArray& rowWords(Program& p, const BinaryMsgRow& row) {
  WordArray& words = p.rx.*row.words;
  const auto size = static_cast<std::size_t>(row.lastIndex) + 1;
  if (words.size() < size) words.resize(size);
  return words;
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
  // Its own USB path reads live USB text, whatever the bus or a replay.
  const bool selected = source == BinarySource::Selected;
  const auto replay = [&p, selected] { return selected && replaying(p); };
  const int last = count + 1;
  if (last > row.lastIndex) {
    // More words than the message can have: the header is wrong; read nothing.
    CountDataPacket(p, false);
    return false;
  }
  // The words with their halves swapped, for a replayed USB recording (filled up to `last`).
  std::uint16_t swappedValue[kMaxLastIndex + 1];
  bool swappedValid[kMaxLastIndex + 1];
  const bool serial = selected && p.rs232();
  int i = 1;
  if (serial && !replay() && p.rec.RecordActive != 1) {
    std::uint16_t values[kMaxLastIndex + 1];
    const QuietWords quiet = takeQuietWords(p, std::span(values, static_cast<std::size_t>(last)));
    const auto store = [&](WordArray& words, std::uint16_t value) {
      words[static_cast<std::size_t>(i)] = wordOf(value);
      swappedValue[i] = static_cast<std::uint16_t>(value << 8 | value >> 8);
      swappedValid[i] = true;
      ++i;
    };
    WordArray& words = rowWords(p, row);
    for (std::size_t k = 0; k < quiet.count; ++k) store(words, values[k]);
    if (quiet.low) {
      const auto high = readSerialByte(p);
      if (!high) {
        CountDataPacket(p, false);
        return false;
      }
      // Handlers that ran meanwhile may have emptied the array.
      store(rowWords(p, row), static_cast<std::uint16_t>(*high << 8 | *quiet.low));
    }
  }
  for (; i <= last; ++i) {
    p.loop.doEvents();
    Word word;
    Word swapped;
    bool record = true;
    char text[4];
    std::string_view itemText;
    if (replay()) {
      const std::string item = takeReplayItem(p);
      itemText = std::string_view(text, item.copy(text, sizeof text));
    } else {
      LiveWord live;
      if (!takeLiveWord(p, serial, live)) {
        // The rest of the message did not come: a bad packet, nothing decoded.
        CountDataPacket(p, false);
        return false;
      }
      if (serial) {
        word = wordOf(live.value);
        // Its text only for the record.
        if (p.rec.RecordActive == 1) {
          wordHex(live.value, text);
          itemText = std::string_view(text, 4);
        }
      } else {
        std::copy_n(live.text, live.n, text);
        itemText = std::string_view(text, static_cast<std::size_t>(live.n));
        // A USB packet's words are in the record already: its data event
        // wrote the whole packet as received.
        record = false;
      }
    }
    if (!word.valid) word = wordOfText(itemText);
    swapped = word.valid ? wordOf(static_cast<std::uint16_t>(word.value << 8 | word.value >> 8))
                         : wordOfText(swapHalves(itemText));
    // Handlers that ran in the yields may have emptied the array.
    WordArray& words = rowWords(p, row);
    words[static_cast<std::size_t>(i)] = word;
    swappedValue[i] = swapped.value;
    swappedValid[i] = swapped.valid;
    if (record) RecordReceivedItem(p, itemText, i == 1, i == last);
  }
  WordArray& words = rowWords(p, row);
  if (!p.rs232() && replay()) {
    for (int i = 1; i <= last; ++i) words[static_cast<std::size_t>(i)] = Word{swappedValue[i], swappedValid[i]};
  }
  const bool good = CheckDataChkSum(p, words, count);
  if (row.extraYield) p.loop.doEvents();
  if (!good) return false;
  if (p.hooks.DecodeBinaryMsg) p.hooks.DecodeBinaryMsg(row.id, p.rx.*row.words);
  return true;
}

void DispatchBinaryMsg(Program& p, std::int16_t id, std::int16_t count, BinarySource source) {
  p.loop.doEvents();
  const bool selected = source == BinarySource::Selected;
  const BinaryMsgRow* row = FindBinaryMsgRow(id);
  if (row == nullptr) {
    // An ID this program does not know: start again on fresh bytes.
    if (selected) (void)p.gps().Comm1.clearInput();
    return;
  }
  if (!accepts(*row, count)) return;
  const bool passed = ReadBinaryMsg(p, *row, count, source);
  const bool live = !selected || !replaying(p);
  if (row->testFlag != nullptr && passed && p.test.TestRunning == 1 && live) p.test.*row->testFlag = 1;
}

}  // namespace skytally::link
