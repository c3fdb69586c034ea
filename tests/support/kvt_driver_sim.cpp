/*
 * Carries out a board driver's open, control and close calls on a SimBus, so that code written for
 * the driver runs against simulated boards. The constructor fills a table of callbacks whose
 * context is this object. Open turns a board number into a handle, and control maps the handle
 * back to the device. Control logs a request before anything can fail it, then answers identify
 * from the stored record or turns command, send and receive into port reads and writes. Open
 * reports failure as a negative errno, control as a positive one.
 */
#include "tests/support/kvt_driver_sim.h"

#include <cerrno>
#include <cstring>

#include "counterlib/kvcnt.h"

namespace testsupport {

using platform::PortWidth;

namespace {

// The driver's own handshake budget, in status reads.
constexpr int kDriverTries = 100000;

// Low byte first whatever the host's byte order: 0x378 becomes 78 03 00 00.
void put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

KvtDriverSim::KvtDriverSim(SimBus& bus) : bus_(bus) {
  // The callbacks capture nothing and get the object back through ctx, so the table is valid only
  // while this object lives.
  ops_.ctx = this;
  ops_.open = [](void* ctx, int index) { return static_cast<KvtDriverSim*>(ctx)->open(index); };
  ops_.control = [](void* ctx, int handle, unsigned code, const void* in, unsigned inLen, void* out, unsigned outLen,
                    unsigned* returned) {
    return static_cast<KvtDriverSim*>(ctx)->control(handle, code, static_cast<const std::uint8_t*>(in), inLen,
                                                    static_cast<std::uint8_t*>(out), outLen, returned);
  };
  ops_.close = [](void* ctx, int handle) { static_cast<KvtDriverSim*>(ctx)->open_.erase(handle); };
}

void KvtDriverSim::addDevice(int index, std::uint16_t port, std::uint16_t id) {
  // Real and reported values start out equal. Adding an index again replaces the record, including
  // an earlier misreport.
  devices_[index] = Device{port, id, port, id};
}

void KvtDriverSim::misreport(int index, std::optional<std::uint16_t> port, std::optional<std::uint16_t> id) {
  auto it = devices_.find(index);
  if (it == devices_.end()) return;
  // Only the identify reply changes; port accesses keep using the real port.
  if (port) it->second.reportedPort = *port;
  if (id) it->second.reportedId = *id;
}

std::vector<KvtDriverSim::Request> KvtDriverSim::requestsWith(std::uint32_t code) const {
  std::vector<Request> out;
  for (const auto& r : requests_) {
    if (r.code == code) out.push_back(r);
  }
  return out;
}

int KvtDriverSim::open(int index) {
  if (!devices_.contains(index)) return -ENOENT;
  // Handles are never reused, so a closed one stays invalid, and one board can be open under
  // several handles.
  const int handle = nextHandle_++;
  open_[handle] = index;
  return handle;
}

std::optional<std::uint8_t> KvtDriverSim::receiveByte(const Device& d) {
  for (int i = 0; i < kDriverTries; ++i) {
    const auto status = bus_.in(static_cast<std::uint16_t>(d.port + 1), PortWidth::Byte);
    if (!status) return std::nullopt;
    // Status sits one port above the data. Bit 0x02 is active low: clear means a byte is waiting.
    if ((*status & 0x02) == 0) {
      const auto b = bus_.in(d.port, PortWidth::Byte);
      if (!b) return std::nullopt;
      return static_cast<std::uint8_t>(*b);
    }
  }
  return std::nullopt;
}

int KvtDriverSim::control(int handle, std::uint32_t code, const std::uint8_t* in, unsigned inLen, std::uint8_t* out,
                          unsigned outLen, unsigned* returned) {
  requests_.push_back({handle, code, std::vector<std::uint8_t>(in, in + inLen)});
  *returned = 0;
  // An armed error is used up by one request and comes before the handle check, so even a bad
  // handle gets it.
  if (failNext_ != 0) {
    const int e = failNext_;
    failNext_ = 0;
    return e;
  }
  const auto h = open_.find(handle);
  if (h == open_.end()) return EBADF;
  // at() finds the device because open checked the index and devices are not removed.
  const Device& d = devices_.at(h->second);
  switch (code) {
    case KVT_IOCTL_IDENTIFY:
      if (outLen < 12) return EINVAL;
      put32(out, static_cast<std::uint32_t>(h->second));
      put32(out + 4, d.reportedPort);
      put32(out + 8, d.reportedId);
      *returned = 12;
      return 0;
    case KVT_IOCTL_COMMAND:
      return command(d, in, inLen, out, outLen, returned);
    case KVT_IOCTL_SEND:
      for (unsigned i = 0; i < inLen; ++i) {
        bool free = false;
        // Each byte gets a fresh budget of status reads, waiting for bit 0x01 to clear. On a
        // timeout the earlier bytes have already gone out.
        for (int t = 0; t < kDriverTries && !free; ++t) {
          const auto status = bus_.in(static_cast<std::uint16_t>(d.port + 1), PortWidth::Byte);
          if (!status) return EIO;
          free = (*status & 0x01) == 0;
        }
        if (!free) return ETIMEDOUT;
        bus_.out(d.port, PortWidth::Byte, in[i]);
      }
      return 0;
    case KVT_IOCTL_RECEIVE: {
      // With a 16-bit count: exactly that many bytes; without: one response.
      const bool counted = inLen >= 2;
      const unsigned want = counted ? std::min<unsigned>(in[0] | in[1] << 8, outLen) : outLen;
      unsigned n = 0;
      unsigned total = want;
      while (n < total) {
        const auto b = receiveByte(d);
        if (!b) break;
        out[n++] = *b;
        // The first byte of a response gives its whole length, itself included: 5 means four more
        // follow. A 0 is taken as 1, and outLen caps the total.
        if (!counted && n == 1) total = std::min<unsigned>(std::max<unsigned>(*b, 1), outLen);
      }
      *returned = n;
      // A short answer counts as success with its length in *returned; only getting nothing when
      // something was wanted is a timeout.
      return n == 0 && want > 0 ? ETIMEDOUT : 0;
    }
    default:
      return ENOTTY;
  }
}

int KvtDriverSim::command(const Device& d, const std::uint8_t* in, unsigned inLen, std::uint8_t* out, unsigned outLen,
                          unsigned* returned) {
  if (inLen < 2) return EINVAL;
  const unsigned ops = in[0] | in[1] << 8;
  // The layout is a 16-bit op count, three bytes for each op, then the write values and masks in
  // op order. With two ops the data starts at offset 8.
  if (inLen < 2 + 3 * ops) return EINVAL;
  const std::uint8_t* op = in + 2;
  const std::uint8_t* data = op + 3 * ops;
  const std::uint8_t* end = in + inLen;
  unsigned stored = 0;
  for (unsigned k = 0; k < ops; ++k, op += 3) {
    // The first op byte packs kind, width and stepping; the second is a port offset, the third a
    // repeat count. For example 19 04 02 (hex) is kind 1, 16-bit, stepping: it writes two words,
    // at port+4 and port+6, and uses four data bytes.
    const unsigned kind = op[0] & 7;
    const unsigned width = (op[0] & 0x08) != 0 ? 2 : 1;
    const unsigned step = (op[0] & 0x10) != 0 ? width : 0;
    const auto pw = static_cast<PortWidth>(width);
    unsigned port = d.port + op[1];
    switch (kind) {
      case 0:
        for (unsigned i = 0; i < op[2]; ++i, port += step) {
          if (stored + width > outLen) return EINVAL;
          const auto v = bus_.in(static_cast<std::uint16_t>(port), pw);
          if (!v) return EIO;
          std::memcpy(out + stored, &*v, width);
          stored += width;
        }
        break;
      case 1:
        for (unsigned i = 0; i < op[2]; ++i, port += step) {
          if (data + width > end) return EINVAL;
          // Zeroed first because the copy fills only one or two of the four bytes.
          std::uint32_t v = 0;
          std::memcpy(&v, data, width);
          data += width;
          bus_.out(static_cast<std::uint16_t>(port), pw, v);
        }
        break;
      case 2:
      case 3: {
        if (data + width > end) return EINVAL;
        std::uint32_t mask = 0;
        std::memcpy(&mask, data, width);
        data += width;
        const bool untilSet = (op[0] & 0x20) != 0;
        // Kind 2 polls with the full budget, kind 3 looks just once.
        const int tries = kind == 2 ? kDriverTries : 1;
        bool repeat = true;
        for (int i = 0; i < tries && repeat; ++i) {
          const auto v = bus_.in(static_cast<std::uint16_t>(port), pw);
          if (!v) return EIO;
          // Waiting for set ends when at least one masked bit is set; waiting for clear needs all
          // of them clear.
          repeat = untilSet ? (*v & mask) == 0 : (*v & mask) != 0;
        }
        // A failed kind 3 test ends the list early but successfully, returning what earlier reads
        // stored. The error returns leave *returned at the 0 control put there.
        if (repeat && kind == 3) {
          *returned = stored;
          return 0;
        }
        if (repeat) return ETIMEDOUT;
        break;
      }
      default:
        return EINVAL;
    }
  }
  *returned = stored;
  return 0;
}

}  // namespace testsupport
