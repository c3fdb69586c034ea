/*
 * Runs GPIB library calls and keeps the library's status in 16-bit members. Each call goes through
 * wrapped(), which registers the raw status variables if that is still to be done, makes the call
 * and then refreshes the copies. The returned Status does not reflect the ERR bit: a caller learns
 * of a device error by asking callStatus() afterwards, before another call replaces the copies.
 */
#include "platform/vbib32.h"

#include <limits>
#include <vector>

#include "platform/numtext.h"

namespace platform {

namespace {
// What a failed registration leaves in the copies: ERR alone.
constexpr std::int16_t kErrorStatusOnly = static_cast<std::int16_t>(kGpibErr);
constexpr long kNoCount = 0xDEAD37F0L;

// The library's error codes (iberr) with their names and meanings.
struct GpibErrorText {
  std::int16_t code;
  std::string_view name;
  std::string_view text;
};
// Codes absent here, such as 9 or 13, are reported by callStatus() as a bare number.
constexpr GpibErrorText kGpibErrors[] = {
    {0, "EDVR", "system error"},
    {1, "ECIC", "the board is not controller-in-charge"},
    {2, "ENOL", "no listener at the address"},
    {3, "EADR", "the board is not addressed correctly"},
    {4, "EARG", "invalid argument"},
    {5, "ESAC", "the board is not system controller"},
    {6, "EABO", "I/O aborted or timed out"},
    {7, "ENEB", "no such GPIB board"},
    {8, "EDMA", "DMA error"},
    {10, "EOIP", "asynchronous I/O in progress"},
    {11, "ECAP", "no capability for the operation"},
    {12, "EFSO", "file system error"},
    {14, "EBUS", "GPIB bus error"},
    {15, "ESTB", "serial poll queue overflow"},
    {16, "ESRQ", "SRQ stuck on"},
    {20, "ETAB", "table problem"},
};
}  // namespace

// Keeps the bit pattern instead of clamping: 70000 becomes 4464, and 0x8100 becomes -32512. Status
// words with ERR set are therefore negative in the copies.
std::int16_t LongToInt16(std::int64_t value) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint64_t>(value) & 0xFFFFu));
}

platform::Status Vbib32::RegisterGpibGlobals() {
  auto registered = gpib_.RegisterGpibGlobalsForThread(&GpibStatusRaw, &GpibErrorRaw, &GpibCountRaw, &GpibLongCountRaw);
  if (!registered) {
    // Only a missing registration function is tolerated. Any other failure goes back to wrapped(),
    // which then skips the library call.
    if (registered.status().code != platform::err::kSymbolMissing) return registered.status();
    // A library without registration keeps the status per thread itself.
    threadQueries_ = true;
    GpibRegistered = 1;
    return platform::Status::ok();
  }
  switch (*registered) {
    case 0:
      GpibRegistered = 1;
      return platform::Status::ok();
    case 1:
      // Registered before with other variables: take them over.
      (void)gpib_.UnregisterGpibGlobalsForThread();
      (void)gpib_.RegisterGpibGlobalsForThread(&GpibStatusRaw, &GpibErrorRaw, &GpibCountRaw, &GpibLongCountRaw);
      GpibRegistered = 1;
      return platform::Status::ok();
    case 2:
    case 3:
      (void)gpib_.UnregisterGpibGlobalsForThread();
      [[fallthrough]];
    default:
      // A refused registration is reported through the copies, not the returned Status.
      // GpibRegistered stays 0, so wrapped() still makes the call but leaves these values in
      // place, and callStatus() then reports EDVR, the entry for code 0. The next wrapped call
      // tries to register again.
      GpibStatus = kErrorStatusOnly;
      GpibError = 0;
      GpibLongCountRaw = kNoCount;
      return platform::Status::ok();
  }
}

platform::Status Vbib32::CopyGpibStatus() {
  if (threadQueries_) {
    // When the query yields nothing, the raw variables keep their earlier values and those are
    // copied below.
    if (auto st = gpib_.threadStatus()) {
      GpibStatusRaw = st->ibsta;
      GpibErrorRaw = st->iberr;
      GpibLongCountRaw = st->ibcntl;
    }
  }
  GpibStatus = LongToInt16(GpibStatusRaw);
  GpibCount = LongToInt16(GpibLongCountRaw);
  // Status and count are already copied at this point, so on overflow they are new while GpibError
  // still holds the previous code.
  if (GpibErrorRaw < std::numeric_limits<std::int16_t>::min() || GpibErrorRaw > std::numeric_limits<std::int16_t>::max()) {
    return platform::Status::fail(platform::err::kOverflow, "GPIB error code out of range");
  }
  GpibError = static_cast<std::int16_t>(GpibErrorRaw);
  return platform::Status::ok();
}

platform::Status Vbib32::callStatus(std::string_view call) const {
  if ((static_cast<std::uint16_t>(GpibStatus) & kGpibErr) == 0) return platform::Status::ok();
  std::string why = "error " + std::to_string(GpibError);
  // A code found in the table replaces the numeric fallback: for 6 the reason becomes "EABO, I/O
  // aborted or timed out", while 9 stays "error 9".
  for (const GpibErrorText& e : kGpibErrors) {
    if (e.code == GpibError) why.assign(e.name).append(", ").append(e.text);
  }
  std::string text(call);
  text.append(" failed: ").append(why);
  text.append(" (ibsta 0x").append(numtext::hexField(static_cast<std::uint16_t>(GpibStatus), 4));
  text.append(", iberr ").append(std::to_string(GpibError)).append(")");
  return platform::Status::fail(platform::err::kDeviceUnavailable, std::move(text));
}

// Takes the call as a lambda and runs it before returning, so capturing the caller's arguments by
// reference is sound. If the call itself returns a failure, the copies are not refreshed and still
// describe an earlier call.
template <class Call>
platform::Status Vbib32::wrapped(Call call) {
  if (GpibRegistered == 0) {
    if (platform::Status st = RegisterGpibGlobals(); !st) return st;
  }
  platform::Status st = call();
  if (!st) return st;
  // Unregistered, the library updated nothing worth copying.
  if (GpibRegistered == 1) return CopyGpibStatus();
  return st;
}

platform::Status Vbib32::ibtmo(int ud, int tmo) {
  return wrapped([&] { return gpib_.ibtmo(ud, tmo).status(); });
}

platform::Status Vbib32::ibdev(int board, int pad, int sad, int tmo, int eot, int eos, std::int16_t& ud) {
  return wrapped([&] {
    auto r = gpib_.ibdev(board, pad, sad, tmo, eot, eos);
    if (!r) return r.status();
    // Set only when the library call returned a descriptor, otherwise the caller's value is
    // untouched. It is assigned before the status is copied, so it can be set even when that copy
    // fails with overflow.
    ud = LongToInt16(*r);
    return platform::Status::ok();
  });
}

platform::Status Vbib32::ibclr(int ud) {
  return wrapped([&] { return gpib_.ibclr(ud).status(); });
}

platform::Status Vbib32::SendIFC(int board) {
  return wrapped([&] { return gpib_.SendIFC(board); });
}

platform::Status Vbib32::DevClear(int board, int address) {
  return wrapped([&] { return gpib_.DevClear(board, static_cast<platform::Addr4882>(address)); });
}

platform::Status Vbib32::Send(int board, int address, std::string_view text, int eotMode) {
  return wrapped([&] {
    const std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return gpib_.Send(board, static_cast<platform::Addr4882>(address), bytes, eotMode);
  });
}

platform::Status Vbib32::Receive(int board, int address, std::string& text, int termination) {
  return wrapped([&] {
    // The length of text on entry is the read limit, so the caller must size it first; an empty
    // string leaves no room for data.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    platform::Status st = gpib_.Receive(board, static_cast<platform::Addr4882>(address), bytes, termination);
    // Copied back even when the call failed, so text then holds whatever the buffer contains, and
    // its old contents remain where nothing was written.
    text.assign(bytes.begin(), bytes.end());
    return st;
  });
}

platform::Status Vbib32::EnableLocal(int board, int address) {
  return wrapped([&] { return gpib_.EnableLocal(board, static_cast<platform::Addr4882>(address)); });
}

}  // namespace platform
