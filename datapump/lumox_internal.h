#pragma once
// What the library's own files share; nothing here is exported.
#include <cstdint>
#include <string>
#include <vector>

#include "datapump/bit_table.h"
#include "datapump/lumox.h"
#include "platform/port_io.h"

#define LUMOX_EXPORT extern "C" __attribute__((visibility("default")))

namespace datapump {

// The port bus every port access of the library goes through.
platform::PortIoSlot& portIo();

// One loaded datapump.
struct DataPump {
  std::int32_t abort = 0;
  std::int32_t exit = 0;
  std::uint16_t id = 0;
  std::uint32_t base = 0;
  std::uint16_t hwType = 0;
  bool vxd = false;
  void* controller = nullptr;  // the bit-controller library
  std::vector<BitEntry> bits;
  std::int32_t firstCall = 0;
};

// The loaded datapump of an id, or null (an id of 2 or more is logged).
DataPump* verifyDp(std::uint16_t id);

// Appends "tag[base]    message" and CR LF to the error log named at the
// last load; dropped when there is none or it cannot be opened.
void writeErrorLog(std::uint32_t base, const char* tag, const std::string& message);

// The notifier, tick count and sleep the library uses (lmxSetHooks).
void notify(const char* caption, const std::string& text);
std::uint32_t tickMs();
void sleepMs(std::uint32_t ms);

// The bit controller of a datapump.
bool loadBitController(DataPump& dp, const std::string& logPath);
void unloadBitController(DataPump& dp);
std::int32_t callBitController(DataPump& dp, const char* function, std::intptr_t a = 0, std::intptr_t b = 0,
                               std::intptr_t c = 0);

// Sets "NEWC" and waits for the datapump to clear it (2 s at most); 1 when it
// did, 0 when it did not or the bit is not defined.
int setNewConfig(std::uint16_t id);

}  // namespace datapump
