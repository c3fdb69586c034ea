#include "app/program.h"

namespace skytally {

void Program::wire() {
  // The subsystems install their real implementations here as they land.
}

}  // namespace skytally
