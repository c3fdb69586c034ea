#pragma once
// The bit-controller library the tests build (libquillmod_sim.so) and hand
// to lumox through SKYTALLY_LIB_QUILLMOD. It keeps a register file and a port
// file, logs every call, and leaves out BC_Rtc_Install on purpose. A test
// reaches its state by loading the same file and calling QuillSim_state().
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct QuillSimCall {
  std::string name;
  std::uint32_t id;
  std::intptr_t a;
  std::intptr_t b;
  std::intptr_t c;
  bool operator==(const QuillSimCall&) const = default;
};

struct QuillSimState {
  std::vector<QuillSimCall> calls;
  std::map<std::uint32_t, std::uint32_t> regs;
  std::map<std::uint32_t, std::uint8_t> ports;
  // Register bits that clear once read after being set (a datapump taking a
  // new configuration); others stay as written.
  std::map<std::uint32_t, std::uint32_t> selfClearing;
  std::int32_t setBaseResult = 1;
  std::string initLogPath;  // what BC_Initialize was given

  void reset() { *this = QuillSimState{}; }
  std::vector<QuillSimCall> callsOf(const std::string& name) const {
    std::vector<QuillSimCall> out;
    for (const auto& c : calls) {
      if (c.name == name) out.push_back(c);
    }
    return out;
  }
};

}  // namespace testsupport

// The library's accessor, looked up by name: QuillSim_state.
using QuillSimStateFn = testsupport::QuillSimState*();
