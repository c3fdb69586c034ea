/*
 * Pins down, byte by byte, how INI-style settings files are read and written. A typical test makes
 * its own temporary folder, puts exact bytes in a file, calls the profile functions and compares
 * the returned text or the whole file afterwards. Two tables carry the parsing and editing rules,
 * one row for each rule. The remaining tests cover size limits, several keys at once, and what the
 * file system adds: links, permissions, owners, read-only folders and FIFOs. Tests that need a
 * user without root's rights run their write through asUnprivilegedUser.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::ProfileEntry;
using platform::readProfileSection;
using platform::readProfileString;
using platform::writeProfileString;

// A folder named after the running test and the process id, so tests running side by side in
// separate processes don't share files. It must be created inside a test body, because the name
// comes from the test that is currently running. The folder and its contents go when the object
// does.
class TempDir {
 public:
  TempDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("skytally-") + info->test_suite_name() + "-" + info->name();
    for (char& c : name) {
      // Parameterized tests have slashes in their names, as in "Cases/ProfileRead", which would
      // otherwise turn into nested folders.
      if (c == '/') c = '_';
    }
    dir_ = fs::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
    // Removes what an earlier run with the same process id may have left, so each test starts with
    // an empty folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& path() const { return dir_; }

 private:
  fs::path dir_;
};

// Replaces whatever the file held. The stream closes on return, so the bytes are in place before
// the code under test opens the file.
void putFile(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// A file that can't be opened comes back as an empty string, the same as an empty file.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The order of a directory listing is unspecified, so the result is only fit for comparison with a
// list of at most one name, as the tests here do.
std::vector<std::string> dirEntries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// ---- reading ----------------------------------------------------------------

struct ReadCase {
  const char* name;
  // A std::string and not a char pointer, because one case has a NUL inside the text.
  std::string file;
  const char* section;
  const char* key;
  const char* expected;  // "<default>" when the default must come back
};

// GoogleTest calls this to describe a parameter, so a failing case shows the file text it was
// given.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name << " file=\"" << c.file << "\""; }

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, FindsTheValue) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  putFile(ini, GetParam().file);
  // The size of 256 is larger than any value in the table, so no row is affected by cutting.
  // "<default>" occurs in none of the files, which tells a missing key from an empty value.
  EXPECT_EQ(readProfileString(ini, GetParam().section, GetParam().key, "<default>", 256), GetParam().expected);
}

// The order of the steps shows in the results: control characters go first, then outer blanks,
// then one matching pair of quotes. So blanks inside quotes survive, and K=""x"" gives "x" with
// its inner quotes. CR, LF and CR LF each end a line, even mixed in one file. Only the first
// section of a name is searched: a K under a second [gps] is not found. The length 19 in the
// control character case is needed because the text holds a NUL, where a plain literal would stop.
const ReadCase kReadCases[] = {
    {"Plain", "[GPS]\r\nINIT_LAT=12.5\r\n", "GPS", "INIT_LAT", "12.5"},
    {"NamesIgnoreCase", "[GPS]\r\nINIT_LAT=12.5\r\n", "gps", "init_Lat", "12.5"},
    {"NamesTrimmedInFile", "  [  GPS\t]\r\n\t INIT_LAT  =x\r\n", "GPS", "INIT_LAT", "x"},
    {"NamesTrimmedInArguments", "[GPS]\r\nINIT_LAT=x\r\n", " GPS ", "\tINIT_LAT ", "x"},
    {"ValueTrimmed", "[GPS]\r\nK= \t a b \t \r\n", "GPS", "K", "a b"},
    {"DoubleQuotesRemoved", "[GPS]\r\nK=\"  a b  \"\r\n", "GPS", "K", "  a b  "},
    {"SingleQuotesRemoved", "[GPS]\r\nK='x'\r\n", "GPS", "K", "x"},
    {"QuotesOutsideBlanksRemoved", "[GPS]\r\nK=  \"x\"  \r\n", "GPS", "K", "x"},
    {"EmptyQuotes", "[GPS]\r\nK=\"\"\r\n", "GPS", "K", ""},
    {"MismatchedQuotesKept", "[GPS]\r\nK=\"x'\r\n", "GPS", "K", "\"x'"},
    {"LoneQuoteKept", "[GPS]\r\nK=\"\r\n", "GPS", "K", "\""},
    {"InnerQuotesKept", "[GPS]\r\nK=a \"b\" c\r\n", "GPS", "K", "a \"b\" c"},
    {"OnlyOneQuotePairRemoved", "[GPS]\r\nK=\"\"x\"\"\r\n", "GPS", "K", "\"x\""},
    {"EmptyValueIsNotTheDefault", "[GPS]\r\nK=\r\n", "GPS", "K", ""},
    {"KeyWithoutEqualsIsEmpty", "[GPS]\r\nK\r\n", "GPS", "K", ""},
    {"SplitAtTheFirstEquals", "[GPS]\r\nK=a=b\r\n", "GPS", "K", "a=b"},
    {"MissingKey", "[GPS]\r\nA=1\r\n", "GPS", "B", "<default>"},
    {"MissingSection", "[GPS]\r\nA=1\r\n", "COM", "A", "<default>"},
    {"KeyOfAnotherSection", "[COM]\r\nPORT=1\r\n[GPS]\r\nA=1\r\n", "GPS", "PORT", "<default>"},
    {"KeyBeforeAnySection", "PORT=1\r\n[COM]\r\n", "COM", "PORT", "<default>"},
    {"CommentIsNoKey", "[GPS]\r\n;K=1\r\n  ; K=2\r\n", "GPS", "K", "<default>"},
    {"FirstDuplicateKeyWins", "[GPS]\r\nK=1\r\nk=2\r\n", "GPS", "K", "1"},
    {"FirstDuplicateSectionWins", "[GPS]\r\nA=1\r\n[gps]\r\nK=2\r\n", "GPS", "K", "<default>"},
    {"TextAfterHeaderIgnored", "[GPS] ; main\r\nK=1\r\n", "GPS", "K", "1"},
    {"LfLines", "[COM]\nPORT= 3\n[GPS]\nK=v\n", "GPS", "K", "v"},
    {"MixedLineEnds", "[COM]\r\nPORT=1\n[GPS]\r\nK=v\n", "GPS", "K", "v"},
    {"CrLines", "[COM]\rPORT= 3\r[GPS]\rINIT_LAT=33\rK=v\r", "GPS", "K", "v"},
    {"CrLinesLastWithoutLineEnd", "[GPS]\rINIT_LAT=33\rK=v", "GPS", "K", "v"},
    {"CrLfAndCrMixed", "[COM]\r\nK=com\r[GPS]\nK=v\r", "GPS", "K", "v"},
    {"CrLinesSectionsApart", "[GPS]\rA=1\r[COM]\rK=v\r", "GPS", "K", "<default>"},
    {"NoFinalLineEnd", "[GPS]\r\nK=v", "GPS", "K", "v"},
    {"ByteOrderMark", "\xEF\xBB\xBF[GPS]\r\nK=v\r\n", "GPS", "K", "v"},
    {"EmptyFile", "", "GPS", "K", "<default>"},
    // A CR inside an LF file ends a line too: what follows it is a line of its own.
    {"BareCrEndsTheValue", "[GPS]\nINIT_LAT=33\r45.0 N\n", "GPS", "INIT_LAT", "33"},
    // Control characters read as if they were not there (a NUL, an escape,
    // DEL): what is read can be written again.
    {"ControlCharactersLeftOut", std::string("[GPS]\r\nK=a\0b\x1B[1m\x7F\r\n", 19), "GPS", "K", "ab[1m"},
    {"BlanksBesideAControlTrimmed", "[GPS]\r\nK=\x01 a b \x02\r\n", "GPS", "K", "a b"},
    {"QuotesInsideControlsRemoved", "[GPS]\r\nK=\x01\" a \"\r\n", "GPS", "K", " a "},
    {"TabInsideKept", "[GPS]\r\nK=a\tb\r\n", "GPS", "K", "a\tb"},
};

// The case name becomes part of the test name, so it has to be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ProfileRead, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileReadLimits, MissingFileOrDirectoryGivesTheDefault) {
  TempDir tmp;
  EXPECT_EQ(readProfileString(tmp.path() / "none.ini", "GPS", "K", "dflt", 32), "dflt");
  // The folder itself is missing here, and that too gives the default, not an error.
  EXPECT_EQ(readProfileString(tmp.path() / "no" / "dir.ini", "GPS", "K", "", 32), "");
  EXPECT_EQ(readProfileString(tmp.path(), "GPS", "K", "dir", 32), "dir");  // a directory is no file
}

// The size counts a terminating zero, as for a C buffer: 32 leaves room for 31 characters, and 41
// is the smallest size that returns all forty.
TEST(ProfileReadLimits, ValueIsCutToTheBufferLessOne) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  const std::string forty = "1234567890abcdefghijklmnopqrstuvwxyzABCD";
  const std::string thirtyOne = forty.substr(0, 31);
  // Q holds 32 characters inside its quotes. With the quotes removed first, the cut to 31 drops
  // just the final x; cutting first would leave the opening quote in the result.
  putFile(ini, "[GPS]\r\nINIT_LAT=" + forty + "\r\nEXACT=" + thirtyOne + "\r\nQ=\"" + thirtyOne + "x\"\r\n");

  EXPECT_EQ(readProfileString(ini, "GPS", "INIT_LAT", "", 32), thirtyOne);
  EXPECT_EQ(readProfileString(ini, "GPS", "EXACT", "", 32), thirtyOne);
  EXPECT_EQ(readProfileString(ini, "GPS", "Q", "", 32), thirtyOne);  // quotes go before the cut
  EXPECT_EQ(readProfileString(ini, "GPS", "INIT_LAT", "", 41), forty);
  EXPECT_EQ(readProfileString(ini, "GPS", "INIT_LAT", "", 2), "1");
  // Sizes 1 and 0 leave no room for text and both give an empty string; 0 must not wrap round to a
  // huge length when one is subtracted.
  EXPECT_EQ(readProfileString(ini, "GPS", "INIT_LAT", "", 1), "");
  EXPECT_EQ(readProfileString(ini, "GPS", "INIT_LAT", "", 0), "");
}

TEST(ProfileReadLimits, DefaultLosesTrailingBlanksAndIsCut) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "none.ini";
  // Only the blanks at the end go: the two in front stay, unlike a value read from a file, which
  // is trimmed on both sides.
  EXPECT_EQ(readProfileString(ini, "GPS", "K", "  x  ", 32), "  x");
  // The default obeys the same limit as a value: size 4 leaves three characters.
  EXPECT_EQ(readProfileString(ini, "GPS", "K", "abcdef", 4), "abc");
}

// Several keys from one read: each comes back as a read of it alone gives it,
// in the order asked, wherever its section stands and however often.
TEST(ProfileReadMany, GivesEachKeyAsAReadOfItAlone) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  // The file holds a trap for each rule: a repeated key, a key inside a comment, a second [gps]
  // section, and a MODE that belongs to another section.
  putFile(ini,
          "\xEF\xBB\xBF[GPS]\r\nINIT_LAT=33d 30m 0s\r\nINIT_LAT=ignored\r\n; MODE=no\r\n"
          "[BAUD]\r\nRATE=\"19200,n,8,1\"\r\n[gps]\r\nINIT_LON=not this section\r\n"
          "[TOOL]\r\nMODE=other tool\r\n[SERIAL]\r\nmode = RS232\r\nLONG=1234567890abcdefghijklmnopqrstuvwxyz\r\n");
  // The last entry asks for INIT_LAT again in lower case, so one line of the file has to answer
  // two requests.
  const platform::ProfileKey keys[] = {{"SERIAL", "MODE"}, {"GPS", "INIT_LAT"}, {"GPS", "INIT_LON"},
                                       {"BAUD", "RATE"},   {"COM", "PORT"},     {"SERIAL", "LONG"},
                                       {"gps", "init_lat"}};
  // INIT_LON stands only under the second [gps], so it gives the default, as PORT does for want of
  // a [COM] section. LONG has 36 characters and is cut to 31, ending in "u".
  EXPECT_EQ(platform::readProfileStrings(ini, keys, "<none>", 32),
            (std::vector<std::string>{"RS232", "33d 30m 0s", "<none>", "19200,n,8,1", "<none>",
                                      "1234567890abcdefghijklmnopqrstu", "33d 30m 0s"}));
  // The lookup form takes no size and returns the same value whole.
  EXPECT_EQ(platform::lookupProfileValues(ini, keys)[5], "1234567890abcdefghijklmnopqrstuvwxyz");
  // A missing file still gives one result for each key asked, so callers can index the list by key
  // position.
  EXPECT_EQ(platform::readProfileStrings(tmp.path() / "none.ini", keys, "x", 32),
            std::vector<std::string>(std::size(keys), "x"));
}

TEST(ProfileReadSection, ListsEntriesInFileOrder) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "w.ini";
  putFile(ini,
          "[Other]\nX=0\n"
          "[Workarounds]\n; tuned on the bench\n Rx Gain = 3 \n\nFLAG\nRx Gain=4\nPATH=\"a b\"\n"
          "[Next]\nY=1\n");
  // Unlike a read by key, the list keeps both "Rx Gain" entries, 3 and 4. Comments and blank lines
  // are left out, a line without an equals sign has an empty value, and names and values are
  // trimmed and unquoted.
  EXPECT_EQ(readProfileSection(ini, "workarounds"),
            (std::vector<ProfileEntry>{{"Rx Gain", "3"}, {"FLAG", ""}, {"Rx Gain", "4"}, {"PATH", "a b"}}));
  // A missing section and a missing file both give an empty list, so the caller can't tell them
  // apart.
  EXPECT_TRUE(readProfileSection(ini, "Missing").empty());
  EXPECT_TRUE(readProfileSection(tmp.path() / "none.ini", "Workarounds").empty());
}

// ---- writing ----------------------------------------------------------------

TEST(ProfileWrite, CreatesTheFileInAnExistingDirectory) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "tallysky.ini";
  ASSERT_TRUE(writeProfileString(ini, "COM", "PORT", " 3"));
  ASSERT_TRUE(writeProfileString(ini, "GPS", "INIT_LAT", "12.5"));
  // The blank in front of 3 is written as given, though a later read would trim it. The second
  // write adds its section after the first, and new lines end in CR LF.
  EXPECT_EQ(fileBytes(ini), "[COM]\r\nPORT= 3\r\n[GPS]\r\nINIT_LAT=12.5\r\n");
  EXPECT_EQ(dirEntries(tmp.path()), std::vector<std::string>{"tallysky.ini"});  // no temporary left
}

TEST(ProfileWrite, MissingDirectoryFailsAndCreatesNothing) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "gps" / "tallysky.ini";
  // The writer makes a missing file but not a missing folder.
  const platform::Status s = writeProfileString(ini, "GPS", "K", "v");
  EXPECT_EQ(s.code, platform::err::kFileError);
  EXPECT_FALSE(s.message.empty());
  EXPECT_FALSE(fs::exists(tmp.path() / "gps"));
  EXPECT_TRUE(dirEntries(tmp.path()).empty());
}

struct WriteCase {
  const char* name;
  // The whole file before the write; after holds the whole file expected from it, so a stray
  // change to any other line fails the case.
  std::string before;
  const char* section;
  const char* key;
  const char* value;
  std::string after;
};

// Prints only the name, since before and after span many lines.
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class ProfileWriteEdit : public ::testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWriteEdit, ChangesOnlyWhatItMust) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  putFile(ini, GetParam().before);
  ASSERT_TRUE(writeProfileString(ini, GetParam().section, GetParam().key, GetParam().value));
  EXPECT_EQ(fileBytes(ini), GetParam().after);
}

// Mixed line ends, odd spacing, comments and blank lines that must survive.
const std::string kMessy =
    "; settings\n"
    "[GPS]\r\n"
    "  init_lat =  1.0  \n"
    "INIT_LON=2.0\r\n"
    "\r\n"
    "[com]  \n"
    "PORT= 1\r\n"
    "\n"
    "\n"
    "[DATA]\r\n"
    "TYPE=NMEA";

// Only the line that is set gets rewritten. It keeps the file's spelling of the key but loses its
// indent and the blanks round the equals sign: "  init_lat =  1.0  " becomes "init_lat=33.25",
// even when asked for as INIT_LAT. The line set ends in CR LF, even in an LF or CR file. A new key
// goes after the last line of its section that isn't blank, and an unended last line is first
// given a line end. The rows copy kMessy while the program starts, so it must stay defined above
// this table.
const WriteCase kWriteCases[] = {
    {"ReplaceKeepsEveryOtherByte", kMessy, "GPS", "INIT_LAT", "33.25",
     "; settings\n[GPS]\r\ninit_lat=33.25\r\nINIT_LON=2.0\r\n\r\n[com]  \nPORT= 1\r\n\n\n[DATA]\r\nTYPE=NMEA"},
    {"ReplaceLastLineWithoutLineEnd", kMessy, "data", "type", "BINARY",
     "; settings\n[GPS]\r\n  init_lat =  1.0  \nINIT_LON=2.0\r\n\r\n[com]  \nPORT= 1\r\n\n\n[DATA]\r\nTYPE=BINARY\r\n"},
    {"NewKeyBeforeBlankLinesOfNextSection", kMessy, "COM", "SPEED", "9600",
     "; settings\n[GPS]\r\n  init_lat =  1.0  \nINIT_LON=2.0\r\n\r\n[com]  \nPORT= 1\r\nSPEED=9600\r\n\n\n[DATA]\r\n"
     "TYPE=NMEA"},
    {"NewKeyAfterLastLineWithoutLineEnd", kMessy, "DATA", "MODE", "USB",
     "; settings\n[GPS]\r\n  init_lat =  1.0  \nINIT_LON=2.0\r\n\r\n[com]  \nPORT= 1\r\n\n\n[DATA]\r\nTYPE=NMEA\r\n"
     "MODE=USB\r\n"},
    {"NewSectionAtTheEnd", kMessy, "LOCATION", "TEST_AT", "KLT", kMessy + "\r\n[LOCATION]\r\nTEST_AT=KLT\r\n"},
    {"NewKeyUnderABareHeader", "[GPS]\r\n", "GPS", "INIT_UTC_OF", "-5", "[GPS]\r\nINIT_UTC_OF=-5\r\n"},
    {"NewKeyAfterATrailingComment", "[GPS]\nA=1\n; end of GPS\n\n[COM]\n", "GPS", "B", "2",
     "[GPS]\nA=1\n; end of GPS\nB=2\r\n\n[COM]\n"},
    {"NewKeyInSectionWithInnerBlankLine", "[GPS]\nA=1\n\nB=2\n\n", "GPS", "C", "3", "[GPS]\nA=1\n\nB=2\nC=3\r\n\n"},
    {"FirstOfDuplicateKeysReplaced", "[GPS]\nK=1\nK=2\n", "GPS", "K", "9", "[GPS]\nK=9\r\nK=2\n"},
    {"KeyOfSameNameElsewhereUntouched", "[A]\nK=1\n[B]\nK=2\n", "B", "K", "3", "[A]\nK=1\n[B]\nK=3\r\n"},
    {"ValueWrittenUnchanged", "", "GPS", "K", "  \"quoted\"  ", "[GPS]\r\nK=  \"quoted\"  \r\n"},
    {"EmptyValue", "[GPS]\nK=old\n", "GPS", "K", "", "[GPS]\nK=\r\n"},
    {"NamesWrittenTrimmed", "", " GPS ", " K ", "v", "[GPS]\r\nK=v\r\n"},
    {"ByteOrderMarkKept", "\xEF\xBB\xBF[GPS]\r\nK=1\r\n", "GPS", "K", "2", "\xEF\xBB\xBF[GPS]\r\nK=2\r\n"},
    {"CrFileKeyReplaced", "[GPS]\rK=1\rL=2\r", "GPS", "K", "9", "[GPS]\rK=9\r\nL=2\r"},
    {"CrFileNewKey", "[GPS]\rK=1\r[COM]\r", "GPS", "L", "2", "[GPS]\rK=1\rL=2\r\n[COM]\r"},
    {"CrFileNewSection", "[GPS]\rK=1\r", "COM", "PORT", " 1", "[GPS]\rK=1\r[COM]\r\nPORT= 1\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ProfileWriteEdit, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileWrite, WrittenValuesReadBack) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "run1.ini";
  putFile(ini, "[GPS]\r\n");
  // INIT_LAT comes twice: the second write must replace the first one's line, so the key stays in
  // second place with the later value.
  const std::vector<std::pair<std::string, std::string>> keys = {
      {"INIT_UTC_OF", "-5"}, {"INIT_LAT", "33 45.123 N"}, {"SAT_MASK_ANG", "5"}, {"NMEA_BINARY", "1"},
      {"INIT_LAT", "34 00.000 N"}};
  for (const auto& [k, v] : keys) ASSERT_TRUE(writeProfileString(ini, "GPS", k, v)) << k;
  EXPECT_EQ(fileBytes(ini), "[GPS]\r\nINIT_UTC_OF=-5\r\nINIT_LAT=34 00.000 N\r\nSAT_MASK_ANG=5\r\nNMEA_BINARY=1\r\n");
  EXPECT_EQ(readProfileString(ini, "GPS", "INIT_LAT", "", 32), "34 00.000 N");
}

// Several keys in one write leave the bytes that one write a key would: in
// order, a repeated key replaced in place.
TEST(ProfileWrite, SeveralKeysInOneWriteLeaveTheBytesOfOneWriteEach) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "run1.ini";
  putFile(ini, "[A]\r\nX=1\r\n[GPS]\r\nINIT_LAT=0\r\n");
  // INIT_LAT is already in the file, so it keeps its place and ends with the later of its two
  // values. INIT_UTC_OF and SAT_MASK_ANG are new and follow it in the order given.
  const std::vector<platform::ProfileValue> values = {{"INIT_UTC_OF", "-5"},
                                                      {"INIT_LAT", "33 45.123 N"},
                                                      {"SAT_MASK_ANG", "5"},
                                                      {"INIT_LAT", "34 00.000 N"}};
  ASSERT_TRUE(platform::writeProfileStrings(ini, "GPS", values));
  EXPECT_EQ(fileBytes(ini), "[A]\r\nX=1\r\n[GPS]\r\nINIT_LAT=34 00.000 N\r\nINIT_UTC_OF=-5\r\nSAT_MASK_ANG=5\r\n");
  // A single name in the folder shows that no temporary file stays behind after a successful
  // write.
  EXPECT_EQ(dirEntries(tmp.path()), std::vector<std::string>{"run1.ini"});
}

// One entry that breaks the rules fails the whole write, in a file of its own
// too: no file is left with only some of the keys. The failure names the file
// and the key.
TEST(ProfileWrite, AnEntryThatBreaksTheRulesWritesNoneOfTheOthers) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "run1.ini";
  const std::string before = "[GPS]\r\nINIT_LAT=0\r\n";
  putFile(ini, before);
  // Two entries are bad, INIT_LAT with a CR and BAD with an LF. The message must name the first of
  // them, and the good entry ahead of it must not reach the file.
  const std::vector<platform::ProfileValue> values = {
      {"INIT_UTC_OF", "-5"}, {"INIT_LAT", "33\r45"}, {"SAT_MASK_ANG", "5"}, {"BAD", "two\nlines"}};
  // The edit of a section and the replacement of a whole file share one signature, so both go
  // through the same checks.
  for (const auto write : {&platform::writeProfileStrings, &platform::writeProfileFile}) {
    const platform::Status st = write(ini, "GPS", values);
    EXPECT_EQ(st.code, platform::err::kInvalidProperty);
    EXPECT_EQ(st.message, ini.string() + ": the value of INIT_LAT holds a line break");
    EXPECT_EQ(fileBytes(ini), before);
  }
  const fs::path fresh = tmp.path() / "fresh.ini";
  // With no file there beforehand, a rejected write must not leave even an empty one.
  EXPECT_FALSE(platform::writeProfileFile(fresh, "GPS", values));
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_EQ(dirEntries(tmp.path()), std::vector<std::string>{"run1.ini"});
}

// A file of its own: whatever it held is replaced by the one section, and a
// symbolic link keeps naming the file it named.
TEST(ProfileWrite, AFileOfItsOwnReplacesWhatItHeldThroughALink) {
  TempDir tmp;
  const fs::path real = tmp.path() / "real.ini";
  const fs::path link = tmp.path() / "run1.ini";
  putFile(real, "[GPS]\r\nINIT_LAT=1\r\nOTHER=2\r\n[COM]\r\nPORT=1\r\n");
  // The link holds just the file name, which is resolved from the link's own folder.
  fs::create_symlink(real.filename(), link);
  const std::vector<platform::ProfileValue> values = {{"INIT_LAT", "33"}, {"BAUD", "1"}};
  // Replacing the whole file drops OTHER and the [COM] section, which writeProfileStrings would
  // have kept.
  ASSERT_TRUE(platform::writeProfileFile(link, "GPS", values));
  // Renaming a new file over the link itself would turn it into a plain file and leave real.ini
  // with its old text.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fileBytes(real), "[GPS]\r\nINIT_LAT=33\r\nBAUD=1\r\n");
  ASSERT_TRUE(platform::writeProfileFile(tmp.path() / "new.ini", "GPS", values));
  EXPECT_EQ(fileBytes(tmp.path() / "new.ini"), "[GPS]\r\nINIT_LAT=33\r\nBAUD=1\r\n");
}

TEST(ProfileWrite, BadNamesOrValuesFailAndTouchNothing) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  const std::string before = "[GPS]\nK=1\n";
  putFile(ini, before);
  struct Bad {
    const char* section;
    const char* key;
    const char* value;
  };
  // Each of these would read back as something else. A key "K=L" with value v would give the line
  // K=L=v, which reads as key K with value "L=v"; a key starting with a bracket or a semicolon
  // would look like a header or a comment. A line break is refused even at the end of a name,
  // where a blank would be trimmed.
  for (const Bad& b : {Bad{"", "K", "v"}, Bad{"  ", "K", "v"}, Bad{"G]PS", "K", "v"}, Bad{"GPS\n", "K", "v"},
                       Bad{"GPS", "", "v"}, Bad{"GPS", "K=L", "v"}, Bad{"GPS", "[K", "v"}, Bad{"GPS", ";K", "v"},
                       Bad{"GPS", "K\r", "v"}, Bad{"GPS", "K", "two\nlines"}, Bad{"GPS", "K", "cr\r"}}) {
    EXPECT_EQ(writeProfileString(ini, b.section, b.key, b.value).code, platform::err::kInvalidProperty)
        << "[" << b.section << "] " << b.key << "=" << b.value;
  }
  // All the refused writes ran against the same file, so one comparison at the end covers them
  // all.
  EXPECT_EQ(fileBytes(ini), before);
  EXPECT_EQ(dirEntries(tmp.path()), std::vector<std::string>{"t.ini"});
}

TEST(ProfileWrite, KeepsPermissionsAndWritesThroughALink) {
  TempDir tmp;
  const fs::path real = tmp.path() / "real.ini";
  const fs::path link = tmp.path() / "link.ini";
  putFile(real, "[GPS]\nK=1\n");
  // A mode that a newly created file would not normally get, so keeping it by chance is unlikely.
  ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
  fs::create_symlink(real.filename(), link);

  ASSERT_TRUE(writeProfileString(link, "GPS", "K", "2"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fileBytes(real), "[GPS]\nK=2\r\n");
  struct stat st {};
  ASSERT_EQ(::stat(real.c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits, including setuid, setgid and
  // sticky.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Permissions bind only a user without root's rights: as root the step runs
// in a child process as the unprivileged user "nobody" (65534); otherwise it
// runs here. The step's own result comes back either way.
constexpr uid_t kNobody = 65534;

// In the child, only the exit code gets back to the parent: variables set by the step and
// GoogleTest failures recorded in it are lost. A step should therefore do its work on files and
// return its verdict as a bool.
bool asUnprivilegedUser(const std::function<bool()>& step) {
  if (::geteuid() != 0) return step();
  const pid_t child = ::fork();
  if (child == 0) {
    // The group has to change first, because after setuid the process no longer has the right to
    // change it. If either call fails, the step does not run and the result is false.
    const bool ok = ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && step();
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  // A failed fork or wait counts as a failed step.
  if (child < 0 || ::waitpid(child, &status, 0) != child) return false;
  // A child killed by a signal has no exit code of its own, so it is reported as false too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file the unprivileged user may write, in a folder it may not.
void readOnlyFolderWithWritableFile(const fs::path& dir, const fs::path& ini) {
  // The file is created while the folder can still be written to; the folder's mode is taken down
  // last, since an ordinary user could not add the file after that.
  fs::create_directory(dir);
  putFile(ini, "[GPS]\nK=1\n");
  if (::geteuid() == 0) {
    // Under root the write is done by the unprivileged user, who must own the file for mode 0644
    // to let it write.
    ASSERT_EQ(::chown(ini.c_str(), kNobody, kNobody), 0);
  }
  ASSERT_EQ(::chmod(ini.c_str(), 0644), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
}

TEST(ProfileWrite, ReadOnlyFileFailsUnchanged) {
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  putFile(ini, "[GPS]\nK=1\n");
  ASSERT_EQ(::chmod(ini.c_str(), 0444), 0);
  // Run as an ordinary user, the folder is writable, so swapping in a new file would be possible.
  // The write must still fail, because the file's own read-only mode is respected.
  EXPECT_TRUE(asUnprivilegedUser([&] { return writeProfileString(ini, "GPS", "K", "2").code == platform::err::kFileError; }));
  EXPECT_EQ(fileBytes(ini), "[GPS]\nK=1\n");
}

// No temporary file can be made beside it: the file is rewritten in place.
TEST(ProfileWrite, AWritableFileInAReadOnlyFolderIsWrittenInPlace) {
  TempDir tmp;
  const fs::path dir = tmp.path() / "ro";
  const fs::path ini = dir / "t.ini";
  readOnlyFolderWithWritableFile(dir, ini);
  // Writes a longer value and then a shorter one, so that the second has to truncate the file.
  const bool longer = asUnprivilegedUser([&] { return writeProfileString(ini, "GPS", "K", "22").isOk(); });
  const std::string afterLonger = fileBytes(ini);
  // The results are kept in variables and checked after the folder is made writable again. An
  // ordinary user could not remove the file from a read-only folder during cleanup.
  const bool shorter = asUnprivilegedUser([&] { return writeProfileString(ini, "GPS", "K", "3").isOk(); });
  ::chmod(dir.c_str(), 0755);
  EXPECT_TRUE(longer);
  EXPECT_EQ(afterLonger, "[GPS]\nK=22\r\n");
  EXPECT_TRUE(shorter);
  EXPECT_EQ(fileBytes(ini), "[GPS]\nK=3\r\n") << "a shorter text leaves no tail of the longer one";
  EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"t.ini"});
}

// The replacement keeps the owner and group of the file it replaces (root
// saving a user's settings must not take them over).
TEST(ProfileWrite, KeepsTheOwnerAndGroup) {
  // This and the next test need files owned by two different users, which only root can set up.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file another owner";
  TempDir tmp;
  const fs::path ini = tmp.path() / "t.ini";
  putFile(ini, "[GPS]\nK=1\n");
  ASSERT_EQ(::chown(ini.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(ini.c_str(), 0640), 0);
  ASSERT_TRUE(writeProfileString(ini, "GPS", "K", "2"));
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // A replacement created by root would belong to root unless it is handed over, locking the user
  // out of a file with mode 0640.
  EXPECT_EQ(st.st_uid, kNobody);
  EXPECT_EQ(st.st_gid, kNobody);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fileBytes(ini), "[GPS]\nK=2\r\n");
}

// A user who may write another user's file, but not give a new file that
// owner, writes it in place.
TEST(ProfileWrite, AnOwnerThatCannotBeGivenAwayIsKeptByWritingInPlace) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs a file of another user";
  TempDir tmp;
  const fs::path dir = tmp.path() / "shared";
  const fs::path ini = dir / "t.ini";
  fs::create_directory(dir);
  // Set with chmod because the umask takes bits away from a newly created folder. Anyone may now
  // create files here, so the owner is the only reason left to write in place.
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  putFile(ini, "[GPS]\nK=1\n");
  ASSERT_EQ(::chmod(ini.c_str(), 0666), 0);
  EXPECT_TRUE(asUnprivilegedUser([&] { return writeProfileString(ini, "GPS", "K", "2").isOk(); }));
  struct stat st {};
  ASSERT_EQ(::stat(ini.c_str(), &st), 0);
  // Had the file been replaced, it would now belong to the unprivileged user, 65534, and not to
  // root.
  EXPECT_EQ(st.st_uid, 0u);
  EXPECT_EQ(fileBytes(ini), "[GPS]\nK=2\r\n");
  EXPECT_EQ(dirEntries(dir), std::vector<std::string>{"t.ini"});
}

// A FIFO (or device) put in the file's place is never opened for reading, so
// nothing waits on it; it reads as a missing file. A reader that is stuck is
// let go by opening the FIFO's other end, so a fault fails the test instead
// of hanging it.
TEST(ProfileReadLimits, AFifoInPlaceOfTheFileReadsAsMissingWithoutWaiting) {
  TempDir tmp;
  const fs::path fifo = tmp.path() / "t.ini";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  // Runs in another thread because opening a FIFO to read normally blocks until a writer comes.
  // The three ways of reading are joined in one string, so one comparison checks the default, the
  // empty lookup and the empty section.
  auto reading = std::async(std::launch::async, [&] {
    return readProfileString(fifo, "GPS", "K", "default", 32) + "|" +
           platform::lookupProfileValue(fifo, "GPS", "K").value_or("missing") + "|" +
           std::to_string(readProfileSection(fifo, "GPS").size());
  });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << "reading a FIFO waited for a writer";
    // Up to three rounds, since each of the three reads could get stuck in turn and need its own
    // release.
    for (int i = 0; i < 3 && reading.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready; ++i) {
      // With O_NONBLOCK this open fails at once when nobody is reading, so the test itself can't
      // get stuck here. Closing it again gives a waiting reader the end of the file.
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
    }
  }
  // Also waits for the thread to finish, so the write below doesn't overlap with the reads.
  EXPECT_EQ(reading.get(), "default|missing|0");
  // Writing is refused outright: a FIFO is neither replaced by a plain file nor written into.
  EXPECT_EQ(writeProfileString(fifo, "GPS", "K", "v").code, platform::err::kFileError);
}

TEST(ProfileWrite, ADirectoryInPlaceOfTheFileFails) {
  TempDir tmp;
  fs::create_directory(tmp.path() / "t.ini");
  EXPECT_EQ(writeProfileString(tmp.path() / "t.ini", "GPS", "K", "v").code, platform::err::kFileError);
  // The failed write must not have removed the directory or put a file in its place.
  EXPECT_TRUE(fs::is_directory(tmp.path() / "t.ini"));
}

}  // namespace
