/*
 * Exercises ReadIniValue, WriteIniValue and EnsureSettingsFolder on a real file, checking both the
 * values that come back and the exact bytes on disk. The fixture reads and writes that file
 * directly in binary, so line endings count in the comparisons. Message boxes go through the
 * prompts() script, which lets the later tests check what the user is told when a write is lost.
 * Tests that need a bad location replace p.paths, and every later call follows the new path.
 */
#include "commands/settings_ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/program_fixture.h"

namespace {

using namespace skytally::commands;
namespace fs = std::filesystem;

class SettingsFile : public testsupport::ProgramTest {
 protected:
  // Worked out from p.paths on each call, so a test that replaces p.paths also moves the file the
  // helpers look at.
  fs::path file() const { return p.paths.settingsIni(); }
  // Replaces the whole file. The stream closes on return, so the bytes are on disk before the code
  // under test opens it.
  void writeFile(const std::string& bytes) {
    std::ofstream out(file(), std::ios::binary);
    out << bytes;
  }
  // A missing file gives the same empty string as an empty one, so existence has to be checked
  // separately.
  std::string fileText() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(SettingsFile, AMissingFileReadsEveryKeyAsEmpty) {
  ASSERT_FALSE(fs::exists(file()));
  for (const IniKey& key : kMainWindowLoadOrder) {
    EXPECT_EQ(ReadIniValue(p, key), "") << key.section << "/" << key.key;
  }
  EXPECT_EQ(ReadIniValue(p, ini::TestAt), "");
  // Reading must not create the file as a side effect.
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SettingsFile, TheFirstWriteCreatesTheFileAndValuesComeBack) {
  WriteIniValue(p, ini::ComPort, " 3");
  WriteIniValue(p, ini::BaudRate, "9600,n,8,1");
  WriteIniValue(p, ini::InitLat, "33d45m30s");
  // Written with plain strings but read back through ini::TestAt, which ties that constant to
  // these two names.
  WriteIniValue(p, "LOCATION", "TEST_AT", "KLT");
  EXPECT_EQ(fileText(), "[COM]\r\nPORT= 3\r\n[BAUD]\r\nRATE=9600,n,8,1\r\n[GPS]\r\nINIT_LAT=33d45m30s\r\n"
                        "[LOCATION]\r\nTEST_AT=KLT\r\n");
  EXPECT_EQ(ReadIniValue(p, ini::BaudRate), "9600,n,8,1");
  EXPECT_EQ(ReadIniValue(p, "gps", "init_lat"), "33d45m30s");  // names are case-insensitive
  EXPECT_EQ(ReadIniValue(p, ini::TestAt), "KLT");
  // The profile read trims the stored blank; the number is still 3.
  EXPECT_EQ(ReadIniValue(p, ini::ComPort), "3");
}

TEST_F(SettingsFile, AValueLongerThan31CharactersComesBackCut) {
  const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
  WriteIniValue(p, ini::InitLat, forty);
  // The file holds all forty characters; the cut happens on reading. The next pair checks the
  // boundary: exactly 31 characters come back whole.
  EXPECT_NE(fileText().find("INIT_LAT=" + forty + "\r\n"), std::string::npos);
  EXPECT_EQ(ReadIniValue(p, ini::InitLat), forty.substr(0, 31));
  WriteIniValue(p, ini::InitLon, forty.substr(0, 31));
  EXPECT_EQ(ReadIniValue(p, ini::InitLon), forty.substr(0, 31));
}

TEST_F(SettingsFile, AWriteReplacesTheKeyInPlaceAndKeepsEveryOtherByte) {
  // Line endings are mixed on purpose: the first line and the RATE line end in a bare LF.
  const std::string before =
      "; written by hand\n[GPS]\r\nINIT_LAT=1d2m3s\r\nINIT_LON=4d5m6s\r\n\r\n[BAUD]\r\nRATE=4800,n,8,1\n"
      "[DATA]\r\nTYPE=NMEA\r\n";
  writeFile(before);
  WriteIniValue(p, ini::BaudRate, "19200,n,8,1");
  WriteIniValue(p, ini::InitAlt, "150");
  // The rewritten RATE line gets CRLF, while the untouched first line keeps its LF. The new
  // INIT_ALT goes after the last key of [GPS], before the blank line.
  EXPECT_EQ(fileText(),
            "; written by hand\n[GPS]\r\nINIT_LAT=1d2m3s\r\nINIT_LON=4d5m6s\r\nINIT_ALT=150\r\n\r\n[BAUD]\r\n"
            "RATE=19200,n,8,1\r\n[DATA]\r\nTYPE=NMEA\r\n");
  EXPECT_EQ(ReadIniValue(p, ini::DataType), "NMEA");
}

// A lost setting is not silent: the user is told once, and again only after
// a write has worked in between.
TEST_F(SettingsFile, WithoutItsFolderAWriteIsLostAndTheUserToldOnce) {
  p.paths = platform::Paths(dir() / "new" / "skytally");
  const std::string told = "The settings were not saved.\r\r" + file().string() + ": directory does not exist: No such file or directory";
  prompts().expect(told, "Skytally - Error");
  WriteIniValue(p, ini::DataType, "BINARY");
  // This write is lost too, but adds no second prompt, so the log stays at one.
  WriteIniValue(p, ini::SerialMode, "RS232");
  EXPECT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().last()->icon, platform::MsgIcon::Exclamation);
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(ReadIniValue(p, ini::DataType), "");

  ASSERT_TRUE(EnsureSettingsFolder(p));
  EXPECT_TRUE(fs::is_directory(dir() / "new" / "skytally"));
  EXPECT_TRUE(EnsureSettingsFolder(p));  // fine when it exists
  // The write that works re-arms the message; without it the loss further down would stay silent.
  WriteIniValue(p, ini::DataType, "BINARY");
  EXPECT_EQ(ReadIniValue(p, ini::DataType), "BINARY");

  fs::remove_all(dir() / "new");
  prompts().expect(told, "Skytally - Error");
  WriteIniValue(p, ini::DataType, "NMEA");
  EXPECT_EQ(prompts().log().size(), 2u);
}

TEST_F(SettingsFile, AFolderThatCannotBeMadeIsReported) {
  writeFile("");
  // The plain file must exist first: it stands where a folder would be needed, so creating "sub"
  // cannot succeed.
  p.paths = platform::Paths(file() / "sub");  // below a plain file
  EXPECT_FALSE(EnsureSettingsFolder(p));
  prompts().answer(platform::MsgAnswer::Ok);
  WriteIniValue(p, ini::DataType, "BINARY");
  ASSERT_EQ(prompts().log().size(), 1u);
  EXPECT_EQ(prompts().last()->title, "Skytally - Error");
  EXPECT_EQ(ReadIniValue(p, ini::DataType), "");
}

// Something else in the file's place (a FIFO here; reading one is tested
// with the profile functions) is not written over, and the user is told.
TEST_F(SettingsFile, AFifoInPlaceOfTheFileIsNotWrittenAndTheUserTold) {
  // A plain blocking open of a FIFO for writing waits for a reader, and there is none here, so the
  // test also shows that the write returns.
  ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
  prompts().expect("The settings were not saved.\r\r" + file().string() + ": not a regular file", "Skytally - Error");
  WriteIniValue(p, ini::DataType, "BINARY");
  EXPECT_TRUE(fs::is_fifo(file()));
}

}  // namespace
