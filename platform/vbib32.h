#pragma once
// The thin binding to the GPIB library the production test's multimeter is
// reached through: the library's status variables kept for the thread.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/gpib.h"
#include "platform/status.h"

namespace platform {

// ERR in the library's status word: the call failed, and iberr says why.
inline constexpr std::uint16_t kGpibErr = 0x8000;

// The program's thin binding to the GPIB library: every wrapped call first
// registers the status variables for the thread (once it has succeeded),
// then calls the library, then copies the status.
class Vbib32 {
 public:
  explicit Vbib32(Gpib& gpib) : gpib_(gpib) {}

  // The four variables the library updates after each call.
  std::int32_t GpibStatusRaw = 0;
  std::int32_t GpibErrorRaw = 0;
  std::int32_t GpibCountRaw = 0;
  long GpibLongCountRaw = 0;
  // Their 16-bit copies.
  std::int16_t GpibStatus = 0;
  std::int16_t GpibError = 0;
  std::int16_t GpibCount = 0;
  // 1 once the registration succeeded; a failed one is tried again.
  std::int16_t GpibRegistered = 0;

  Status RegisterGpibGlobals();
  // Fails with err::kOverflow when the error code does not fit 16 bits.
  Status CopyGpibStatus();
  // The call just made as its status copies tell it: with ERR set it fails
  // (err::kDeviceUnavailable) with `call` named and the library's reason.
  Status callStatus(std::string_view call) const;

  Status ibtmo(int ud, int tmo);
  // The descriptor, cut to 16 bits, goes to `ud`.
  Status ibdev(int board, int pad, int sad, int tmo, int eot, int eos, std::int16_t& ud);
  Status ibclr(int ud);
  Status SendIFC(int board);
  Status DevClear(int board, int address);
  Status Send(int board, int address, std::string_view text, int eotMode);
  // Reads at most text.size() bytes into the start of text; the text keeps its length.
  Status Receive(int board, int address, std::string& text, int termination);
  Status EnableLocal(int board, int address);

 private:
  template <class Call>
  Status wrapped(Call call);

  Gpib& gpib_;
  // The library has no registration: status comes from its per-thread queries.
  bool threadQueries_ = false;
};

// The low 16 bits of a value, read as a signed number.
std::int16_t LongToInt16(std::int64_t value);

}  // namespace platform
