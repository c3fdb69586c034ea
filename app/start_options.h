#pragma once
// The program's command line: the windows a bench opens at start beside the
// main window, whose menu items to them stay disabled by design.
//
//   orvanta [--sample] [--test]
//     --sample   the USB sample application
//     --test     the production test window
#include <string>
#include <vector>

namespace skytally {

struct Program;

struct StartOptions {
  bool sample = false;
  bool test = false;
  // Arguments it does not know, as given.
  std::vector<std::string> unknown;
};

StartOptions ParseStartOptions(int argc, const char* const* argv);

// The line that tells the user what the program takes.
inline constexpr const char* kUsage = "usage: orvanta [--sample] [--test]";

// After the start-up: shows the windows the options ask for.
void OpenStartWindows(Program& p, const StartOptions& options);

}  // namespace skytally
