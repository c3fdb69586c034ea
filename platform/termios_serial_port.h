#pragma once
// The serial port on a POSIX terminal device: raw mode, non-blocking, polled.
//
// COMn is the device named by the environment variable SKYTALLY_COM<n> when
// set, else /dev/ttyS<n-1>; the name is looked up at each open. The device is
// held exclusively while open (TIOCEXCL and flock), so a second opener, in this
// process or another, fails with 68.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/byte_queue.h"
#include "platform/serial_port.h"

struct termios;

namespace platform {

class TermiosSerialPort final : public SerialPort {
 public:
  TermiosSerialPort();
  ~TermiosSerialPort() override;
  TermiosSerialPort(const TermiosSerialPort&) = delete;
  TermiosSerialPort& operator=(const TermiosSerialPort&) = delete;

  Status setCommPort(int number) override;
  int commPort() const override { return port_; }
  Status setSettings(std::string_view settings) override;
  std::string settings() const override { return settingsText_; }
  Status setPortOpen(bool open) override;
  bool portOpen() const override { return fd_ >= 0; }
  Status setInputMode(InputMode mode) override;
  InputMode inputMode() const override { return mode_; }
  Result<int> inBufferCount() override;
  Status clearInput() override;
  std::optional<std::uint8_t> readByte() override;
  void putBack(std::span<const std::uint8_t> bytes) override;
  Status output(std::span<const std::uint8_t> bytes) override;
  using SerialPort::output;
  int commEvent() override;
  void takeWaiting() override { refresh(); }
  std::size_t takeOverflowCount() override;

  // Device path of port n as the next open would use it.
  static std::string devicePathFor(int number);
  // Path of the open device (empty while closed).
  const std::string& devicePath() const { return path_; }
  // The open descriptor, -1 while closed; for checks of the line settings.
  int fd() const { return fd_; }
  int readyHandle() const override { return ready_; }

  // The raw line of a settings text on top of t: what open and setSettings
  // ask the driver for.
  static void configureLine(termios& t, const SerialSettings& s);

  // How long output() waits for the device to take more bytes before it gives
  // up and reports how many went out (default 2000 ms).
  void setWriteStallTimeoutMs(int ms) { writeStallMs_ = ms; }
  // The most input kept (default kInputBound; tests make it small).
  void setInputBound(std::size_t bytes) { inputBound_ = bytes; }

 private:
  // Moves whatever the device has into buf_ (up to the input bound, dropping
  // and counting what is beyond), noting arrival, line errors and loss of the
  // device.
  void refresh();
  void markLost();
  // Enters the open device into the readiness set, or takes it out.
  void watchDevice(bool on);
  Status applySettings(const SerialSettings& s);
  void closeFd();
  // Waits, bounded by the line's speed, until written output has left.
  void drainOutput();
  // Bytes written and not yet sent; nullopt when the driver cannot say.
  std::optional<int> outputQueued() const;
  bool outputPending() const;

  int port_ = 1;
  std::string settingsText_ = "9600,n,8,1";
  InputMode mode_ = InputMode::Text;

  int fd_ = -1;
  std::string path_;
  // The readiness set (an epoll descriptor) that readyHandle() gives out: it
  // lives as long as this object and holds the device only while it is open
  // and there, so a wait that watches it is never left watching a descriptor
  // that a handler run inside the wait has closed (or one the next open
  // reused), nor wakes for a line that hung up.
  int ready_ = -1;
  bool lost_ = false;
  int event_ = comm_event::kNone;
  int writeStallMs_ = 2000;
  std::size_t inputBound_ = kInputBound;

  // Line settings found at open, put back at close.
  std::unique_ptr<termios> saved_;

  // Bytes taken from the device and not yet read, at most kInputBound.
  ByteQueue buf_;
  std::size_t overflow_ = 0;

  // Line error counters when the driver keeps them (real UARTs do, ptys don't).
  bool haveCounters_ = false;
  int frame_ = 0, overrun_ = 0, parity_ = 0, brk_ = 0, bufOverrun_ = 0;
};

}  // namespace platform
