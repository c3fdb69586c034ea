// The byte link with the board's microcontroller, common to both builds.
#include <chrono>
#include <cstring>

#include "counterlib/kvt_internal.h"

namespace kvt {

namespace {

// Carries opcode packets to the board and its answers back, and turns link failures into the
// library's error codes. A packet goes out through sendPacket; the answer comes back through
// receiveResponse or receiveExactly and must end in 0xFF. Waiting is done by polling the status
// port, so its length depends on the build's budgets unless a time-out is given. The exported
// functions wrap the kvt ones and, apart from the readiness test, return the sticky error word.
constexpr std::uint8_t kRequestResponse = 0x1F;
constexpr std::uint8_t kWake = 0xFF;
constexpr int kSettleReads = 200;
constexpr int kDrainRounds = 30;
constexpr int kWakeTries = 30;

// Compares the version as a pair: 1.59 is old, 1.60 and 2.0 are new.
bool newFirmware() {
  const LibState& s = state();
  return s.fwMajor > 1 || (s.fwMajor == 1 && s.fwMinor >= 60);
}

}  // namespace

int send(std::span<const std::uint8_t> packet) { return sendPacket(packet); }

int receive(std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n) {
  // Cleared first so that a failed receive leaves a length of 0, and KVT_CTR_recv51 then copies
  // nothing to the caller.
  n = 0;
  // Firmware from 1.60 on answers only when asked. Older firmware wanted
  // interrupts off for the whole receive; the link polls, so on Linux there
  // is nothing to switch.
  if (newFirmware()) {
    const std::uint8_t request[] = {kRequestResponse};
    if (const int code = sendPacket(request); code != 0) return code;
  }
  if (const int code = receiveResponse(buf, n); code != 0) return code;
  return buf[n - 1] == 0xFF ? 0 : KVT_ERR_BAD_END;
}

int receiveBytes(std::span<std::uint8_t> buf) {
  if (const int code = receiveExactly(buf); code != 0) return code;
  // The block's own last byte must be the 0xFF end mark, so count includes it. The empty test
  // comes first because back() needs an element.
  return buf.empty() || buf.back() == 0xFF ? 0 : KVT_ERR_BAD_END;
}

int waitForResult(double timeout) {
  auto resultWaits = [] {
    const auto status = readStatus();
    return status && (*status & kStatusNoResult) == 0;
  };
  if (timeout > 0) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(timeout));
    // The status is read at least once, however short the time-out.
    do {
      if (resultWaits()) return 0;
    } while (Clock::now() < deadline);
    return KVT_ERR_TIMEOUT;
  }
  for (int i = 0; i < kBudgets.statusTries; ++i) {
    if (resultWaits()) return 0;
  }
  return KVT_ERR_NO_RESPONSE;
}

// Lets the link settle, drops stale bytes, then writes wake bytes until the in-sync bit shows.
int synchronise() {
  for (int i = 0; i < kSettleReads; ++i) readStatus();
  for (int round = 0; round < kDrainRounds; ++round) {
    const auto status = readStatus();
    if (!status || (*status & kStatusNoByte) != 0) break;
    readPort(state().dataPort);
  }
  for (int i = 0; i < kWakeTries; ++i) {
    const auto status = readStatus();
    if (status && (*status & kStatusInSync) != 0) return 0;
    writePort(state().dataPort, kWake);
  }
  // The loop tests before each write, so the effect of the last wake byte still has to be looked
  // at here.
  const auto status = readStatus();
  return status && (*status & kStatusInSync) != 0 ? 0 : KVT_ERR_NO_SYNC;
}

bool ready() {
  auto status = readStatus();
  if (status && (*status & kStatusNoResult) == 0) return true;
  // Only the last reread counts; the earlier ones merely pass time.
  for (int i = 0; i < kBudgets.readyRereads; ++i) status = readStatus();
  return status && (*status & kStatusNoResult) == 0;
}

int query(std::uint8_t opcode, std::span<std::uint8_t, KVT_RESPONSE_SIZE> buf, std::size_t& n) {
  const std::uint8_t packet[] = {opcode};
  if (const int code = send(packet); code != 0) return code;
  return receive(buf, n);
}

}  // namespace kvt

using kvt::record;

KVT_EXPORT int16_t KVT_CTR_send51(uint16_t length, const uint8_t* packet) {
  if (packet == nullptr && length > 0) return record(KVT_ERR_RANGE);
  return record(kvt::send({packet, length}));
}

KVT_EXPORT int16_t KVT_CTR_recv51(uint8_t* response) {
  if (response == nullptr) return record(KVT_ERR_RANGE);
  std::array<std::uint8_t, KVT_RESPONSE_SIZE> buf{};
  std::size_t n = 0;
  // With a bad end mark n is already set, so the caller gets the bytes as well as the error.
  const int code = kvt::receive(buf, n);
  std::memcpy(response, buf.data(), n);
  return record(code);
}

KVT_EXPORT int16_t KVT_CTR_recv_bytes(uint16_t count, uint8_t* bytes) {
  if (bytes == nullptr && count > 0) return record(KVT_ERR_RANGE);
  return record(kvt::receiveBytes({bytes, count}));
}

KVT_EXPORT int16_t KVT_CTR_recv_resp(uint8_t* response) {
  if (const int code = kvt::waitForResult(); code != 0) return record(code);
  return KVT_CTR_recv51(response);
}

KVT_EXPORT int16_t KVT_CTR_hs_delay(void) {
  for (int i = 0; i < kvt::kBudgets.handshakeReads; ++i) kvt::readStatus();
  return kvt::state().error;
}

KVT_EXPORT int16_t KVT_CTR_ready(void) { return kvt::ready() ? 1 : 0; }
