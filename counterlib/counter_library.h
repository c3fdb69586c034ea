#pragma once
// The counter/timer board library as the program uses it for 1PPS logging:
// bound by name at the first call of one of its functions, never unloaded.
// A missing library or function fails that call (the status says which) and
// the next call tries again, so a library installed later is found.
//
// The library is "libkvcnt95.so" (board ports reached directly); the
// environment variable SKYTALLY_LIB_KVCNT95 names another file, such as the
// kernel-driver build "libkvcntnt.so". The board's base port is 0x300 unless
// SKYTALLY_COUNTER_BASE gives another (decimal, or hex with "0x").
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/status.h"

namespace platform {
class LazyLib;
}

namespace skytally::counterlib {

inline constexpr std::string_view kCounterLibrary = "libkvcnt95.so";
inline constexpr std::uint16_t kCounterBasePort = 0x300;

// The base port: SKYTALLY_COUNTER_BASE when it holds a port number, else 0x300.
std::uint16_t CounterBasePort();

class CounterLibrary {
 public:
  // fileName: bound as LazyLib binds it (a path, or a name searched for).
  explicit CounterLibrary(std::string fileName = std::string(kCounterLibrary));
  ~CounterLibrary();
  CounterLibrary(const CounterLibrary&) = delete;
  CounterLibrary& operator=(const CounterLibrary&) = delete;

  // Before the first call only: another file to bind.
  void setFileName(std::string fileName);
  const std::string& fileName() const { return fileName_; }

  // The board functions: each gives the library's sticky error word (0 no error).
  platform::Result<std::int16_t> KVT_CTR_init_drv(std::uint16_t basePort, std::uint16_t boardCount);
  platform::Result<std::int16_t> KVT_CTR_init();
  // The board's settings, with the library's values (counterlib/kvcnt.h).
  platform::Result<std::int16_t> KVT_CTR_osc(std::uint16_t source);
  platform::Result<std::int16_t> KVT_CTR_pace(std::uint16_t mode);
  platform::Result<std::int16_t> KVT_CTR_imp(std::uint16_t inputs);
  platform::Result<std::int16_t> KVT_CTR_gate(std::uint16_t mode);
  platform::Result<std::int16_t> KVT_CTR_func(std::uint16_t function);
  platform::Result<std::int16_t> KVT_CTR_slope(std::uint16_t inputs);
  platform::Result<std::int16_t> KVT_CTR_trig(double levelA, double levelB);
  platform::Result<std::int16_t> KVT_CTR_cycle(double seconds);
  // 1 when a result waits; it does not wait.
  platform::Result<std::int16_t> KVT_CTR_ready();
  // The measured interval in seconds; 0.0 when the read failed.
  platform::Result<std::int16_t> KVT_CTR_rd(double& result);
  platform::Result<std::int16_t> KVT_CTR_rd_err();
  // The text of an error code.
  platform::Result<std::int16_t> KVT_CTR_err_to_str(std::int16_t code, std::string& text);

 private:
  platform::LazyLib& lib();
  // The export `name`, bound with the type the library declares for it (Fn),
  // called with args.
  template <class Fn, class... Args>
  platform::Result<std::int16_t> call(const char* name, Args... args);

  std::string fileName_;
  std::unique_ptr<platform::LazyLib> lib_;
};

}  // namespace skytally::counterlib
