// Where the file dialogs open: in the folder the program was started from
// (not the program's own, which it enters at start), then in the folder of
// the last file of the same kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "commands/pps_log.h"
#include "platform/process.h"
#include "prodtest/core.h"
#include "tests/commands/record_fixture.h"
#include "ui/navigation_fm.h"

namespace {

namespace fs = std::filesystem;

class FileDialogs : public recordtest::RecordReplayTest {
 protected:
  // The folder the latest dialog was asked to open in.
  std::string openedIn() {
    const auto* box = prompts().last();
    return box == nullptr ? std::string("<no dialog>") : box->request.initialFolder;
  }
};

TEST_F(FileDialogs, OpenWhereTheProgramStartedThenWhereTheirKindWasLastChosen) {
  const testsupport::KeepWorkingFolder restore;
  const fs::path started = dir() / "started";
  const fs::path timing = dir() / "timing";
  fs::create_directories(started);
  fs::create_directories(timing);
  fs::current_path(started);
  startWith("BINARY", "RS232");
  const fs::path own = platform::programFolder();
  ASSERT_EQ(fs::current_path(), own);

  chooseRecordFile(file("run1.gps"));
  EXPECT_EQ(openedIn(), started.string());
  EXPECT_EQ(p.rec.RecordActive(), 1);

  // Recordings and replays are one kind. A relative name names a file of the
  // working folder, as it always did, and comes back as given.
  chooseReplayFile("rel/played.gps");
  EXPECT_EQ(openedIn(), dataDir().string());
  EXPECT_EQ(p.nav().LogFileName.text(), "rel/played.gps");
  chooseRecordFile(std::nullopt);
  EXPECT_EQ(openedIn(), (own / "rel").string());
  // A cancelled dialog leaves the folder as it was.
  chooseReplayFile(std::nullopt);
  EXPECT_EQ(openedIn(), (own / "rel").string());

  // The logs are kinds of their own.
  prompts().answerFile((timing / "bench.pps").string());
  ASSERT_TRUE(skytally::commands::Log1PpsFile(p));
  EXPECT_EQ(openedIn(), started.string());
  prompts().answerFile(std::nullopt);
  EXPECT_FALSE(skytally::commands::Log1PpsFile(p));
  EXPECT_EQ(openedIn(), timing.string());
  prompts().answerFile(std::nullopt);
  EXPECT_FALSE(skytally::prodtest::OpenTestLog(p));
  EXPECT_EQ(openedIn(), started.string());
}

}  // namespace
