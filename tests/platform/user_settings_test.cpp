/*
 * Checks both settings stores through the shared UserSettings interface, then what is particular
 * to the file store and to the memory store, and last how Paths derives its directory. The shared
 * tests are parameterised: each StoreKind carries a factory, SetUp builds a store over a fresh
 * temporary directory, and the same expectations run against both. The path tests hand
 * fromEnvironment a lookup over a map, so a case supplies its own variables instead of changing
 * those of the process.
 */
#include "platform/user_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using platform::FileUserSettings;
using platform::MemoryUserSettings;
using platform::Paths;
using platform::UserSettings;

// The process id keeps simultaneous runs apart, the tag keeps tests of one run apart. Leftovers
// are removed but the directory is not created, so a test that needs it to exist must create it.
fs::path freshDir(const std::string& tag) {
  const fs::path dir = fs::temp_directory_path() / ("skytally-us-" + tag + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  return dir;
}

// Binary mode keeps the \r\n pairs untranslated for comparison byte by byte. A file that can't be
// opened gives an empty string.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- both stores behave alike ---------------------------------------------

struct StoreKind {
  // Used both as the tag of the temporary directory and as the test name suffix, so it is limited
  // to letters, digits and underscores.
  const char* name;
  std::function<std::unique_ptr<UserSettings>(const fs::path& dir)> make;
};

class UserSettingsStore : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    dir_ = freshDir(GetParam().name);
    // The directory name has to be settled first, because the file store is built on it.
    store_ = GetParam().make(dir_);
  }
  // Removing a directory that never came into being is no error, so the memory store needs no
  // special case.
  void TearDown() override { fs::remove_all(dir_); }

  fs::path dir_;
  std::unique_ptr<UserSettings> store_;
};

// Nothing is saved first, so each lookup falls back to its last argument. The padded case would
// fail if the default were trimmed on its way through.
TEST_P(UserSettingsStore, MissingValuesGiveTheDefaultExactly) {
  EXPECT_EQ(store_->getSetting("Commport", "Port", "Number", "1"), "1");
  EXPECT_EQ(store_->getSetting("AutoRun", "RunFlag", "AutoRun", "False"), "False");
  EXPECT_EQ(store_->getSetting("AutoRun", "RunFlag", "AutoRun", "  padded  "), "  padded  ");
}

// Case is ignored for overwriting as well as for reading: after 4 is saved under another spelling,
// the original spelling reads 4 and no longer 3.
TEST_P(UserSettingsStore, SavedValuesComeBackUnderAnyCase) {
  ASSERT_TRUE(store_->saveSetting("Commport", "Port", "Number", "3"));
  ASSERT_TRUE(store_->saveSetting("AutoRun", "RunFlag", "AutoRun", "True"));
  EXPECT_EQ(store_->getSetting("Commport", "Port", "Number", "1"), "3");
  EXPECT_EQ(store_->getSetting("COMMPORT", "port", "NUMBER", "1"), "3");
  EXPECT_EQ(store_->getSetting("AutoRun", "RunFlag", "AutoRun", "False"), "True");

  ASSERT_TRUE(store_->saveSetting("commport", "PORT", "number", "4"));  // same value, other spelling
  EXPECT_EQ(store_->getSetting("Commport", "Port", "Number", "1"), "4");
  // Same key under another application or section is another value.
  EXPECT_EQ(store_->getSetting("AutoRun", "Port", "Number", "none"), "none");
}

// These are values a plain key=value line could damage: outer blanks, quotes a reader might strip,
// an equals sign, a leading semicolon. None of them equals the default, so a lost value shows up
// as "default". All go to one key, so each save also overwrites the one before.
TEST_P(UserSettingsStore, AnyTextRoundTripsUnchanged) {
  for (const std::string value : {"", " 1", "1 ", "\t", "\"quoted\"", "'q'", "\"", "a \"b\" c", "x=y", "; not a comment",
                                  "  \"both\"  "}) {
    ASSERT_TRUE(store_->saveSetting("App", "Sec", "Key", value)) << "[" << value << "]";
    EXPECT_EQ(store_->getSetting("App", "Sec", "Key", "default"), value);
  }
}

// The last argument turns the kind's name into the test suffix, so a failure reads /File or
// /Memory instead of /0 or /1.
INSTANTIATE_TEST_SUITE_P(
    Stores, UserSettingsStore,
    ::testing::Values(StoreKind{"File",
                                [](const fs::path& dir) -> std::unique_ptr<UserSettings> {
                                  return std::make_unique<FileUserSettings>(Paths(dir));
                                }},
                      StoreKind{"Memory",
                                [](const fs::path&) -> std::unique_ptr<UserSettings> {
                                  return std::make_unique<MemoryUserSettings>();
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the file store ----------------------------------------------------------

TEST(FileUserSettings, KeepsOneSectionPerApplicationAndSection) {
  const fs::path dir = freshDir("layout");
  FileUserSettings store{Paths(dir / "nested")};  // the directory appears with the first save
  ASSERT_TRUE(store.saveSetting("Commport", "Port", "Number", "2"));
  ASSERT_TRUE(store.saveSetting("AutoRun", "RunFlag", "AutoRun", "False"));
  // Saving again replaces the value in place: the bytes below hold a single Number line, still
  // ahead of the section added in between.
  ASSERT_TRUE(store.saveSetting("Commport", "Port", "Number", "3"));
  EXPECT_EQ(store.file(), dir / "nested" / "usersettings.ini");
  // Application and section are joined by a backslash into one section name, in the spelling they
  // were saved with, and lines end in CRLF.
  EXPECT_EQ(fileBytes(store.file()), "[Commport\\Port]\r\nNumber=3\r\n[AutoRun\\RunFlag]\r\nAutoRun=False\r\n");

  // Built from the file's path instead of a Paths, so the value has to come from the disk and not
  // from the first object.
  FileUserSettings again{store.file()};  // a later run
  EXPECT_EQ(again.getSetting("Commport", "Port", "Number", "1"), "3");
  fs::remove_all(dir);
}

TEST(FileUserSettings, UnwritableLocationFailsTheSave) {
  const fs::path dir = freshDir("blocked");
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the file exists before the store
  // is used. A file in a directory's place blocks even a privileged user, which missing write
  // permission would not.
  std::ofstream(dir / "file") << "x";
  FileUserSettings store{dir / "file" / "usersettings.ini"};  // a file where the directory should be
  EXPECT_EQ(store.saveSetting("Commport", "Port", "Number", "2").code, platform::err::kFileError);
  EXPECT_EQ(store.getSetting("Commport", "Port", "Number", "1"), "1");
  fs::remove_all(dir);
}

TEST(MemoryUserSettings, FailingSavesStoreNothingUntilCleared) {
  MemoryUserSettings store;
  store.failSaves(platform::Status::fail(platform::err::kFileError, "disk full"));
  EXPECT_EQ(store.saveSetting("Commport", "Port", "Number", "2").code, platform::err::kFileError);
  EXPECT_FALSE(store.contains("Commport", "Port", "Number"));
  store.failSaves(platform::Status::ok());
  EXPECT_TRUE(store.saveSetting("Commport", "Port", "Number", "2"));
  EXPECT_TRUE(store.contains("commport", "port", "number"));
  EXPECT_EQ(store.size(), 1u);
  // Attempts are counted, not successes: the refused save and the accepted one make 2, while
  // size() is 1.
  EXPECT_EQ(store.saveCount(), 2);
}

// ---- paths ---------------------------------------------------------------------

struct EnvCase {
  const char* name;
  std::map<std::string, std::string> env;
  fs::path expected;
};

class PathsFromEnvironment : public ::testing::TestWithParam<EnvCase> {};

TEST_P(PathsFromEnvironment, PicksTheDirectory) {
  const auto& env = GetParam().env;
  // Answers as getenv does: nullptr for a variable not in the map, otherwise a pointer into the
  // map's string. It stays valid because the map belongs to the test parameter.
  const Paths paths = Paths::fromEnvironment([&](const char* name) -> const char* {
    const auto it = env.find(name);
    return it == env.end() ? nullptr : it->second.c_str();
  });
  EXPECT_EQ(paths.configDir(), GetParam().expected);
  EXPECT_EQ(paths.settingsIni(), GetParam().expected / "tallysky.ini");
}

// The cases go down the order of precedence: SKYTALLY_HOME is taken as it stands, XDG_CONFIG_HOME
// gets skytally appended, HOME gets .config/skytally. A relative XDG_CONFIG_HOME is passed over,
// so "cfg" with HOME=/home/u ends at /home/u/.config/skytally.
INSTANTIATE_TEST_SUITE_P(
    Cases, PathsFromEnvironment,
    ::testing::Values(
        EnvCase{"OwnVariableWins",
                {{"SKYTALLY_HOME", "/opt/sky"}, {"XDG_CONFIG_HOME", "/x"}, {"HOME", "/home/u"}},
                "/opt/sky"},
        EnvCase{"XdgConfigHome", {{"XDG_CONFIG_HOME", "/x/cfg"}, {"HOME", "/home/u"}}, "/x/cfg/skytally"},
        EnvCase{"HomeFallback", {{"HOME", "/home/u"}}, "/home/u/.config/skytally"},
        EnvCase{"EmptyValuesCountAsUnset",
                {{"SKYTALLY_HOME", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", "/home/u"}},
                "/home/u/.config/skytally"},
        EnvCase{"RelativeXdgIgnored", {{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/u"}}, "/home/u/.config/skytally"}),
    [](const auto& info) { return std::string(info.param.name); });

// A relative folder names a folder of the working folder at start, wherever
// the program goes afterwards.
TEST(Paths, RelativeFoldersAreTakenFromTheWorkingFolderWhenRead) {
  struct Relative {
    std::map<std::string, std::string> env;
    fs::path under;  // expected, below the working folder
  };
  // Unlike a relative XDG_CONFIG_HOME, a relative SKYTALLY_HOME is not skipped: in the first case
  // "h" wins over an absolute HOME.
  const Relative cases[] = {
      {{{"SKYTALLY_HOME", "h"}, {"HOME", "/home/u"}}, "h"},
      {{{"SKYTALLY_HOME", "cfg/sky"}}, "cfg/sky"},
      {{{"HOME", "u"}}, "u/.config/skytally"},
  };
  const fs::path start = freshDir("relative");
  fs::create_directories(start);
  const fs::path before = fs::current_path();
  for (const Relative& c : cases) {
    fs::current_path(start);
    const Paths paths = Paths::fromEnvironment([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    // Going back before the checks is the point of the test: a folder resolved only when asked for
    // would come out below `before` instead of `start`. It also leaves the process-wide working
    // folder as later tests expect it.
    fs::current_path(before);
    EXPECT_EQ(paths.configDir(), start / c.under) << c.under;
    EXPECT_EQ(paths.settingsIni(), start / c.under / "tallysky.ini") << c.under;
  }
  fs::remove_all(start);
}

TEST(Paths, EnsureConfigDirCreatesParentsAndFailsOnAFile) {
  const fs::path dir = freshDir("ensure");
  const Paths paths(dir / "a" / "b");
  // Not even dir exists yet, so three levels have to be created.
  EXPECT_TRUE(paths.ensureConfigDir());
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b"));
  EXPECT_TRUE(paths.ensureConfigDir());  // again: already there

  std::ofstream(dir / "a" / "file") << "x";
  EXPECT_EQ(Paths(dir / "a" / "file").ensureConfigDir().code, platform::err::kFileError);
  fs::remove_all(dir);
}

}  // namespace
