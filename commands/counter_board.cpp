#include "commands/counter_board.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

#include "counterlib/kvcnt.h"
#include "platform/lazy_lib.h"

namespace skytally::commands {

namespace {

// The exports the program calls, as the library declares them (bound by
// name, never linked).
using InitDrvFn = decltype(::KVT_CTR_init_drv);
using NoArgFn = decltype(::KVT_CTR_init);
using ReadFn = decltype(::KVT_CTR_rd);
using ErrToStrFn = decltype(::KVT_CTR_err_to_str);
static_assert(std::is_same_v<NoArgFn, decltype(::KVT_CTR_ready)> && std::is_same_v<NoArgFn, decltype(::KVT_CTR_rd_err)>);

// The caller owns the text buffer; the library writes a terminated text of
// at most KVT_ERR_TEXT_SIZE bytes into it.
constexpr std::size_t kErrorTextSize = 256;
static_assert(kErrorTextSize >= KVT_ERR_TEXT_SIZE);

}  // namespace

std::uint16_t CounterBasePort() {
  const char* text = std::getenv("SKYTALLY_COUNTER_BASE");
  if (text == nullptr || *text == '\0') return kCounterBasePort;
  char* end = nullptr;
  const unsigned long v = std::strtoul(text, &end, 0);
  if (end == text || *end != '\0' || v == 0 || v > 0xFFFF) return kCounterBasePort;
  return static_cast<std::uint16_t>(v);
}

CounterLibrary::CounterLibrary(std::string fileName) : fileName_(std::move(fileName)) {}
CounterLibrary::~CounterLibrary() = default;

void CounterLibrary::setFileName(std::string fileName) {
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

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_init_drv(std::uint16_t basePort, std::uint16_t boardCount) {
  auto fn = lib().function<InitDrvFn>("KVT_CTR_init_drv");
  if (!fn) return fn.status();
  return (*fn)(basePort, boardCount);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_init() {
  auto fn = lib().function<NoArgFn>("KVT_CTR_init");
  if (!fn) return fn.status();
  return (*fn)();
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_ready() {
  auto fn = lib().function<NoArgFn>("KVT_CTR_ready");
  if (!fn) return fn.status();
  return (*fn)();
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_rd(double& result) {
  auto fn = lib().function<ReadFn>("KVT_CTR_rd");
  if (!fn) return fn.status();
  return (*fn)(&result);
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_rd_err() {
  auto fn = lib().function<NoArgFn>("KVT_CTR_rd_err");
  if (!fn) return fn.status();
  return (*fn)();
}

platform::Result<std::int16_t> CounterLibrary::KVT_CTR_err_to_str(std::int16_t code, std::string& text) {
  auto fn = lib().function<ErrToStrFn>("KVT_CTR_err_to_str");
  if (!fn) return fn.status();
  std::array<char, kErrorTextSize> buffer{};
  const std::int16_t word = (*fn)(code, buffer.data());
  // Never past the buffer, whatever the library left in it.
  text.assign(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
  return word;
}

}  // namespace skytally::commands
