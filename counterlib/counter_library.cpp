/*
 * Forwards the board functions to a counter library bound by name at run time. A call goes through
 * lib(), which creates the LazyLib on first use, then looks up the export and runs it. The outcome
 * has two layers: a failed status when binding failed, otherwise the library's own return value,
 * which may itself be an error code. The functions of kvcnt.h appear only inside decltype, so
 * their signatures are used without linking to them.
 */
#include "counterlib/counter_library.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

#include "counterlib/kvcnt.h"
#include "platform/lazy_lib.h"

namespace skytally::counterlib {

namespace {

// The caller owns the text buffer; the library writes a terminated text of
// at most KVT_ERR_TEXT_SIZE bytes into it.
constexpr std::size_t kErrorTextSize = 256;
static_assert(kErrorTextSize >= KVT_ERR_TEXT_SIZE);

}  // namespace

std::uint16_t CounterBasePort() {
  const char* text = std::getenv("SKYTALLY_COUNTER_BASE");
  if (text == nullptr || *text == '\0') return kCounterBasePort;
  char* end = nullptr;
  // Base 0 lets the text choose: "0x300" and "768" both give 768, but a leading zero means octal,
  // so "0300" gives 192.
  const unsigned long v = std::strtoul(text, &end, 0);
  // Trailing characters, 0 and values above 65535 all give the default; strtoul returns ULONG_MAX
  // on overflow, which the last test catches.
  if (end == text || *end != '\0' || v == 0 || v > 0xFFFF) return kCounterBasePort;
  return static_cast<std::uint16_t>(v);
}

CounterLibrary::CounterLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
// Defined here, where LazyLib is a complete type: unique_ptr needs that to destroy it, and the
// header only declares the class.
CounterLibrary::~CounterLibrary() = default;

void CounterLibrary::setFileName(std::string fileName) {
  // Once a call has made lib_, a new name is silently ignored and fileName() keeps naming the file
  // in use.
  if (!lib_) fileName_ = std::move(fileName);
}

platform::LazyLib& CounterLibrary::lib() {
  // The variable is named after the standard library's file whichever file is bound.
  if (!lib_) {
    lib_ = std::make_unique<platform::LazyLib>(fileName_,
                                               platform::LazyLib::overrideVariableFor(kCounterLibrary));
  }
  return *lib_;
}

template <class Fn, class... Args>
platform::Result<std::int16_t> CounterLibrary::call(const char* name, Args... args) {
  // Fn is a function type taken from kvcnt.h and must be given explicitly; Args are deduced and
  // passed by value, so an output goes in as a pointer.
  auto fn = lib().function<Fn>(name);
  if (!fn) return fn.status();
  return (*fn)(args...);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_init_drv(std::uint16_t basePort, std::uint16_t boardCount) {
  return call<decltype(::KVT_CTR_init_drv)>("KVT_CTR_init_drv", basePort, boardCount);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_init() { return call<decltype(::KVT_CTR_init)>("KVT_CTR_init"); }

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_osc(std::uint16_t source) {
  return call<decltype(::KVT_CTR_osc)>("KVT_CTR_osc", source);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_pace(std::uint16_t mode) {
  return call<decltype(::KVT_CTR_pace)>("KVT_CTR_pace", mode);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_imp(std::uint16_t inputs) {
  return call<decltype(::KVT_CTR_imp)>("KVT_CTR_imp", inputs);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_gate(std::uint16_t mode) {
  return call<decltype(::KVT_CTR_gate)>("KVT_CTR_gate", mode);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_func(std::uint16_t function) {
  return call<decltype(::KVT_CTR_func)>("KVT_CTR_func", function);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_slope(std::uint16_t inputs) {
  return call<decltype(::KVT_CTR_slope)>("KVT_CTR_slope", inputs);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_trig(double levelA, double levelB) {
  return call<decltype(::KVT_CTR_trig)>("KVT_CTR_trig", levelA, levelB);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_cycle(double seconds) {
  return call<decltype(::KVT_CTR_cycle)>("KVT_CTR_cycle", seconds);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_ready() {
  return call<decltype(::KVT_CTR_ready)>("KVT_CTR_ready");
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_rd(double& result) {
  return call<decltype(::KVT_CTR_rd)>("KVT_CTR_rd", &result);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_rd_err() {
  return call<decltype(::KVT_CTR_rd_err)>("KVT_CTR_rd_err");
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_err_to_str(std::int16_t code, std::string& text) {
  auto fn = lib().function<decltype(::KVT_CTR_err_to_str)>("KVT_CTR_err_to_str");
  // Returning here leaves the caller's text unchanged.
  if (!fn) return fn.status();
  std::array<char, kErrorTextSize> buffer{};
  const std::int16_t word = (*fn)(code, buffer.data());
  // Never past the buffer, whatever the library left in it.
  text.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  return word;
}

}  // namespace skytally::counterlib
