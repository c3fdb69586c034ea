#pragma once
// The serial port of tests: bytes arrive when the test says, in the virtual
// time of a VirtualEventLoop; everything written is kept for inspection.
// Errors are those of the real port: 8005 on a second open or a port number
// change while open, 68 for a port made unavailable, kPortNotOpen for I/O on
// a closed port.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/byte_queue.h"
#include "platform/serial_port.h"
#include "platform/virtual_event_loop.h"

namespace platform {

class MemorySerialPort final : public SerialPort {
 public:
  explicit MemorySerialPort(VirtualEventLoop& loop);
  MemorySerialPort(const MemorySerialPort&) = delete;
  MemorySerialPort& operator=(const MemorySerialPort&) = delete;

  Status setCommPort(int number) override;
  int commPort() const override { return port_; }
  Status setSettings(std::string_view settings) override;
  std::string settings() const override { return settingsText_; }
  Status setPortOpen(bool open) override;
  bool portOpen() const override { return open_; }
  Status setInputMode(InputMode mode) override;
  InputMode inputMode() const override { return mode_; }
  Result<int> inBufferCount() override;
  Status clearInput() override;
  std::optional<std::uint8_t> readByte() override;
  std::size_t readThrough(std::uint8_t stop, std::size_t max, std::string& out) override;
  std::size_t readBytes(std::span<std::uint8_t> out) override;
  void putBack(std::span<const std::uint8_t> bytes) override;
  Status output(std::span<const std::uint8_t> bytes) override;
  using SerialPort::output;
  int commEvent() override;
  void takeWaiting() override { take(); }
  std::size_t takeOverflowCount() override;

  // --- the device side ---
  // Bytes reach the receive buffer now (and set the receive event). While the
  // port is closed or the device is gone they are lost, as on a real line;
  // past the buffer size the excess is lost with the kRxOver event. With a
  // driver buffer (below) they land there first.
  void arrive(std::span<const std::uint8_t> bytes);
  void arrive(std::string_view text);
  // The same at a virtual time (loop.elapsed() reading) or after a delay.
  void arriveAt(std::uint64_t elapsedMs, std::vector<std::uint8_t> bytes);
  void arriveAt(std::uint64_t elapsedMs, std::string_view text);
  void arriveAfter(std::uint32_t ms, std::vector<std::uint8_t> bytes);
  void arriveAfter(std::uint32_t ms, std::string_view text);
  // Sets another communication event (framing error, break, ...); ignored
  // while the port is closed.
  void injectEvent(int code);
  // The device goes away while open: the kDeviceLost event, arrivals lost,
  // output fails with 68; the port stays open until closed and the port
  // number is unavailable until made available again.
  void disconnect();
  // Receive buffer size: what the port holds of received and unread bytes
  // (default kInputBound).
  void setInBufferSize(std::size_t bytes) { inBufferSize_ = bytes; }
  // A serial driver's buffer in front of it, as a real line has (a UART's
  // 4 KB): arrivals wait there until the port takes them (any read, count or
  // event, or the loop's input pump behind a box); what does not fit is lost
  // with the kRxOver event. 0 (the default): none, arrivals reach the
  // receive buffer at once.
  void setDriverBufferSize(std::size_t bytes) { driverSize_ = bytes; }

  // Which port numbers open: all by default. A busy port fails like a missing
  // one (68) with another message.
  void setAvailable(int port, bool available);
  void setBusy(int port, bool busy = true);

  // --- what the program did ---
  // Every successful output() call, one entry per call.
  const std::vector<std::vector<std::uint8_t>>& outputs() const { return outputs_; }
  // All output bytes in order.
  std::vector<std::uint8_t> written() const;
  // The output as text (bytes as chars), for ASCII commands.
  std::string writtenText() const;
  void clearOutputs() { outputs_.clear(); }
  int clearInputCalls() const { return clearInputCalls_; }
  // Property changes in order, failed ones with " !<error>":
  // "CommPort=2", "Settings=9600,n,8,1", "PortOpen=True", "PortOpen=False !68",
  // "InputMode=1". A long feed empties the input after every sentence, so
  // only the latest entries are kept: at least kJournalKept, fewer than
  // twice as many.
  static constexpr std::size_t kJournalKept = 4096;
  const std::vector<std::string>& journal() const { return journal_; }
  void clearJournal() { journal_.clear(); }
  // Received and unread bytes, without touching the event.
  std::size_t waiting() const { return in_.size() + driver_.size(); }
  // Bytes lost because the port was closed, the device gone or the buffer full.
  std::size_t lostBytes() const { return lost_; }
  // Keeps every byte that arrives while the port is open (whether or not a
  // buffer had room for it), for a test to compare with what was read.
  void keepArrivals(bool keep = true) { keepArrivals_ = keep; }
  const std::vector<std::uint8_t>& arrivals() const { return arrivals_; }

 private:
  Status note(std::string entry, Status st);
  // Moves the driver buffer's bytes into the receive buffer, up to its size.
  void take();
  // Appends to q what fits below bound; the rest is lost (counted).
  std::size_t keep(ByteQueue& q, std::size_t bound, std::span<const std::uint8_t> bytes);

  VirtualEventLoop& loop_;
  // Scheduled arrivals check this so a port destroyed first is left alone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  int port_ = 1;
  std::string settingsText_ = "9600,n,8,1";
  InputMode mode_ = InputMode::Text;
  bool open_ = false;
  bool gone_ = false;
  int event_ = comm_event::kNone;
  ByteQueue in_;
  std::size_t inBufferSize_ = kInputBound;
  ByteQueue driver_;
  std::size_t driverSize_ = 0;
  std::size_t lost_ = 0;
  std::size_t overflow_ = 0;
  bool keepArrivals_ = false;
  std::vector<std::uint8_t> arrivals_;

  std::set<int> unavailable_;
  std::set<int> busy_;

  std::vector<std::vector<std::uint8_t>> outputs_;
  std::vector<std::string> journal_;
  int clearInputCalls_ = 0;
};

}  // namespace platform
