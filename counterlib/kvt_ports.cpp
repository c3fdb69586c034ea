// The parts of the port layer both builds share: the slots, selection, and
// single and block transfers, all carried by the build's KvtCmd.
#include "counterlib/kvt_internal.h"

namespace kvt {

namespace {

// Keeps the slot table and the selected device, and expresses single and block transfers as
// one-operation KvtCmd calls. KvtSelect picks an open board; the offset-based functions then add
// that board's base, whereas readPort and writePort take absolute port numbers. With no open board
// selected, transfers fail.
struct Slots {
  std::array<Slot, kBoards> slots{};
  int current = -1;
};

Slots& slots() {
  static Slots s;
  return s;
}

// A block of count items at the current board's base + offset.
int32_t transfer(std::uint16_t flags, std::uint16_t offset, const void* src, void* dst, std::uint16_t count) {
  const Slot* s = currentSlot();
  if (s == nullptr) return -1;
  const KvtPortOp op{flags, static_cast<std::uint16_t>(s->base + offset), count};
  // KvtCmd reports bytes stored, which is 0 for writes; callers here get the item count instead,
  // so four words read give 4, not 8.
  return KvtCmd(1, &op, src, dst) < 0 ? -1 : count;
}

}  // namespace

// The index wraps, so device 33 lands on slot 1; callers that must reject such numbers check
// beforehand.
Slot& slot(std::uint16_t device) { return slots().slots[device % kBoards]; }

Slot* currentSlot() {
  Slots& s = slots();
  // Closing the selected board leaves its number in current, so the open flag must be tested too.
  // Opening that board again makes it current without a new KvtSelect.
  if (s.current < 0 || !s.slots[s.current].open) return nullptr;
  return &s.slots[s.current];
}

// A number out of range deselects.
void setCurrentDevice(std::uint16_t device) { slots().current = device < kBoards ? device : -1; }

std::optional<std::uint8_t> readPort(std::uint16_t port) {
  const KvtPortOp op{KVT_OP_READ, port, 1};
  std::uint8_t value = 0;
  if (KvtCmd(1, &op, nullptr, &value) != 1) return std::nullopt;
  return value;
}

bool writePort(std::uint16_t port, std::uint8_t value) {
  const KvtPortOp op{KVT_OP_WRITE, port, 1};
  // A write stores nothing, so success is 0 here, while readPort expects 1.
  return KvtCmd(1, &op, &value, nullptr) == 0;
}

}  // namespace kvt

KVT_EXPORT int32_t KvtSelect(uint16_t board) {
  // A refused selection leaves the previous one in force.
  if (board >= kvt::kBoards || !kvt::slot(board).open) return 0;
  kvt::setCurrentDevice(board);
  return 1;
}

KVT_EXPORT void KvtCloseAll(void) {
  for (std::uint16_t board = 0; board < kvt::kBoards; ++board) KvtClose(board);
}

KVT_EXPORT uint8_t KvtInp(uint16_t offset) {
  // The preset is what the caller gets if the transfer fails; KvtBlockInp reports failure
  // separately.
  std::uint8_t value = 0xFF;
  kvt::transfer(KVT_OP_READ, offset, nullptr, &value, 1);
  return value;
}

KVT_EXPORT uint16_t KvtInpw(uint16_t offset) {
  std::uint16_t value = 0xFFFF;
  kvt::transfer(KVT_OP_READ | KVT_OP_WORDS, offset, nullptr, &value, 1);
  return value;
}

KVT_EXPORT void KvtOutp(uint16_t offset, uint8_t value) { kvt::transfer(KVT_OP_WRITE, offset, &value, nullptr, 1); }

KVT_EXPORT void KvtOutpw(uint16_t offset, uint16_t value) {
  kvt::transfer(KVT_OP_WRITE | KVT_OP_WORDS, offset, &value, nullptr, 1);
}

KVT_EXPORT int32_t KvtBlockInp(uint16_t offset, uint8_t* data, uint16_t count) {
  return kvt::transfer(KVT_OP_READ, offset, nullptr, data, count);
}

KVT_EXPORT int32_t KvtBlockInpw(uint16_t offset, uint16_t* data, uint16_t count) {
  return kvt::transfer(KVT_OP_READ | KVT_OP_WORDS, offset, nullptr, data, count);
}

KVT_EXPORT int32_t KvtBlockOutp(uint16_t offset, const uint8_t* data, uint16_t count) {
  return kvt::transfer(KVT_OP_WRITE, offset, data, nullptr, count);
}

KVT_EXPORT int32_t KvtBlockOutpw(uint16_t offset, const uint16_t* data, uint16_t count) {
  return kvt::transfer(KVT_OP_WRITE | KVT_OP_WORDS, offset, data, nullptr, count);
}
