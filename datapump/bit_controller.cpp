// The bit-controller library, loaded per datapump and called by name.
#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "datapump/lumox_internal.h"

namespace datapump {

namespace {

// Loads a shared library for a datapump, calls its functions by name and unloads it again. The
// handle lives in the DataPump, and every call goes through callBitController, which needs that
// handle set. Failures to load or unload are written to the error log.
constexpr const char* kLoadTag = "Lumox: LoadBitController";

// "QUILLMOD.DLL" on Linux: libquillmod.so, or the file SKYTALLY_LIB_QUILLMOD
// names.
std::string controllerPath() {
  const char* forced = std::getenv("SKYTALLY_LIB_QUILLMOD");
  // An empty variable counts as unset.
  return forced != nullptr && *forced != '\0' ? forced : "libquillmod.so";
}

std::string format(const char* pattern, long value) {
  char buf[96];
  std::snprintf(buf, sizeof buf, pattern, value);
  return buf;
}

}  // namespace

bool loadBitController(DataPump& dp, const std::string& logPath) {
  const std::string path = controllerPath();
  if (path.size() >= 3 && path.ends_with("VXD")) {
    // A dynamic VxD cannot exist here.
    writeErrorLog(dp.base, kLoadTag, format("Cannot load VxD, error=%lx", EOPNOTSUPP));
    return false;
  }
  // dlopen need not set errno, so it is cleared first to keep an old value out of the log; if it
  // stays 0, ENOENT is reported.
  errno = 0;
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    writeErrorLog(dp.base, kLoadTag, format("Cannot load DLL, error=%ld", errno != 0 ? errno : ENOENT));
    return false;
  }
  // Must precede the BC_Initialize call, which would otherwise find no handle. firstCall is 1
  // during that call and is cleared when it returns.
  dp.controller = handle;
  dp.vxd = false;
  dp.firstCall = 1;
  callBitController(dp, "BC_Initialize", dp.hwType, reinterpret_cast<std::intptr_t>(logPath.c_str()),
                    reinterpret_cast<std::intptr_t>(&dp));
  return true;
}

void unloadBitController(DataPump& dp) {
  if (dp.controller == nullptr) return;
  // Has to run before dlclose, while the library's code is still mapped.
  callBitController(dp, "BC_Uninitialize", 0);
  if (::dlclose(dp.controller) != 0) {
    writeErrorLog(dp.base, "Lumox: UnloadBitController", format("Cannot unload DLL, error=%ld", errno));
  }
  dp.controller = nullptr;
  writeErrorLog(dp.base, "Lumox: UnloadBitController", "Unload <regvault.dll>");
}

std::int32_t callBitController(DataPump& dp, const char* function, std::intptr_t a, std::intptr_t b,
                               std::intptr_t c) {
  if (dp.controller == nullptr) {
    writeErrorLog(dp.base, "Lumox: CallDLLFunction", "Invalid handle to RegVlt.dll");
    return 0;
  }
  std::int32_t result = 0;
  // A missing function is skipped and yields 0, the same as a function that returns 0.
  if (void* sym = ::dlsym(dp.controller, function)) {
    result = reinterpret_cast<LmxBitControllerFn>(sym)(dp.id, a, b, c);
  }
  dp.firstCall = 0;
  return result;
}

}  // namespace datapump
