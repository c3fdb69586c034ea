#pragma once
// What the library's files share; nothing here is exported. The board
// functions and the byte link are common to both builds; each build brings
// its port layer (kvt_port95.cpp or kvt_portnt.cpp) with the budgets of its
// waits.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "counterlib/kvcnt.h"

#define KVT_EXPORT extern "C" __attribute__((visibility("default")))

namespace kvt {

inline constexpr int kBoards = 32;

// Status port bits (set means ...).
inline constexpr std::uint8_t kStatusBusy = 0x01;      // cannot take a byte now
inline constexpr std::uint8_t kStatusNoByte = 0x02;    // nothing to read
inline constexpr std::uint8_t kStatusInSync = 0x04;    // link in sync
inline constexpr std::uint8_t kStatusNoResult = 0x08;  // no measurement result yet
inline constexpr std::size_t kMaxResponse = 24;

struct BoardEntry {
  double clockPeriod = 7.5e-7;
  double readTimeout = 0.0;
  std::uint16_t fwMajor = 0;
  std::uint16_t fwMinor = 0;
  std::uint16_t id = 0;
  std::uint16_t variant = 0;
  std::uint16_t variantSaved = 0;
  char hwRevision = 0;
};

// The library's one state block.
struct LibState {
  std::uint16_t base = 0;
  std::uint16_t count = 0;
  std::uint16_t current = 0;
  std::uint16_t dataPort = 0;
  char hwRevision = 0;
  std::uint16_t id = 0;
  std::int16_t error = 0;
  std::uint16_t initialised = 0;
  std::uint16_t fwMajor = 0;
  std::uint16_t fwMinor = 0;
  std::uint16_t formatMode = 0;
  std::uint16_t lastDigits = 0;
  std::array<BoardEntry, kBoards> boards{};
  std::array<std::uint16_t, kBoards> map{};  // logical board -> device
};

LibState& state();

// Records code in the sticky word (first error wins); returns the word.
std::int16_t record(int code);

// One port slot per device.
struct Slot {
  bool open = false;
  std::uint16_t id = 0;
  std::uint16_t base = 0;
  std::uint16_t span = 0;
  int handle = -1;  // driver channel only
};
Slot* currentSlot();
Slot& slot(std::uint16_t device);
void setCurrentDevice(std::uint16_t device);

// Budgets of the waits; they differ between the builds.
struct Budgets {
  int statusTries;     // per byte handshake and per result wait
  int handshakeReads;  // KVT_CTR_hs_delay
  int readyRereads;    // KVT_CTR_ready's second look
};
extern const Budgets kBudgets;

// Single port accesses through the build's KvtCmd; nothing when the port
// cannot be reached.
std::optional<std::uint8_t> readPort(std::uint16_t port);
bool writePort(std::uint16_t port, std::uint8_t value);
inline std::optional<std::uint8_t> readStatus() { return readPort(state().dataPort + 1); }

// The build's packet transport. Each returns 0 or an error code.
int sendPacket(std::span<const std::uint8_t> packet);  // appends 0xFF; 103
// One response into buf: sets n to its length (checked to be 2..24); 115.
int receiveResponse(std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n);
int receiveExactly(std::span<std::uint8_t> buf);  // 1040
inline bool validLength(std::uint8_t len) { return len >= 2 && len <= kMaxResponse; }

// The link, common to both builds. Each returns 0 or an error code.
int send(std::span<const std::uint8_t> packet);
int receive(std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n);
int receiveBytes(std::span<std::uint8_t> buf);
// Until a result waits: for `timeout` seconds when it is above 0 (116), else
// for the build's budget of status reads (104).
int waitForResult(double timeout = 0.0);
int synchronise();
bool ready();
// A query: the opcode alone, then its response.
int query(std::uint8_t opcode, std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n);

}  // namespace kvt
