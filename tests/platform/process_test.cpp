// The single-instance lock, starting a program, and the system-keys stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <string>
#include <thread>

#include "platform/instance_lock.h"
#include "platform/process.h"
#include "platform/system_keys.h"
#include "tests/support/program_fixture.h"

namespace {

using platform::InstanceLock;

TEST(InstanceLock, OneHolderAtATimeAndReleasedWithTheHolder) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "app.lock";
  InstanceLock first;
  EXPECT_EQ(first.acquire(file), InstanceLock::Outcome::Acquired);
  {
    // This lock fails while the first holds the file, then is destroyed. The Busy result for the
    // third lock below also shows that destroying a failed one does not free the file.
    InstanceLock second;
    EXPECT_EQ(second.acquire(file), InstanceLock::Outcome::Busy);
    EXPECT_FALSE(second.held());
  }
  // Moving hands the hold over without a gap: the target holds the file, the source no longer
  // does, and others still see Busy.
  InstanceLock moved = std::move(first);
  EXPECT_TRUE(moved.held());
  EXPECT_FALSE(first.held());  // NOLINT(bugprone-use-after-move)
  InstanceLock third;
  EXPECT_EQ(third.acquire(file), InstanceLock::Outcome::Busy);
  moved.release();
  // The same object that was refused can try again once the holder releases.
  EXPECT_EQ(third.acquire(file), InstanceLock::Outcome::Acquired);
}

TEST(InstanceLock, AFolderThatDoesNotExistCannotTell) {
  testsupport::TempDir dir;
  InstanceLock lock;
  // Failed is kept apart from Busy: no other holder is involved, the lock file just can't be made.
  EXPECT_EQ(lock.acquire(dir.path() / "missing" / "app.lock"), InstanceLock::Outcome::Failed);
  EXPECT_FALSE(lock.held());
}

TEST(Process, TheProgramFolderHoldsThisExecutable) {
  const auto folder = platform::programFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_TRUE(std::filesystem::is_directory(folder));
}

TEST(Process, StartsAProgramWithoutWaitingAndRefusesWhatCannotRun) {
  testsupport::TempDir dir;
  const auto marker = dir.path() / "ran";
  const auto script = dir.path() / "tool.sh";
  // The temporary stream closes at the end of this statement. A script still open for writing
  // could be refused when it is started.
  std::ofstream(script) << "#!/bin/sh\ntouch '" << marker.string() << "'\n";
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  EXPECT_TRUE(platform::startProcess(script.string()).isOk());
  // The start returns before the script has run, so the marker is polled for up to 500 x 10 ms,
  // about 5 seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(marker); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(std::filesystem::exists(marker));

  EXPECT_EQ(platform::startProcess((dir.path() / "none").string()).code, platform::err::kFileError);
  EXPECT_EQ(platform::startProcess("").code, platform::err::kFileError);
  // Unlike the script, this file never gets execute permission.
  std::ofstream(dir.path() / "plain.txt") << "not a program";
  EXPECT_FALSE(platform::startProcess((dir.path() / "plain.txt").string()).isOk());
}

TEST(SystemKeys, NamesAreCaseInsensitiveAndValuesKeptAsStored) {
  platform::SystemKeys keys;
  EXPECT_TRUE(keys.empty());
  keys.set(platform::KeyRoot::LocalMachine, "Software\\Tool", "Path", platform::KeyValue::text("x"));
  const auto v = keys.query(platform::KeyRoot::LocalMachine, "SOFTWARE\\TOOL", "path");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->type, platform::key_type::kString);
  // Stored text includes its terminating zero, so "x" takes two bytes.
  EXPECT_EQ(v->data, (std::vector<std::uint8_t>{'x', 0}));
  EXPECT_FALSE(keys.query(platform::KeyRoot::CurrentUser, "Software\\Tool", "Path").has_value());
  // Numbers are stored with the lowest byte first.
  EXPECT_EQ(platform::KeyValue::dword(0x01020304).data, (std::vector<std::uint8_t>{4, 3, 2, 1}));
}

}  // namespace
