// kvcntnt's port layer: every port access and every packet goes to the
// board's kernel driver as a control request on its device node.
#include <cerrno>
#include <cstring>
#include <vector>

#include "counterlib/kvt_internal.h"
#include "platform/driver_channel.h"

namespace kvt {

// Translates the library's port operations and packets into control requests on the selected
// board's driver handle. KvtOpen gets the handle and checks the driver's identity reply, and the
// slot keeps it until KvtClose. KvtCmd packs a whole list of operations into one request, while
// link packets use send and receive requests of their own. Failures of open and control calls
// leave their system code in one shared variable for KvtLastSystemError.
const Budgets kBudgets{1000, 4, 2};

namespace {

constexpr std::size_t kIdentifyReply = 12;
constexpr std::size_t kRequestStep = 1024;
constexpr std::uint16_t kMaxChunk = 255;

platform::DriverChannelSlot& channel() {
  static platform::DriverChannelSlot slot;
  return slot;
}

// Successful calls do not reset it, so it is meaningful only right after a failure.
int lastSystemError = 0;

std::uint32_t le32(const std::uint8_t* p) {
  // The top byte is widened to unsigned before the shift, since a byte of 0x80 or more shifted by
  // 24 would not fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// One request to the current board's driver; the reply's length, or nothing
// (the system error kept for KvtLastSystemError).
std::optional<std::size_t> request(std::uint32_t code, std::span<const std::uint8_t> in,
                                   std::span<std::uint8_t> out) {
  const Slot* s = currentSlot();
  if (s == nullptr) {
    lastSystemError = EBADF;
    return std::nullopt;
  }
  auto r = channel().current().control(s->handle, code, in, out);
  if (!r) {
    lastSystemError = r.status().code;
    return std::nullopt;
  }
  return *r;
}

// The request buffer of KvtCmd grows a kilobyte at a time.
void append(std::vector<std::uint8_t>& buf, const std::uint8_t* p, std::size_t n) {
  if (buf.size() + n > buf.capacity()) {
    // Rounds the needed size up to whole kilobytes: 1024 bytes held plus 3 new ones reserve 2048.
    buf.reserve((buf.size() + n + kRequestStep - 1) / kRequestStep * kRequestStep);
  }
  buf.insert(buf.end(), p, p + n);
}

}  // namespace

int sendPacket(std::span<const std::uint8_t> packet) {
  std::vector<std::uint8_t> bytes(packet.begin(), packet.end());
  bytes.push_back(0xFF);
  return request(KVT_IOCTL_SEND, bytes, {}) ? 0 : KVT_ERR_SEND;
}

int receiveResponse(std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n) {
  const auto got = request(KVT_IOCTL_RECEIVE, {}, buf);
  // An empty reply is ruled out before buf[0] is used, as it would hold no length. A reply shorter
  // than its own length byte is an error; a longer one is accepted and cut to that length.
  if (!got || *got == 0 || !validLength(buf[0]) || *got < buf[0]) return KVT_ERR_RECEIVE;
  n = buf[0];
  return 0;
}

int receiveExactly(std::span<std::uint8_t> buf) {
  // The wanted size travels as two bytes, low byte first: 300 becomes 0x2C, 0x01. receiveResponse
  // sends no input with the same request code.
  const std::uint8_t count[2] = {static_cast<std::uint8_t>(buf.size()), static_cast<std::uint8_t>(buf.size() >> 8)};
  const auto got = request(KVT_IOCTL_RECEIVE, count, buf);
  return got && *got == buf.size() ? 0 : KVT_ERR_RECEIVE_TIMEOUT;
}

}  // namespace kvt

KVT_EXPORT int32_t KvtOpen(uint16_t board, uint16_t port, uint16_t id) {
  if (board >= kvt::kBoards) return 0;
  // A board that is already open is closed first, so its old handle is not lost when the slot is
  // overwritten.
  KvtClose(board);
  platform::DriverChannel& ch = kvt::channel().current();
  auto handle = ch.open(board);
  if (!handle) {
    kvt::lastSystemError = handle.status().code;
    return 0;
  }
  std::uint8_t reply[kvt::kIdentifyReply] = {};
  auto got = ch.control(*handle, KVT_IOCTL_IDENTIFY, {}, reply);
  if (!got) kvt::lastSystemError = got.status().code;
  // The reply must be exactly 12 bytes, with the port at offset 4 and the id at offset 8 matching
  // the arguments. Otherwise the handle is closed here, because no slot holds it yet.
  if (!got || *got != kvt::kIdentifyReply || kvt::le32(reply + 4) != port || kvt::le32(reply + 8) != id) {
    ch.close(*handle);
    return 0;
  }
  kvt::slot(board) = kvt::Slot{true, id, port, static_cast<std::uint16_t>(id == 200 ? 4 : 16), *handle};
  return 1;
}

KVT_EXPORT void KvtClose(uint16_t board) {
  if (board >= kvt::kBoards) return;
  kvt::Slot& s = kvt::slot(board);
  // Only an open slot owns a handle; closing an unused board just resets its slot.
  if (s.open) kvt::channel().current().close(s.handle);
  s = kvt::Slot{};
}

// Builds one request: a two-byte count, three bytes for each packed operation (flags, offset, item
// count), then write data and masks in operation order. Argument errors return -1 before anything
// reaches the driver.
KVT_EXPORT int32_t KvtCmd(uint16_t count, const KvtPortOp* ops, const void* src, void* dst) {
  const kvt::Slot* s = kvt::currentSlot();
  if (s == nullptr || (count > 0 && ops == nullptr)) return -1;
  std::vector<std::uint8_t> opBytes(2);  // the count of packed operations, then the operations
  std::vector<std::uint8_t> data;
  opBytes.reserve(kvt::kRequestStep);
  data.reserve(kvt::kRequestStep);
  auto in = static_cast<const std::uint8_t*>(src);
  std::size_t replyBytes = 0;
  for (std::uint16_t k = 0; k < count; ++k) {
    const KvtPortOp& op = ops[k];
    const std::uint32_t kind = op.flags & 7;
    if (kind > KVT_OP_TEST) return -1;
    const std::uint32_t width = (op.flags & KVT_OP_WORDS) != 0 ? 2 : 1;
    const std::uint32_t step = (op.flags & KVT_OP_AUTOINC) != 0 ? width : 0;
    const bool poll = kind == KVT_OP_POLL || kind == KVT_OP_TEST;
    if (in == nullptr && (poll || (kind == KVT_OP_WRITE && op.count > 0))) return -1;
    if (kind == KVT_OP_READ && dst == nullptr && op.count > 0) return -1;
    // Polls take one mask; transfers go in chunks the op's count byte holds.
    std::uint32_t left = poll ? 1 : op.count;
    std::uint32_t done = 0;
    // Runs at least once, so an operation with count 0 is still packed. A read of 600 words from a
    // fixed port becomes chunks of 255, 255 and 90 and adds 1200 reply bytes.
    do {
      const std::uint32_t chunk = std::min<std::uint32_t>(left, kvt::kMaxChunk);
      // Signed 64-bit arithmetic lets a port below the base show up as a negative offset. The
      // packed form has one byte for the offset, hence the limit of 0xFF.
      const std::int64_t offset = std::int64_t{op.port} - s->base + std::int64_t{done} * step;
      if (offset < 0 || offset > 0xFF) return -1;
      const std::uint8_t packed[3] = {static_cast<std::uint8_t>(op.flags), static_cast<std::uint8_t>(offset),
                                      static_cast<std::uint8_t>(chunk)};
      kvt::append(opBytes, packed, 3);
      if (kind == KVT_OP_WRITE) {
        kvt::append(data, in, chunk * width);
        in += chunk * width;
      } else if (kind == KVT_OP_READ) {
        replyBytes += chunk * width;
      }
      left -= chunk;
      done += chunk;
    } while (left > 0);
    if (poll) kvt::append(data, in, width);  // the mask; the source stays put
  }
  const std::size_t packed = (opBytes.size() - 2) / 3;
  // Counts packed operations rather than the caller's, because splitting can push the number past
  // the 16-bit field.
  if (packed > 0xFFFF) return -1;
  opBytes[0] = static_cast<std::uint8_t>(packed);
  opBytes[1] = static_cast<std::uint8_t>(packed >> 8);
  kvt::append(opBytes, data.data(), data.size());
  std::vector<std::uint8_t> reply(replyBytes);
  const auto got = kvt::request(KVT_IOCTL_COMMAND, opBytes, reply);
  if (!got) return -1;
  // A command without reads may come with a null dst, so nothing is copied when the reply is
  // empty.
  if (*got > 0) std::memcpy(dst, reply.data(), *got);
  return static_cast<int32_t>(*got);
}

KVT_EXPORT int32_t KvtLastSystemError(void) { return kvt::lastSystemError; }

KVT_EXPORT void KvtSetPortIo(const SkytallyPortIoOps*) {}

KVT_EXPORT void KvtSetDriverChannel(const SkytallyDriverOps* ops) {
  // Boards opened through the old channel cannot be reached through the new.
  KvtCloseAll();
  kvt::channel().install(ops);
}
