#pragma once
// The bench hardware the production test reaches through libraries bound by
// name: the fixture's relay port (the datapump library's port write) and the
// multimeter on the GPIB bus.
#include <string>
#include <utility>

#include "platform/gpib.h"
#include "platform/lazy_lib.h"
#include "platform/vbib32.h"

namespace skytally::prodtest {

struct Bench {
  Bench(std::string lumoxLibrary, std::string gpibLibrary)
      : lumox(std::move(lumoxLibrary)), gpib(std::move(gpibLibrary)) {}
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  platform::LazyLib lumox;
  platform::Gpib gpib;
  platform::Vbib32 vbib{gpib};
};

}  // namespace skytally::prodtest
