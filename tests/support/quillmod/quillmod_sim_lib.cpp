// libquillmod_sim.so: see quillmod_sim.h. Built as a shared library of its
// own, not part of the test support library.
#include <bit>
#include <cstdint>

#include "tests/support/quillmod_sim.h"

using testsupport::QuillSimState;

namespace {

// One state for the loaded library, built on first use and shared by the exports and the test that
// inspects it.
QuillSimState& sim() {
  static QuillSimState s;
  return s;
}

void log(const char* name, std::uint32_t id, std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  sim().calls.push_back({name, id, a, b, c});
}

// Distance of the mask's lowest set bit from bit 0: 0x30 gives 4. Zero is handled apart because
// countr_zero would give 32, too far to shift a 32-bit value.
std::uint32_t shiftOf(std::uint32_t mask) { return mask == 0 ? 0 : static_cast<std::uint32_t>(std::countr_zero(mask)); }

}  // namespace

// C linkage keeps the names unmangled, so they can be looked up as written; default visibility
// exports them even when the build hides symbols.
#define QUILL_EXPORT extern "C" __attribute__((visibility("default")))

QUILL_EXPORT QuillSimState* QuillSim_state() { return &sim(); }

QUILL_EXPORT std::int32_t BC_Initialize(std::uint32_t id, std::intptr_t hwType, std::intptr_t logPath,
                                        std::intptr_t ctx) {
  log("BC_Initialize", id, hwType, logPath, ctx);
  // Copied, so the caller's buffer need not outlive the call; a null path is stored as empty.
  sim().initLogPath = logPath != 0 ? reinterpret_cast<const char*>(logPath) : "";
  return 1;
}

QUILL_EXPORT std::int32_t BC_Uninitialize(std::uint32_t id, std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  log("BC_Uninitialize", id, a, b, c);
  return 1;
}

QUILL_EXPORT std::int32_t BC_SetBaseAddr(std::uint32_t id, std::intptr_t base, std::intptr_t b, std::intptr_t c) {
  log("BC_SetBaseAddr", id, base, b, c);
  return sim().setBaseResult;
}

QUILL_EXPORT std::int32_t BC_GetBit(std::uint32_t id, std::intptr_t reg, std::intptr_t mask, std::intptr_t c) {
  log("BC_GetBit", id, reg, mask, c);
  const auto r = static_cast<std::uint32_t>(reg);
  const auto m = static_cast<std::uint32_t>(mask);
  std::uint32_t& value = sim().regs[r];
  // A zero mask reads the whole register; otherwise the field is moved down to bit 0, so 0xA5 with
  // mask 0xF0 gives 0xA. A register not yet written reads 0.
  const std::uint32_t result = m == 0 ? value : (value & m) >> shiftOf(m);
  // Done after the result is taken, so one read still sees the bits. They clear even if this
  // read's mask did not cover them.
  if (auto it = sim().selfClearing.find(r); it != sim().selfClearing.end()) value &= ~it->second;
  return static_cast<std::int32_t>(result);
}

QUILL_EXPORT std::int32_t BC_SetBit(std::uint32_t id, std::intptr_t reg, std::intptr_t mask, std::intptr_t v) {
  log("BC_SetBit", id, reg, mask, v);
  const auto m = static_cast<std::uint32_t>(mask);
  std::uint32_t& value = sim().regs[static_cast<std::uint32_t>(reg)];
  // Bits outside the mask survive and excess value bits are cut off: 0xFF with mask 0x30 and value
  // 1 becomes 0xDF.
  value = m == 0 ? static_cast<std::uint32_t>(v) : (value & ~m) | ((static_cast<std::uint32_t>(v) << shiftOf(m)) & m);
  return 1;
}

QUILL_EXPORT std::int32_t TB_ReadPort(std::uint32_t id, std::intptr_t port, std::intptr_t b, std::intptr_t c) {
  log("TB_ReadPort", id, port, b, c);
  auto it = sim().ports.find(static_cast<std::uint32_t>(port));
  // A port never written reads 0xFF, and find adds no entry for it.
  return it == sim().ports.end() ? 0xFF : it->second;
}

QUILL_EXPORT std::int32_t TB_WritePort(std::uint32_t id, std::intptr_t port, std::intptr_t v, std::intptr_t c) {
  log("TB_WritePort", id, port, v, c);
  sim().ports[static_cast<std::uint32_t>(port)] = static_cast<std::uint8_t>(v);
  return 1;
}

QUILL_EXPORT std::int32_t BC_Rtc_Uninstall(std::uint32_t id, std::intptr_t a, std::intptr_t b, std::intptr_t c) {
  log("BC_Rtc_Uninstall", id, a, b, c);
  return 7;
}
