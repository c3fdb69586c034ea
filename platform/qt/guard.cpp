#include "platform/qt/guard.h"

#include <cstdio>
#include <cstdlib>

namespace platform::qt {

void endProcess(int code) {
  // No unwinding through the Qt frames above us; exit() still flushes the
  // C streams and runs the static destructors.
  std::fflush(nullptr);
  std::exit(code);
}

void abortOnEscapedException(const char* what) {
  std::fprintf(stderr, "skytally: exception escaped into the event loop: %s\n", what);
  std::abort();
}

}  // namespace platform::qt
