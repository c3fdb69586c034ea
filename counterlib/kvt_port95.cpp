// kvcnt95's port layer: the library reads and writes the board's ports
// itself, each byte of the link with its own status handshake.
#include <cstring>

#include "counterlib/kvt_internal.h"
#include "platform/port_io.h"

namespace kvt {

// Performs port accesses directly through an exchangeable port-I/O object and builds the packet
// link on top of them. Each byte sent or received first polls the status port through readStatus,
// which itself runs as a one-operation KvtCmd. KvtCmd works on the selected board's slot and
// refuses ports outside it, so a board must be opened and selected before the link can move a
// byte.
const Budgets kBudgets{100000, 400, 10};

namespace {

using platform::PortWidth;

platform::PortIoSlot& portIo() {
  static platform::PortIoSlot slot;
  return slot;
}

// The end is computed in 32 bits, so it cannot wrap at 0xFFFF. With base 0x300 and span 16 a byte
// at 0x30F fits, but a word there would end at 0x311, past 0x310, and is refused.
bool inSlot(const Slot& s, std::uint32_t port, std::uint32_t width) {
  return port >= s.base && port + width <= std::uint32_t{s.base} + s.span;
}

// Waits until the status bits in `mask` are clear; false when the budget
// runs out or the port cannot be read.
bool waitClear(std::uint8_t mask) {
  for (int i = 0; i < kBudgets.statusTries; ++i) {
    const auto status = readStatus();
    // An unreadable port ends the wait at once instead of using up the budget.
    if (!status) return false;
    if ((*status & mask) == 0) return true;
  }
  return false;
}

std::optional<std::uint8_t> receiveByte() {
  if (!waitClear(kStatusNoByte)) return std::nullopt;
  return readPort(state().dataPort);
}

}  // namespace

int sendPacket(std::span<const std::uint8_t> packet) {
  auto sendByte = [](std::uint8_t b) { return waitClear(kStatusBusy) && writePort(state().dataPort, b); };
  for (std::uint8_t b : packet) {
    // Bytes already written stay sent; a failure here leaves the board with a partial packet and
    // no end byte.
    if (!sendByte(b)) return KVT_ERR_SEND;
  }
  return sendByte(0xFF) ? 0 : KVT_ERR_SEND;
}

int receiveResponse(std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n) {
  const auto len = receiveByte();
  // The length is checked before it bounds the loop that fills buf.
  if (!len || !validLength(*len)) return KVT_ERR_RECEIVE;
  buf[0] = *len;
  // The length byte counts itself: a length of 5 means four more bytes follow.
  for (std::size_t i = 1; i < *len; ++i) {
    const auto b = receiveByte();
    if (!b) return KVT_ERR_RECEIVE;
    buf[i] = *b;
  }
  n = *len;
  return 0;
}

int receiveExactly(std::span<std::uint8_t> buf) {
  for (auto& out : buf) {
    const auto b = receiveByte();
    if (!b) return KVT_ERR_RECEIVE_TIMEOUT;
    out = *b;
  }
  return 0;
}

}  // namespace kvt

KVT_EXPORT int32_t KvtOpen(uint16_t board, uint16_t port, uint16_t id) {
  if (board >= kvt::kBoards) return 0;
  const std::uint16_t span = id == 200 ? 4 : 16;
  // The range may end exactly at 0x10000: a span of 16 fits at port 0xFFF0 but not at 0xFFF1. The
  // slot is filled in only once the range has been acquired.
  if (port + span > 0x10000 || !kvt::portIo().current().acquire(port, span)) return 0;
  kvt::slot(board) = kvt::Slot{true, id, port, span, -1};
  return 1;
}

KVT_EXPORT void KvtClose(uint16_t board) {
  if (board < kvt::kBoards) kvt::slot(board) = kvt::Slot{};
}

// Runs the operations in order and returns the number of bytes stored in dst, so a command of
// writes alone returns 0. An error returns -1 but does not undo accesses already made.
KVT_EXPORT int32_t KvtCmd(uint16_t count, const KvtPortOp* ops, const void* src, void* dst) {
  const kvt::Slot* s = kvt::currentSlot();
  if (s == nullptr || (count > 0 && ops == nullptr)) return -1;
  platform::PortIo& io = kvt::portIo().current();
  auto in = static_cast<const std::uint8_t*>(src);
  auto out = static_cast<std::uint8_t*>(dst);
  int32_t stored = 0;
  for (std::uint16_t k = 0; k < count; ++k) {
    const KvtPortOp& op = ops[k];
    const std::uint32_t width = (op.flags & KVT_OP_WORDS) != 0 ? 2 : 1;
    const auto pw = static_cast<platform::PortWidth>(width);
    // Without auto-increment the step is 0, and all items of the operation go through the same
    // port.
    const std::uint32_t step = (op.flags & KVT_OP_AUTOINC) != 0 ? width : 0;
    std::uint32_t port = op.port;
    switch (op.flags & 7) {
      case KVT_OP_READ:
        if (out == nullptr && op.count > 0) return -1;
        for (std::uint16_t i = 0; i < op.count; ++i, port += step) {
          if (!kvt::inSlot(*s, port, width)) return -1;
          const auto v = io.in(static_cast<std::uint16_t>(port), pw);
          if (!v) return -1;
          std::memcpy(out, &*v, width);  // little-endian: the low bytes
          out += width;
          stored += static_cast<int32_t>(width);
        }
        break;
      case KVT_OP_WRITE:
        if (in == nullptr && op.count > 0) return -1;
        for (std::uint16_t i = 0; i < op.count; ++i, port += step) {
          if (!kvt::inSlot(*s, port, width)) return -1;
          std::uint32_t v = 0;
          std::memcpy(&v, in, width);
          in += width;
          if (!io.out(static_cast<std::uint16_t>(port), pw, v)) return -1;
        }
        break;
      case KVT_OP_POLL:
      case KVT_OP_TEST: {
        if (in == nullptr || !kvt::inSlot(*s, port, width)) return -1;
        std::uint32_t mask = 0;
        // The mask is read without moving in, so a later write or poll in the same command starts
        // at these same bytes.
        std::memcpy(&mask, in, width);
        const bool untilSet = (op.flags & KVT_OP_UNTIL_SET) != 0;
        // True while the wait must go on. With mask 0x04 and KVT_OP_UNTIL_SET, a value of 0x02
        // repeats and 0x06 ends the wait; without the flag it is the other way round.
        auto holds = [&](std::uint32_t v) { return untilSet ? (v & mask) == 0 : (v & mask) != 0; };
        const int tries = (op.flags & 7) == KVT_OP_POLL ? kvt::kBudgets.statusTries : 1;
        bool repeat = true;
        for (int i = 0; i < tries && repeat; ++i) {
          const auto v = io.in(static_cast<std::uint16_t>(port), pw);
          if (!v) return -1;
          repeat = holds(*v);
        }
        if (repeat) {
          // A failed test is no error: it skips the remaining operations and reports what was
          // stored so far.
          if ((op.flags & 7) == KVT_OP_TEST) return stored;
          return -1;  // the poll's budget ran out
        }
        break;
      }
      default:
        return -1;
    }
  }
  return stored;
}

KVT_EXPORT int32_t KvtLastSystemError(void) { return 0; }

KVT_EXPORT void KvtSetPortIo(const SkytallyPortIoOps* ops) { kvt::portIo().install(ops); }

KVT_EXPORT void KvtSetDriverChannel(const SkytallyDriverOps*) {}
