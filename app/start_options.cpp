/*
 * Turns the command line into window flags plus a list of leftovers and, once start-up is done,
 * shows the window behind each flag that is set.
 */
#include "app/start_options.h"

#include <string_view>

#include "prodtest/forms.h"
#include "prodtest/sample_main.h"
#include "state/program.h"

namespace skytally {

StartOptions ParseStartOptions(int argc, const char* const* argv) {
  StartOptions o;
  // Starts at 1 because argv[0] holds the program's name.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--sample") {
      o.sample = true;
    } else if (arg == "--test") {
      o.test = true;
    } else {
      o.unknown.emplace_back(arg);
    }
  }
  return o;
}

void OpenStartWindows(Program& p, const StartOptions& options) {
  if (options.sample) prodtest::ShowSampleMain(p);
  if (options.test) p.testForm().show();
}

}  // namespace skytally
