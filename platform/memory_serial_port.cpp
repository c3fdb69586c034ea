/*
 * Simulates a serial port in memory, with a program side that sets properties, reads and writes,
 * and a device side that feeds bytes and faults. Arrivals go into in_, or first into driver_ when
 * a driver buffer is set; take() then moves them on when the program reads, counts or asks for the
 * event. Property changes pass through note() into the journal, and successful output is stored
 * call by call. Timed arrivals run as callbacks of the virtual loop.
 */
#include "platform/memory_serial_port.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace platform {

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::uint8_t> vectorOf(std::string_view text) {
  const auto b = bytesOf(text);
  return {b.begin(), b.end()};
}

Status notOpen() { return Status::fail(err::kPortNotOpen, "port not open"); }

}  // namespace

MemorySerialPort::MemorySerialPort(VirtualEventLoop& loop) : loop_(loop) {}

// Journals a property change and passes its status through, so that setters can end with one
// return.
Status MemorySerialPort::note(std::string entry, Status st) {
  // At 8191 entries the oldest 4096 go and 4095 stay; the push below makes it 4096 again.
  if (!st) entry += " !" + std::to_string(st.code);
  // The oldest go in one step, so that each call costs the same on average.
  if (journal_.size() == 2 * kJournalKept - 1) journal_.erase(journal_.begin(), journal_.end() - (kJournalKept - 1));
  journal_.push_back(std::move(entry));
  return st;
}

Status MemorySerialPort::setCommPort(int number) {
  Status st;
  // The range is checked first, so a bad number gives kInvalidPortNumber even while the port is
  // open.
  if (!isValidCommPort(number)) {
    st = Status::fail(err::kInvalidPortNumber, "invalid port number");
  } else if (open_) {
    st = Status::fail(err::kPortAlreadyOpen, "port already open");
  } else {
    port_ = number;
  }
  return note("CommPort=" + std::to_string(number), std::move(st));
}

Status MemorySerialPort::setSettings(std::string_view settings) {
  Status st;
  // Text that does not parse leaves the former settings in force. The port may be open or closed.
  if (!parseSerialSettings(settings)) {
    st = Status::fail(err::kInvalidProperty, "invalid settings text \"" + std::string(settings) + "\"");
  } else {
    settingsText_ = std::string(settings);
  }
  return note("Settings=" + std::string(settings), std::move(st));
}

// Closing always succeeds, also on a closed port. Opening and closing both drop unread bytes, the
// overflow count and the last event, so nothing carries over into the next session.
Status MemorySerialPort::setPortOpen(bool open) {
  Status st;
  if (!open) {
    // Called only when the state really changes, not for a repeated close.
    if (open_) noteOpenChange();
    open_ = false;
    // The port number stays in unavailable_ after a disconnect, so opening it again fails until
    // setAvailable() clears it.
    gone_ = false;
    in_.clear();
    driver_.clear();
    overflow_ = 0;
    event_ = comm_event::kNone;
  } else if (open_) {
    // A port both busy and unavailable reports busy, since that test comes first.
    st = Status::fail(err::kPortAlreadyOpen, "port already open");
  } else if (busy_.count(port_) != 0) {
    st = Status::fail(err::kDeviceUnavailable, "COM" + std::to_string(port_) + ": in use by another program");
  } else if (unavailable_.count(port_) != 0) {
    st = Status::fail(err::kDeviceUnavailable, "COM" + std::to_string(port_) + ": No such file or directory");
  } else {
    open_ = true;
    noteOpenChange();
    in_.clear();
    driver_.clear();
    overflow_ = 0;
    event_ = comm_event::kNone;
  }
  return note(open ? "PortOpen=True" : "PortOpen=False", std::move(st));
}

// The mode is only stored and journaled; the reads below do not look at it.
Status MemorySerialPort::setInputMode(InputMode mode) {
  mode_ = mode;
  return note("InputMode=" + std::to_string(static_cast<int>(mode)), Status::ok());
}

Result<int> MemorySerialPort::inBufferCount() {
  if (!open_) return notOpen();
  take();
  return static_cast<int>(in_.size());
}

// Empties both buffers, or driver bytes would turn up at the next read. Bytes dropped here do not
// count as lost, and event_ stays as it is.
Status MemorySerialPort::clearInput() {
  if (!open_) return note("InBufferCount=0", notOpen());
  ++clearInputCalls_;
  in_.clear();
  driver_.clear();
  return note("InBufferCount=0", Status::ok());
}

std::optional<std::uint8_t> MemorySerialPort::readByte() {
  if (!open_) return std::nullopt;
  // Goes to the driver buffer only once in_ is empty, unlike the other reads. Order holds, because
  // bytes in in_ are older than those in driver_.
  if (in_.empty()) take();
  if (in_.empty()) return std::nullopt;
  return in_.pop();
}

std::size_t MemorySerialPort::readThrough(std::uint8_t stop, std::size_t max, std::string& out) {
  if (!open_) return 0;
  take();
  return in_.popThrough(stop, max, out);
}

std::size_t MemorySerialPort::readBytes(std::span<std::uint8_t> out) {
  if (!open_) return 0;
  take();
  return in_.popInto(out);
}

// Not bounded by inBufferSize_, so in_ may grow past its limit; on a closed port the bytes are
// dropped.
void MemorySerialPort::putBack(std::span<const std::uint8_t> bytes) {
  if (open_) in_.prepend(bytes);
}

std::size_t MemorySerialPort::keep(ByteQueue& q, std::size_t bound, std::span<const std::uint8_t> bytes) {
  // q may already be over the bound, after putBack() or a reduced size; the test keeps the
  // unsigned subtraction from wrapping. With bound 10, 8 bytes held and 5 offered, 2 are taken and
  // 3 lost.
  const std::size_t room = q.size() < bound ? bound - q.size() : 0;
  const std::size_t taken = std::min(room, bytes.size());
  q.append(bytes.data(), taken);
  lost_ += bytes.size() - taken;
  return taken;
}

void MemorySerialPort::take() {
  if (!open_ || driver_.empty()) return;
  std::vector<std::uint8_t> bytes(driver_.size());
  driver_.popInto(bytes);
  // The driver buffer is emptied in full, whatever in_ can hold. With 150 bytes waiting and room
  // for 100, 50 are added to both lost_ and overflow_; event_ does not change.
  overflow_ += bytes.size() - keep(in_, inBufferSize_, bytes);
}

// Reading the count resets it, so each overflow is reported once.
std::size_t MemorySerialPort::takeOverflowCount() { return std::exchange(overflow_, 0); }

Status MemorySerialPort::output(std::span<const std::uint8_t> bytes) {
  if (!open_) return notOpen();
  if (gone_) return Status::fail(err::kDeviceUnavailable, "COM" + std::to_string(port_) + ": the device is gone");
  outputs_.emplace_back(bytes.begin(), bytes.end());
  return Status::ok();
}

int MemorySerialPort::commEvent() {
  if (!open_) return comm_event::kNone;
  take();
  // Reading does not clear the event; it stays until another replaces it or the port is opened or
  // closed.
  return event_;
}

void MemorySerialPort::arrive(std::span<const std::uint8_t> bytes) {
  if (!open_ || gone_) {
    lost_ += bytes.size();
    return;
  }
  if (bytes.empty()) return;
  // Recorded before the buffers are filled, so bytes that find no room are included.
  if (keepArrivals_) arrivals_.insert(arrivals_.end(), bytes.begin(), bytes.end());
  const std::size_t taken = driverSize_ != 0 ? keep(driver_, driverSize_, bytes) : keep(in_, inBufferSize_, bytes);
  if (taken != 0) event_ = comm_event::kReceive;
  // Comes second so that an overflow wins when only part fits: with room for 3 of 5 bytes, the
  // event ends as kRxOver.
  if (taken < bytes.size()) event_ = comm_event::kRxOver;
}

void MemorySerialPort::arrive(std::string_view text) { arrive(bytesOf(text)); }

void MemorySerialPort::arriveAt(std::uint64_t elapsedMs, std::vector<std::uint8_t> bytes) {
  // The weak pointer is tested before this is used, as the port may be gone by then. Whether the
  // port is open counts at delivery, not at scheduling.
  loop_.callAt(elapsedMs, [alive = std::weak_ptr<bool>(alive_), this, bytes = std::move(bytes)] {
    if (!alive.expired()) arrive(bytes);
  });
}

void MemorySerialPort::arriveAt(std::uint64_t elapsedMs, std::string_view text) {
  arriveAt(elapsedMs, vectorOf(text));
}

void MemorySerialPort::arriveAfter(std::uint32_t ms, std::vector<std::uint8_t> bytes) {
  // The delay counts from the time of this call: 200 ms asked for at 500 gives an arrival at 700.
  arriveAt(loop_.elapsed() + ms, std::move(bytes));
}

void MemorySerialPort::arriveAfter(std::uint32_t ms, std::string_view text) { arriveAfter(ms, vectorOf(text)); }

void MemorySerialPort::injectEvent(int code) {
  if (open_) event_ = code;
}

// On a closed port this only makes the number unavailable. On an open one, bytes received earlier
// can still be read.
void MemorySerialPort::disconnect() {
  unavailable_.insert(port_);
  if (!open_) return;
  gone_ = true;
  event_ = comm_event::kDeviceLost;
}

// Affects later opens only; a port already open goes on working.
void MemorySerialPort::setAvailable(int port, bool available) {
  if (available) {
    unavailable_.erase(port);
  } else {
    unavailable_.insert(port);
  }
}

void MemorySerialPort::setBusy(int port, bool busy) {
  if (busy) {
    busy_.insert(port);
  } else {
    busy_.erase(port);
  }
}

std::vector<std::uint8_t> MemorySerialPort::written() const {
  std::vector<std::uint8_t> all;
  for (const auto& o : outputs_) all.insert(all.end(), o.begin(), o.end());
  return all;
}

std::string MemorySerialPort::writtenText() const {
  std::string all;
  for (const auto& o : outputs_) all.append(o.begin(), o.end());
  return all;
}

}  // namespace platform
