#pragma once
// The GPIB library, bound by name at the first call: the NI-488.2 style calls
// the program makes. linux-gpib's libgpib.so.0 is the real one; tests load a
// simulated instrument library instead. Every call returns a status: a
// missing library or export fails that call (err::kLibraryMissing,
// err::kSymbolMissing) and the next call tries again.
//
// The library is looked for as platform::LazyLib says; the variable
// SKYTALLY_LIB_GPIB names another file.
#include <cstdint>
#include <span>
#include <string>

#include "platform/lazy_lib.h"
#include "platform/status.h"

namespace platform {

// An instrument address on a board: primary address in the low byte,
// secondary in the high byte.
using Addr4882 = std::uint16_t;
inline constexpr Addr4882 kNoAddr = 0xFFFF;  // ends an address list

// The library's status variables for the calling thread.
struct GpibThreadStatus {
  std::int32_t ibsta = 0;
  std::int32_t iberr = 0;
  long ibcntl = 0;
};

class Gpib {
 public:
  static constexpr const char* kDefaultLibrary = "libgpib.so.0";

  explicit Gpib(std::string libraryName = kDefaultLibrary);
  Gpib(const Gpib&) = delete;
  Gpib& operator=(const Gpib&) = delete;

  const LazyLib& library() const { return lib_; }

  // Device and board calls; the int results are the library's own.
  Result<int> ibdev(int board, int pad, int sad, int tmo, int eot, int eos);
  Result<int> ibtmo(int ud, int tmo);
  Result<int> ibclr(int ud);
  Status SendIFC(int board);
  Status DevClear(int board, Addr4882 address);
  Status Send(int board, Addr4882 address, std::span<const std::uint8_t> data, int eotMode);
  Status Receive(int board, Addr4882 address, std::span<std::uint8_t> buffer, int termination);
  // Returns one instrument to local control.
  Status EnableLocal(int board, Addr4882 address);

  // Per-thread status registration, which not every library has: absent, the
  // call fails with err::kSymbolMissing.
  Result<int> RegisterGpibGlobalsForThread(std::int32_t* ibsta, std::int32_t* iberr, std::int32_t* ibcnt,
                                           long* ibcntl);
  Result<int> UnregisterGpibGlobalsForThread();
  // The calling thread's status from the library's per-thread queries
  // (ThreadIbsta, ThreadIberr, ThreadIbcntl), where it has them.
  Result<GpibThreadStatus> threadStatus();

 private:
  template <class Fn>
  Result<Fn*> fn(const char* name) {
    return lib_.function<Fn>(name);
  }

  LazyLib lib_;
};

}  // namespace platform
