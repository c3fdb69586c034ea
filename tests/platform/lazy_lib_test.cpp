/*
 * Checks a wrapper that opens a shared library when it is first needed and hands out its functions
 * as callable pointers. The tests use a small fixture library, named by path or by bare file name,
 * and environment variables that redirect the search. Failures come back as a status on the
 * returned value, so the tests look at that before they call through the pointer.
 */
#include "platform/lazy_lib.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using platform::LazyLib;

using AddFn = int(int, int);
using BumpFn = int();

// Sets an environment variable for one test.
class ScopedEnv {
 public:
  // Keeps the pointer and not a copy, so the name must outlive the object, as the string literals
  // used here do.
  ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
  ~ScopedEnv() { ::unsetenv(name_); }
  void set(const std::string& value) { ::setenv(name_, value.c_str(), 1); }

 private:
  const char* name_;
};

TEST(LazyLib, OpensAtFirstUseAndCallsThrough) {
  LazyLib lib(SKYTALLY_LAZY_FIXTURE);
  EXPECT_FALSE(lib.isLoaded());
  auto add = lib.function<AddFn>("lazy_fixture_add");
  ASSERT_TRUE(add) << add.status().message;
  EXPECT_TRUE(lib.isLoaded());
  EXPECT_EQ((*add)(40, 2), 42);
}

TEST(LazyLib, OpensOnceAndKeepsTheLibrary) {
  ScopedEnv env("SKYTALLY_TEST_LAZY_ONCE", SKYTALLY_LAZY_FIXTURE);
  // The name itself is not meant to be found, so a successful load shows that the variable's path
  // was used.
  LazyLib lib("libskytally_no_such_name.so", "SKYTALLY_TEST_LAZY_ONCE");
  auto bump = lib.function<BumpFn>("lazy_fixture_bump");
  ASSERT_TRUE(bump) << bump.status().message;
  const int first = (*bump)();
  EXPECT_EQ(lib.loadedFrom(), SKYTALLY_LAZY_FIXTURE);

  // A second open would now fail: every later lookup must use the open handle.
  env.set("/nonexistent/libskytally_lazy_fixture.so");
  auto add = lib.function<AddFn>("lazy_fixture_add");
  ASSERT_TRUE(add) << add.status().message;
  EXPECT_EQ((*add)(1, 2), 3);
  auto bumpAgain = lib.function<BumpFn>("lazy_fixture_bump");
  ASSERT_TRUE(bumpAgain);
  EXPECT_EQ(*bumpAgain, *bump);
  // Compared with the first result and not with a fixed number, because the count lives in the
  // loaded library.
  EXPECT_EQ((*bumpAgain)(), first + 1);  // the same loaded instance and its state
  EXPECT_EQ(lib.loadedFrom(), SKYTALLY_LAZY_FIXTURE);
}

TEST(LazyLib, MissingLibraryFailsEveryCallWithoutCrashing) {
  LazyLib lib("libskytally_no_such_library.so");
  // The second round checks that a failed open leaves the object usable and reporting the same
  // error.
  for (int i = 0; i < 2; ++i) {
    auto fn = lib.function<AddFn>("lazy_fixture_add");
    ASSERT_FALSE(fn);
    EXPECT_EQ(fn.status().code, platform::err::kLibraryMissing);
    EXPECT_NE(fn.status().message.find("libskytally_no_such_library.so"), std::string::npos) << fn.status().message;
  }
  EXPECT_EQ(lib.load().code, platform::err::kLibraryMissing);
  EXPECT_FALSE(lib.isLoaded());
  EXPECT_TRUE(lib.loadedFrom().empty());
}

TEST(LazyLib, MissingSymbolFailsThatCallOnly) {
  LazyLib lib(SKYTALLY_LAZY_FIXTURE);
  auto missing = lib.function<AddFn>("lazy_fixture_subtract");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.status().code, platform::err::kSymbolMissing);
  EXPECT_NE(missing.status().message.find("lazy_fixture_subtract"), std::string::npos) << missing.status().message;

  auto add = lib.function<AddFn>("lazy_fixture_add");
  ASSERT_TRUE(add);
  EXPECT_EQ((*add)(2, 2), 4);
}

TEST(LazyLib, OverrideVariablePathIsTheOnlyPlaceTried) {
  ScopedEnv env("SKYTALLY_TEST_LAZY_OVERRIDE", "/nonexistent/libx.so");
  // The name alone would be found beside the test binary; the override must win.
  LazyLib lib(SKYTALLY_LAZY_FIXTURE_NAME, "SKYTALLY_TEST_LAZY_OVERRIDE");
  EXPECT_EQ(lib.load().code, platform::err::kLibraryMissing);

  env.set(SKYTALLY_LAZY_FIXTURE);
  // The same object loads after its earlier failure, which needs the variable to be read again at
  // this attempt.
  EXPECT_TRUE(lib.load());
  EXPECT_EQ(lib.loadedFrom(), SKYTALLY_LAZY_FIXTURE);
}

TEST(LazyLib, BareNameIsFoundBesideTheExecutable) {
  // Built next to the test binary and not on the loader's search path.
  LazyLib lib(SKYTALLY_LAZY_FIXTURE_NAME);
  ASSERT_TRUE(lib.load()) << lib.load().message;
  EXPECT_TRUE(fs::equivalent(lib.loadedFrom(), SKYTALLY_LAZY_FIXTURE)) << lib.loadedFrom();
}

TEST(LazyLib, OverrideVariableNames) {
  struct Case {
    const char* file;
    const char* var;
  };
  for (const Case& c : {Case{"libcordlink.so", "SKYTALLY_LIB_CORDLINK"}, Case{"liblumox.so.1", "SKYTALLY_LIB_LUMOX"},
                        Case{"gpib-32.so", "SKYTALLY_LIB_GPIB_32"}, Case{"/usr/lib/libkvcnt95.so", "SKYTALLY_LIB_KVCNT95"},
                        Case{"libbc.ctl.so", "SKYTALLY_LIB_BC_CTL"}}) {
    // The name drops the folder, a leading lib and everything from .so on, then goes to upper case
    // with other characters as underscores: gpib-32.so gives GPIB_32 and libbc.ctl.so gives
    // BC_CTL.
    EXPECT_EQ(LazyLib::overrideVariableFor(c.file), c.var) << c.file;
  }
  EXPECT_EQ(LazyLib("libcordlink.so").envOverride(), "SKYTALLY_LIB_CORDLINK");
}

}  // namespace
