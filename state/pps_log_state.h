#pragma once
// The 1PPS log's state: the counter board's library and the log's own file.
#include <string>

#include "counterlib/counter_library.h"
#include "platform/data_file.h"

namespace skytally::commands {

struct PpsLogState {
  counterlib::CounterLibrary counter;
  // The 1PPS log's own file and its path, open from Log1PpsFile to the stop.
  platform::AppendFile file;
  std::string path;
};

}  // namespace skytally::commands
