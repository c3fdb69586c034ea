#pragma once
// What the library's own files share; nothing here is exported.
#include "platform/port_io.h"

#define LUMOX_EXPORT extern "C" __attribute__((visibility("default")))

namespace datapump {

// The port bus every port access of the library goes through.
platform::PortIoSlot& portIo();

}  // namespace datapump
