// The hardware libraries' export script (cmake/HardwareLibrary.cmake), in a
// small project of its own configured as the build configures it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program_fixture.h"

namespace {

namespace fs = std::filesystem;

class HardwareLibraryScript : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_.path() / "CMakeLists.txt")
        << "cmake_minimum_required(VERSION 3.20)\n"
           "project(exports LANGUAGES C)\n"
           "include(\"" SKYTALLY_SOURCE_DIR "/cmake/HardwareLibrary.cmake\")\n"
           "add_library(demo SHARED demo.c)\n"
           "skytally_hardware_library(demo ${PATTERNS})\n";
    std::ofstream(dir_.path() / "demo.c") << "int demo_one(void) { return 1; }\n";
  }

  // Configures the project (at most two minutes) with the export patterns.
  void configure(const std::string& patterns) {
    const fs::path log = dir_.path() / "configure.log";
    const std::string command = "timeout 120 \"" SKYTALLY_CMAKE_COMMAND "\" -S \"" + dir_.path().string() + "\" -B \"" +
                                (dir_.path() / "out").string() + "\" \"-DPATTERNS=" + patterns + "\" > \"" +
                                log.string() + "\" 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << text(log);
  }

  fs::path script() const { return dir_.path() / "out" / "demo.map"; }

  static std::string text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  testsupport::TempDir dir_;
};

// A configure that changes nothing leaves the script as it is (a newer script
// relinks the library, so every "tools/dev run" relinked all three); new
// patterns write it anew.
TEST_F(HardwareLibraryScript, IsWrittenOnlyWhenItsContentChanges) {
  ASSERT_NO_FATAL_FAILURE(configure("demo_*"));
  EXPECT_EQ(text(script()), "{\n  global: demo_*;\n  local: *;\n};\n");
  const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 365);
  fs::last_write_time(script(), longAgo);

  ASSERT_NO_FATAL_FAILURE(configure("demo_*"));
  EXPECT_TRUE(fs::last_write_time(script()) == longAgo) << "the script was written again";
  EXPECT_EQ(text(script()), "{\n  global: demo_*;\n  local: *;\n};\n");

  ASSERT_NO_FATAL_FAILURE(configure("demo_*;other_*"));
  EXPECT_TRUE(fs::last_write_time(script()) > longAgo) << "the script was not written";
  EXPECT_EQ(text(script()), "{\n  global: demo_*; other_*;\n  local: *;\n};\n");
}

}  // namespace
