#pragma once
// The guard of a procedure that runs a test inline on the Test window.
#include "state/prodtest_state.h"

namespace skytally::prodtest {

// Marks an inline test procedure for its lifetime.
class InlineRun {
 public:
  explicit InlineRun(TestState& t) : t_(t) { ++t_.inlineRuns; }
  ~InlineRun() { --t_.inlineRuns; }
  InlineRun(const InlineRun&) = delete;
  InlineRun& operator=(const InlineRun&) = delete;

 private:
  TestState& t_;
};

}  // namespace skytally::prodtest
