// skytally-sim: a simulated receiver on a pseudo-terminal.
#include <csignal>
#include <iostream>
#include <span>
#include <variant>

#include "tools/sim/options.h"
#include "tools/sim/pty_session.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
// Does nothing but set the flag, as little else is allowed in a signal handler; the loop in
// runSimulator sees it between steps and still prints its summary.
extern "C" void requestStop(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  using namespace skytally::sim;
  const auto parsed = parseOptions(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::cerr << "skytally-sim: " << *error << '\n' << kUsage;
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  std::signal(SIGINT, requestStop);
  std::signal(SIGTERM, requestStop);
  // With SIGPIPE ignored, writing to a closed pipe fails with an error instead of ending the
  // process.
  std::signal(SIGPIPE, SIG_IGN);
  return runSimulator(options, std::cout, std::cerr, &stopRequested);
}
