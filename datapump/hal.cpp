// Datapump slots, load and unload, bits and registers by the bit table, the
// reset and hook sequences, and the error log.
#include <sys/utsname.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>

#include "datapump/lumox_internal.h"

namespace datapump {

namespace {

constexpr int kSlots = 2;
constexpr std::size_t kLogPathMax = 200;
constexpr std::uint16_t kResetPort = 0x1A42;
constexpr std::uint16_t kNotFound = 0xFFFF;
constexpr int kNewConfigMs = 2000;
// The wait for NEWC also ends after this many polls, whatever the clock says.
constexpr int kNewConfigPolls = 100000;

struct Library {
  std::unique_ptr<DataPump> slots[kSlots];
  std::string logPath;
  bool directPorts = false;  // the bit controller need not carry port access
  LmxHooks hooks{};
};

Library& lib() {
  static Library l;
  return l;
}

std::string hexText(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%x", v);
  return buf;
}

// The kernel's version as build(patch) major.minor.
void systemVersion(int& build, int& major, int& minor) {
  // Zeroed first, because a failed uname or a short release text leaves some untouched:
  // 5.15.0-91-generic gives 5, 15 and 0, and 6.8-rc1 sets only 6 and 8.
  build = major = minor = 0;
  utsname u{};
  if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &build);
}

// Index of the first entry of that name, or 0xFFFF; no notice.
std::uint16_t findBit(const DataPump& dp, const char* name) {
  if (name == nullptr) return kNotFound;
  for (std::size_t i = 0; i < dp.bits.size(); ++i) {
    if (std::strcmp(dp.bits[i].name, name) == 0) return static_cast<std::uint16_t>(i);
  }
  return kNotFound;
}

int32_t getBit(DataPump& dp, std::uint16_t bit) {
  // This also catches 0xFFFF from a failed lookup, since a table has at most 0xFFFF entries and so
  // no such index.
  if (bit >= dp.bits.size()) return 0;
  return callBitController(dp, "BC_GetBit", dp.bits[bit].reg, dp.bits[bit].mask);
}

int32_t setBit(DataPump& dp, std::uint16_t bit, std::uint32_t value) {
  if (bit >= dp.bits.size()) return 0;
  return callBitController(dp, "BC_SetBit", dp.bits[bit].reg, dp.bits[bit].mask, value);
}

std::uint32_t readReg(DataPump& dp, std::uint16_t reg) {
  return static_cast<std::uint32_t>(callBitController(dp, "BC_GetBit", reg, 0));
}

void writeReg(DataPump& dp, std::uint16_t reg, std::uint32_t value) {
  callBitController(dp, "BC_SetBit", reg, 0, value);
}

// Pulses one bit of the reset port low for 100 ms. The bit depends on the base address, which is 0
// until HAL_SetBaseAddr, so a datapump at 0x240 needs that call before its reset. With base 0x240
// and 0xFF read, the port gets 0xFE and then 0xFF; both writes come from the one value read, which
// keeps the other seven bits as they were.
void resetLine101(DataPump& dp) {
  const std::uint8_t bit = dp.base == 0x240 ? 0x01 : 0x08;
  if (lib().directPorts) {
    platform::PortIo& io = portIo().current();
    const std::uint32_t v = io.in(kResetPort, platform::PortWidth::Byte).value_or(0xFF);
    io.out(kResetPort, platform::PortWidth::Byte, v & ~bit & 0xFFu);
    sleepMs(100);
    io.out(kResetPort, platform::PortWidth::Byte, (v | bit) & 0xFFu);
  } else {
    const auto v = static_cast<std::uint32_t>(callBitController(dp, "TB_ReadPort", kResetPort));
    callBitController(dp, "TB_WritePort", kResetPort, v & ~bit & 0xFFu);
    sleepMs(100);
    callBitController(dp, "TB_WritePort", kResetPort, (v | bit) & 0xFFu);
  }
}

// Writes 0 to register 0x1C, then its new value 100 ms later, and sets the low 16 bits of 0x28 and
// 0x24 while keeping their high halves: 0x12340000 becomes 0x1234FFFF. The waits add up to 600 ms.
void resetRegisters102(DataPump& dp) {
  writeReg(dp, 0x1C, 0);
  sleepMs(100);
  writeReg(dp, 0x1C, 0x0200D108);
  writeReg(dp, 0x28, readReg(dp, 0x28) | 0xFFFF);
  writeReg(dp, 0x24, readReg(dp, 0x24) | 0xFFFF);
  sleepMs(500);
}

// Takes the line off hook (true) or puts it on hook.
int32_t hook(std::uint16_t id, bool off) {
  DataPump* dp = verifyDp(id);
  if (dp == nullptr) return 0;
  if (dp->hwType == 101) {
    const std::uint16_t bit = findBit(*dp, "RA");
    if (bit == kNotFound) return 0;
    setBit(*dp, bit, off ? 1 : 0);
    return 1;
  }
  if (dp->hwType == 102) {
    const std::uint16_t bit = findBit(*dp, "B2GPOUT");
    if (bit == kNotFound) return 0;
    const auto v = static_cast<std::uint32_t>(getBit(*dp, bit));
    // The value read above is changed in bit 0 and written back: 5 becomes 4 off hook and stays 5
    // on hook. Off hook also clears everything above bit 15.
    setBit(*dp, bit, off ? v & 0xFFFEu : v | 1u);
    return 1;
  }
  return 0;
}

}  // namespace

DataPump* verifyDp(std::uint16_t id) {
  if (id >= kSlots) {
    writeErrorLog(0, "VerifyDp", "invalid dp id");
    return nullptr;
  }
  return lib().slots[id].get();
}

void writeErrorLog(std::uint32_t base, const char* tag, const std::string& message) {
  const std::string& path = lib().logPath;
  if (path.empty()) return;
  std::FILE* f = std::fopen(path.c_str(), "ab");
  if (f == nullptr) return;
  const std::string line = std::string(tag) + "[" + hexText(base) + "]    " + message + "\r\n";
  std::fwrite(line.data(), 1, line.size(), f);
  std::fclose(f);
}

void notify(const char* caption, const std::string& text) {
  const LmxHooks& h = lib().hooks;
  if (h.notify != nullptr) {
    h.notify(h.ctx, caption, text.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
  }
}

std::uint32_t tickMs() {
  const LmxHooks& h = lib().hooks;
  if (h.tickMs != nullptr) return h.tickMs(h.ctx);
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

void sleepMs(std::uint32_t ms) {
  const LmxHooks& h = lib().hooks;
  if (h.sleepMs != nullptr) {
    h.sleepMs(h.ctx, ms);
    return;
  }
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the time still to go back into ts, so a sleep cut short by a signal goes on
  // with the rest instead of starting over.
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

int setNewConfig(std::uint16_t id) {
  DataPump* dp = verifyDp(id);
  if (dp == nullptr) return 0;
  const std::uint16_t bit = findBit(*dp, "NEWC");
  if (bit == kNotFound) return 0;
  setBit(*dp, bit, 1);
  const std::uint32_t start = tickMs();
  for (int poll = 0; poll < kNewConfigPolls; ++poll) {
    if (getBit(*dp, bit) == 0) return 1;
    // The unsigned difference holds across a wrap of the tick count: from 0xFFFFFF00 to 0x00000100
    // is 0x200, or 512 ms.
    if (tickMs() - start > kNewConfigMs) break;
    sleepMs(1);
  }
  writeErrorLog(dp->base, "HAL_PowerOnReset", "NEWC lockup.");
  return 0;
}

}  // namespace datapump

using datapump::DataPump;
using datapump::lib;
using datapump::verifyDp;

// Fills the slot only once the table and the bit controller are loaded, so a failed load leaves it
// free and the local DataPump is destroyed on return. The lowest free slot becomes the id: with 0
// unloaded and 1 still in use, the next load returns 0.
LUMOX_EXPORT int16_t HAL_Load(uint16_t hwType, uint16_t, const char* bitDefFile, const char* errorLog) {
  constexpr const char* kTag = "LUMOX: HAL_Load";
  int slot = 0;
  while (slot < datapump::kSlots && lib().slots[slot]) ++slot;
  if (slot == datapump::kSlots) {
    datapump::writeErrorLog(0, kTag, "max dp reached");
    return -1;
  }
  if (hwType != 101 && hwType != 102) {
    datapump::writeErrorLog(0, kTag, "invalid hardware type");
    return -1;
  }
  if (bitDefFile == nullptr || *bitDefFile == '\0') {
    datapump::writeErrorLog(0, kTag, "invalid bitdeffile");
    return -1;
  }
  if (errorLog == nullptr || *errorLog == '\0') {
    datapump::writeErrorLog(0, kTag, "invalid error log");
    return -1;
  }
  // One path serves both datapumps and the newest replaces it, even if this load fails further on.
  // The argument errors above still go to the path of an earlier load, or nowhere when there was
  // none.
  lib().logPath = std::string(errorLog).substr(0, datapump::kLogPathMax);

  auto dp = std::make_unique<DataPump>();
  dp->id = static_cast<std::uint16_t>(slot);
  dp->hwType = hwType;
  datapump::BitTableLoad table = datapump::loadBitTableFile(bitDefFile);
  if (!table.failure.empty()) {
    datapump::writeErrorLog(0, "Lumox: LoadBitTable", table.failure);
    return -1;
  }
  if (table.tooMany) {
    datapump::writeErrorLog(0, "Lumox: LoadBitTable", "Error allocating memory");
    return -1;
  }
  if (table.skipped > 0) {
    datapump::writeErrorLog(0, "Lumox: LoadBitTable",
                            "Skipped " + std::to_string(table.skipped) + " bad lines of the bit definition file");
  }
  dp->bits = std::move(table.entries);
  if (!datapump::loadBitController(*dp, lib().logPath)) return -1;
  lib().slots[slot] = std::move(dp);

  // Direct port access plays the part of the old system's port freedom.
  lib().directPorts = datapump::portIo().current().acquire(datapump::kResetPort, 1);
  int build = 0;
  int major = 0;
  int minor = 0;
  datapump::systemVersion(build, major, minor);
  char line[96];
  // The system name in the line tells only which port path is used; the numbers come from the
  // kernel's release.
  std::snprintf(line, sizeof line, lib().directPorts ? "Win95 build(%d) - version %d.%d" : "WinNT build(%d) - version %d.%d",
                build, major, minor);
  datapump::writeErrorLog(0, "Lumox: HAL_Load", line);
  return static_cast<int16_t>(slot);
}

LUMOX_EXPORT int32_t HAL_Unload(uint16_t id) {
  DataPump* dp = verifyDp(id);
  if (dp == nullptr) return 0;
  // The controller is a raw pointer that the DataPump's destructor does not release, so it must go
  // before the slot is emptied.
  datapump::unloadBitController(*dp);
  lib().slots[id].reset();
  return 1;
}

LUMOX_EXPORT int32_t HAL_SetBaseAddr(uint16_t id, uint32_t base) {
  DataPump* dp = verifyDp(id);
  if (dp == nullptr) return 0;
  // Kept here as well because resetLine101 chooses its bit by it and setNewConfig puts it in its
  // log line.
  dp->base = base;
  return datapump::callBitController(*dp, "BC_SetBaseAddr", base);
}

LUMOX_EXPORT int32_t HAL_GetBit(uint16_t id, uint16_t bit) {
  DataPump* dp = verifyDp(id);
  return dp == nullptr ? 0 : datapump::getBit(*dp, bit);
}

LUMOX_EXPORT int32_t HAL_SetBit(uint16_t id, uint16_t bit, uint32_t value) {
  DataPump* dp = verifyDp(id);
  return dp == nullptr ? 0 : datapump::setBit(*dp, bit, value);
}

LUMOX_EXPORT int32_t HAL_GetReg(uint16_t id, uint16_t reg) {
  DataPump* dp = verifyDp(id);
  return dp == nullptr ? 0 : static_cast<int32_t>(datapump::readReg(*dp, reg));
}

LUMOX_EXPORT int32_t HAL_SetReg(uint16_t id, uint16_t reg, uint32_t value) {
  DataPump* dp = verifyDp(id);
  return dp == nullptr ? 0 : datapump::callBitController(*dp, "BC_SetBit", reg, 0, value);
}

LUMOX_EXPORT uint16_t HAL_GetBitTableIndex(uint16_t id, const char* name) {
  constexpr const char* kCaption = "Lumox: HAL_GetBitTableIndex";
  DataPump* dp = verifyDp(id);
  if (dp == nullptr) {
    datapump::notify(kCaption, "FATAL ERROR: LUMOX NOT LOADED");
    return datapump::kNotFound;
  }
  const std::uint16_t bit = datapump::findBit(*dp, name != nullptr ? name : "");
  // The caller still gets 0xFFFF after the notice, and HAL_GetBit and HAL_SetBit answer that index
  // with 0.
  if (bit == datapump::kNotFound) {
    datapump::notify(kCaption, "FATAL ERROR: BIT " + std::string(name != nullptr ? name : "") + " UNDEFINED");
  }
  return bit;
}

LUMOX_EXPORT int32_t HAL_GetBitTableInfo(uint16_t id, uint16_t bit, char* name, uint16_t* reg, uint32_t* mask) {
  DataPump* dp = verifyDp(id);
  if (dp == nullptr || bit >= dp->bits.size()) return 0;
  const datapump::BitEntry& e = dp->bits[bit];
  // Copies all 18 bytes whatever the name's length. A null output is passed over.
  if (name != nullptr) std::memcpy(name, e.name, sizeof e.name);
  if (reg != nullptr) *reg = e.reg;
  // Undoes the complement made by the parser: a stored 0x00000001 comes back as 0xFFFFFFFE.
  if (mask != nullptr) *mask = ~e.mask;
  return 1;
}

LUMOX_EXPORT int32_t HAL_PowerOnReset(uint16_t id) {
  DataPump* dp = verifyDp(id);
  if (dp == nullptr) return 0;
  if (dp->hwType == 101) datapump::resetLine101(*dp);
  if (dp->hwType == 102) datapump::resetRegisters102(*dp);
  // Runs for both types after their own waits, about 400 ms in all for type 101 and 900 ms for
  // 102.
  datapump::sleepMs(300);
  return 1;
}

LUMOX_EXPORT int32_t HAL_OffHook(uint16_t id) { return datapump::hook(id, true); }
LUMOX_EXPORT int32_t HAL_OnHook(uint16_t id) { return datapump::hook(id, false); }

LUMOX_EXPORT int32_t HAL_Rtc_Install(uint16_t id) {
  DataPump* dp = verifyDp(id);
  return dp == nullptr ? 0 : datapump::callBitController(*dp, "BC_Rtc_Install", 0);
}

LUMOX_EXPORT int32_t HAL_Rtc_Uninstall(uint16_t id) {
  DataPump* dp = verifyDp(id);
  return dp == nullptr ? 0 : datapump::callBitController(*dp, "BC_Rtc_Uninstall", 0);
}

LUMOX_EXPORT void lmxSetHooks(const LmxHooks* hooks) { lib().hooks = hooks != nullptr ? *hooks : LmxHooks{}; }
