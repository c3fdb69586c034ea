#pragma once
// A shared library bound by name: opened at the first call of any of its
// functions, each symbol looked up at its first use, never closed. A missing
// library or symbol fails that call with err::kLibraryMissing or
// err::kSymbolMissing (message: the loader's text) instead of crashing; the
// next call tries again, so a library installed later is picked up.
//
// Where the library is looked for, first hit wins:
//   1. $SKYTALLY_LIB_<NAME>, when set and non-empty: that path only. <NAME> is
//      the file name without directory, a leading "lib" and everything from
//      ".so" on, upper-cased, other characters than letters and digits as '_'
//      ("libcordlink.so" -> SKYTALLY_LIB_CORDLINK, "gpib-32.so" ->
//      SKYTALLY_LIB_GPIB_32).
//   2. A name holding '/': that path only.
//   3. The name as given, through the dynamic loader's own search
//      (LD_LIBRARY_PATH, the program's run path, the system directories).
//   4. The running executable's directory, then its ../lib.
// Libraries are opened with RTLD_NOW, so one whose own dependencies do not
// resolve fails here rather than at some later call.
//
// Safe to use from several threads. Function pointers handed out stay valid
// for the life of the process.
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/status.h"

namespace platform {

class LazyLib {
 public:
  explicit LazyLib(std::string fileName);
  // With an explicit override variable instead of the derived one.
  LazyLib(std::string fileName, std::string envOverride);
  LazyLib(const LazyLib&) = delete;
  LazyLib& operator=(const LazyLib&) = delete;
  ~LazyLib() = default;  // deliberately leaves the library loaded

  const std::string& fileName() const { return fileName_; }
  const std::string& envOverride() const { return envOverride_; }

  // Opens the library unless already open.
  Status load();
  bool isLoaded() const;
  // The path that was opened; empty until then.
  std::string loadedFrom() const;

  Result<void*> symbol(const char* name);

  // `Fn` is the function type, e.g. lib.function<int(int, int)>("BC_GetBit").
  template <class Fn>
  Result<Fn*> function(const char* name) {
    auto sym = symbol(name);
    if (!sym) return sym.status();
    return reinterpret_cast<Fn*>(*sym);
  }

  // "libcordlink.so" -> "SKYTALLY_LIB_CORDLINK".
  static std::string overrideVariableFor(std::string_view fileName);

 private:
  Status loadLocked();

  const std::string fileName_;
  const std::string envOverride_;
  mutable std::mutex mutex_;
  void* handle_ = nullptr;
  std::string loadedFrom_;
  std::unordered_map<std::string, void*> symbols_;
};

}  // namespace platform
