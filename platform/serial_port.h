#pragma once
// The receiver's serial port: port number, settings text, open/close, input
// mode, waiting count, one byte per read, output, last communication event.
//
// Every operation on a closed port fails with err::kPortNotOpen; callers skip
// the step and go on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {

enum class InputMode { Text = 0, Binary = 1 };

// Values of commEvent().
namespace comm_event {
inline constexpr int kNone = 0;
inline constexpr int kSend = 1;
inline constexpr int kReceive = 2;     // bytes arrived
inline constexpr int kCts = 3;
inline constexpr int kDsr = 4;
inline constexpr int kCd = 5;
inline constexpr int kRing = 6;
inline constexpr int kEof = 7;
inline constexpr int kBreak = 1001;
inline constexpr int kFrame = 1004;
inline constexpr int kOverrun = 1006;
inline constexpr int kRxOver = 1008;   // receive buffer overflow
inline constexpr int kRxParity = 1009;
// Ours: the device went away (adapter unplugged, peer closed); the port stays
// open until closed, bytes already received stay readable, writes fail.
inline constexpr int kDeviceLost = 1100;
}  // namespace comm_event

class SerialPort {
 public:
  virtual ~SerialPort() = default;

  // COM1..COMn. Changing the number of an open port fails (8005).
  virtual Status setCommPort(int number) = 0;
  virtual int commPort() const = 0;

  // "9600,n,8,1" style; applied at once when open. A text that is not a valid
  // setting fails with err::kInvalidProperty and keeps the old one.
  virtual Status setSettings(std::string_view settings) = 0;
  virtual std::string settings() const = 0;

  // Opening an open port fails with 8005; a missing or busy device with 68.
  virtual Status setPortOpen(bool open) = 0;
  virtual bool portOpen() const = 0;

  virtual Status setInputMode(InputMode mode) = 0;
  virtual InputMode inputMode() const = 0;

  // Bytes received and not yet read; refreshed from the device on every call.
  virtual Result<int> inBufferCount() = 0;
  // "InBufferCount = 0": drops every byte received and not yet read.
  virtual Status clearInput() = 0;
  // Exactly one byte, removed; never blocks; nullopt when nothing waits or the
  // port is closed.
  virtual std::optional<std::uint8_t> readByte() = 0;
  // Up to max bytes onto out as readByte() calls would take them, stopping
  // after the first `stop` byte or when none waits; how many were taken.
  virtual std::size_t readThrough(std::uint8_t stop, std::size_t max, std::string& out);
  // Up to out.size() bytes as readByte() calls would take them, stopping when
  // none waits; how many were taken.
  virtual std::size_t readBytes(std::span<std::uint8_t> out);
  // Bytes a reader took and gives back, in the order taken: the next reads
  // take them first. Nothing on a closed port.
  virtual void putBack(std::span<const std::uint8_t> bytes) = 0;
  // One write of the given bytes, in order.
  virtual Status output(std::span<const std::uint8_t> bytes) = 0;
  Status output(std::string_view text) {
    return output(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  }

  // The most recent communication event (comm_event::kReceive once bytes have
  // arrived; it stays until another event replaces it).
  virtual int commEvent() = 0;

  // Moves what the device has received into the port's own input, up to
  // kInputBound bytes waiting; the loop's input pump calls it while a box is
  // open. Beyond the bound bytes are dropped (kRxOver) and counted.
  virtual void takeWaiting() {}
  // Bytes dropped because the port's own input was full, since last asked.
  virtual std::size_t takeOverflowCount() { return 0; }

  // A descriptor that polls readable when bytes arrive, for waits that sleep
  // until then; -1 when there is none. It stays valid as long as the port
  // object, through closes and reopens (a handler run inside such a wait may
  // close the port), and is never readable while the port is closed or gone.
  virtual int readyHandle() const { return -1; }

  // Approximate time of one character at the current speed, for read bounds.
  std::uint32_t charTimeMs() const;

  // How many times the port has been opened or closed: a reader that sees
  // it change knows the bytes it reads now are no part of what it read
  // before.
  std::uint32_t openChanges() const { return openChanges_; }

 protected:
  void noteOpenChange() { ++openChanges_; }

 private:
  std::uint32_t openChanges_ = 0;
};

// Baud rate of a settings text ("9600,n,8,1" -> 9600), 0 when unreadable.
int baudOfSettings(std::string_view settings);

// A settings text both port implementations accept: a standard speed, parity
// n/e/o (either case), 7 or 8 data bits, 1 or 2 stop bits.
struct SerialSettings {
  int baud = 9600;
  char parity = 'n';  // lower case
  int dataBits = 8;
  int stopBits = 1;
};
std::optional<SerialSettings> parseSerialSettings(std::string_view settings);

// The most a port holds of received and unread bytes: over an hour of the
// fastest line, so that nothing is lost while the program waits on a box.
inline constexpr std::size_t kInputBound = 8 * 1024 * 1024;

// Port numbers a port accepts (COM1 to COM255); others fail with
// err::kInvalidPortNumber.
inline constexpr int kMaxCommPort = 255;
constexpr bool isValidCommPort(int number) { return number >= 1 && number <= kMaxCommPort; }

}  // namespace platform
