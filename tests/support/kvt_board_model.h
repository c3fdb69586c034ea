#pragma once
// The counter board behind its two ports, as the library sees it: a data
// port (base) and a status port (base + 1) on a SimBus.
//
// Status bits (set means): 0 busy, cannot take a byte; 1 nothing to read;
// 2 link in sync; 3 no result yet. Packets are an opcode with its parameters
// (1, 2 or 5 bytes by opcode range) and 0xFF; responses are a length byte
// (counting itself and the closing 0xFF), the payload, 0xFF.
//
// Firmware that answers on request (1.60 on) holds each response until the
// host asks for it with 0x1F; older firmware answers at once and, not knowing
// 0x1F, drops what it had queued when it gets one.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sim_bus.h"

namespace testsupport {

class KvtBoardModel final : public SimDevice {
 public:
  static constexpr std::uint16_t kSpan = 4;

  // What the board reports.
  std::string firmware = "2.05";
  bool answersOnRequest = true;  // firmware 1.60 and later
  char hwRevision = 'C';
  std::uint8_t id = 1;
  std::uint8_t boardError = 0;

  // How many wake bytes (0xFF) bring the link into sync; negative: never.
  int wakesToSync = 1;
  bool inSync = false;
  // Status bits forced set or clear, whatever the board's state.
  std::uint8_t stuckSet = 0;
  std::uint8_t stuckClear = 0;
  // Status reads that show busy (bit 0) after each byte the board takes.
  int busyReadsPerByte = 0;
  // Bytes the board has for the host before any packet (noise to drain).
  void queueForHost(const std::vector<std::uint8_t>& bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }
  // The next response goes out as these bytes instead (bad length, bad end).
  std::optional<std::vector<std::uint8_t>> nextReply;

  // The settings the board holds; the init request (0x8E) brings back these
  // power-up values.
  struct Settings {
    std::uint8_t oscillator = 0;
    std::uint8_t pacing = 0;
    std::uint8_t impedance = 0;
    std::uint8_t gate = 0;
    std::uint8_t function = 0;  // none
    std::uint8_t slopes = 0;
    std::int16_t levelA = 0;  // millivolts
    std::int16_t levelB = 0;
    std::uint32_t cycleMicros = 0;
    bool operator==(const Settings&) const = default;
  };
  Settings settings;
  // A 10 MHz reference at the board's input: the external oscillator needs it.
  bool reference = false;
  // A setting request the board refuses (its error 3) whatever its value.
  std::optional<std::uint8_t> refuses;

  // A time-interval result: whole clock periods and the fraction of one.
  void postResult(std::uint32_t whole, std::uint16_t fraction);
  bool resultWaiting() const { return result_.has_value(); }

  // Every packet taken, without its closing 0xFF, in order.
  std::vector<std::vector<std::uint8_t>> packets;
  int wakesSeen = 0;
  int framingErrors = 0;

  std::uint32_t read(std::uint16_t offset, platform::PortWidth width) override;
  void write(std::uint16_t offset, platform::PortWidth width, std::uint32_t value) override;
  std::uint8_t status();

 private:
  void take(std::uint8_t byte);
  void handle(const std::vector<std::uint8_t>& packet);
  // A setting: taken when it is known, else the board's error (3, or 10 for
  // the external oscillator without a reference).
  void set(const std::vector<std::uint8_t>& packet);
  void respond(const std::vector<std::uint8_t>& payload);
  void deliver(std::vector<std::uint8_t> bytes);

  std::deque<std::uint8_t> out_;
  std::optional<std::vector<std::uint8_t>> held_;
  std::optional<std::vector<std::uint8_t>> result_;
  std::vector<std::uint8_t> packet_;
  int busy_ = 0;
};

}  // namespace testsupport
