// The data files' I/O: lines as a replay reads them (any line end, NUL kept,
// over-long lines cut into pieces), appending with buffered writes, and the
// failures that come back with the system's reason.
#include "platform/data_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/pipe_wait.h"
#include "tests/support/program_fixture.h"

namespace {

using platform::LineReader;

std::string contents(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct LinesCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // a tail piece is shown with a leading "+"
};

class LineReading : public ::testing::TestWithParam<LinesCase> {};

TEST_P(LineReading, GivesTheLinesOfTheFile) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "lines.gps";
  std::ofstream(file, std::ios::binary) << GetParam().bytes;
  LineReader reader;
  ASSERT_TRUE(reader.open(file));
  std::vector<std::string> lines;
  while (auto line = reader.next()) lines.push_back((line->tail ? "+" : "") + line->text);
  EXPECT_EQ(lines, GetParam().lines);
  EXPECT_FALSE(reader.next());
}

const std::string kMax(LineReader::kMaxLine, 'A');

INSTANTIATE_TEST_SUITE_P(
    Table, LineReading,
    ::testing::Values(LinesCase{"CrLf", "a\r\nb\r\n", {"a", "b"}}, LinesCase{"LfOnly", "a\nb\n", {"a", "b"}},
                      LinesCase{"LoneCr", "a\rb\r", {"a", "b"}},
                      LinesCase{"EmptyLinesKept", "\r\n\r\na\r\n", {"", "", "a"}},
                      LinesCase{"NoLineEndAtTheEnd", "a\r\nb", {"a", "b"}},
                      LinesCase{"NulKept", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
                      LinesCase{"Empty", "", {}},
                      LinesCase{"LineOfExactlyTheLimit", kMax + "\r\nb\r\n", {kMax, "b"}},
                      LinesCase{"OverLongLineInPieces", kMax + kMax + "BB\r\nc\r\n", {kMax, "+" + kMax, "+BB", "c"}},
                      LinesCase{"CrLfAcrossTheLimit", kMax + "\r\n", {kMax}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LineReader, AFileThatIsNotThereSaysWhy) {
  LineReader reader;
  const platform::Status st = reader.open("/nonexistent-folder/run.gps");
  EXPECT_EQ(st.code, platform::err::kFileError);
  EXPECT_EQ(st.message, "No such file or directory");
  EXPECT_FALSE(reader.next());
}

// A pipe named like a recording would hold the program until something
// writes into it; a folder or a device is no recording either.
TEST(LineReader, APipeOrAFolderIsRefusedAtOnce) {
  testsupport::TempDir dir;
  const auto pipe = dir.path() / "pipe.gps";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  LineReader reader;
  const auto st = testsupport::returnsWithoutWaitingOn(pipe, [&] { return reader.open(pipe); });
  ASSERT_TRUE(st);
  EXPECT_EQ(st->code, platform::err::kFileError);
  EXPECT_EQ(st->message, "not a plain file");
  EXPECT_FALSE(reader.isOpen());

  const platform::Status folder = reader.open(dir.path());
  EXPECT_EQ(folder.message, "not a plain file");
  EXPECT_FALSE(reader.isOpen());
}

TEST(AppendFile, WritesReachTheFileAtFlushAndCloseAndAppendToWhatWasThere) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "run.gps";
  std::ofstream(file, std::ios::binary) << "old\r\n";
  platform::AppendFile out;
  ASSERT_TRUE(out.open(file));
  out.write("a");
  out.write("b\r\n");
  EXPECT_EQ(contents(file), "old\r\n");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(contents(file), "old\r\nab\r\n");
  out.write("c");
  EXPECT_TRUE(out.close());
  EXPECT_EQ(contents(file), "old\r\nab\r\nc");
  out.write("after close");
  EXPECT_TRUE(out.flush());
  EXPECT_EQ(contents(file), "old\r\nab\r\nc");
}

TEST(AppendFile, MuchWaitingIsWrittenWithoutAFlush) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "big.gps";
  platform::AppendFile out;
  ASSERT_TRUE(out.open(file));
  out.write(std::string(platform::AppendFile::kFlushAt + 1, 'x'));
  EXPECT_EQ(out.pending(), 0u);
  EXPECT_EQ(contents(file).size(), platform::AppendFile::kFlushAt + 1);
}

// Opened emptied, as a new recording is: a plain file (through a link, the
// file it names) loses what it held.
TEST(AppendFile, OpenedEmptiedAPlainFileIsEmptiedThroughALink) {
  testsupport::TempDir dir;
  const auto target = dir.path() / "run7.gps";
  const auto link = dir.path() / "latest.gps";
  std::ofstream(target, std::ios::binary) << "older recording\r\n";
  std::filesystem::create_symlink("run7.gps", link);
  platform::AppendFile out;
  ASSERT_TRUE(out.open(link, platform::AppendFile::Start::Emptied));
  out.write("new\r\n");
  EXPECT_TRUE(out.close());
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(contents(target), "new\r\n");
  ASSERT_TRUE(out.open(dir.path() / "fresh.gps", platform::AppendFile::Start::Emptied));
  EXPECT_TRUE(out.close());
  EXPECT_EQ(contents(dir.path() / "fresh.gps"), "");
}

// Appended to (a log) or emptied (a recording), anything but a plain file is
// refused untouched: a pipe without waiting for a reader, a folder, a device
// through a link.
class AppendFileNotPlain : public ::testing::TestWithParam<platform::AppendFile::Start> {};

TEST_P(AppendFileNotPlain, IsRefusedAtOnceAndLeftAsItWas) {
  testsupport::TempDir dir;
  platform::AppendFile out;
  const auto pipe = dir.path() / "pipe.log";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto opened = testsupport::returnsWithoutWaitingOn(pipe, [&] { return out.open(pipe, GetParam()); });
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->message, "not a plain file");
  EXPECT_FALSE(out.isOpen());
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  EXPECT_EQ(out.open(dir.path(), GetParam()).message, "not a plain file");
  std::filesystem::create_symlink("/dev/null", dir.path() / "null.log");
  EXPECT_EQ(out.open(dir.path() / "null.log", GetParam()).message, "not a plain file");
  EXPECT_FALSE(out.isOpen());
}

INSTANTIATE_TEST_SUITE_P(Starts, AppendFileNotPlain,
                         ::testing::Values(platform::AppendFile::Start::AtTheEnd,
                                           platform::AppendFile::Start::Emptied),
                         [](const auto& info) {
                           return std::string(info.param == platform::AppendFile::Start::Emptied ? "Emptied"
                                                                                                 : "AtTheEnd");
                         });

// The start of a file, as the first line of a recording is looked at: no
// more than asked for, and nothing of what is no plain file.
TEST(ReadHead, TakesAtMostTheBytesAskedOfAPlainFileOnly) {
  testsupport::TempDir dir;
  const auto file = dir.path() / "run.gps";
  std::ofstream(file, std::ios::binary) << "/data/run.ini\r\n$GPGGA";
  EXPECT_EQ(platform::readHead(file, 8), "/data/ru");
  EXPECT_EQ(platform::readHead(file, 100), "/data/run.ini\r\n$GPGGA");
  EXPECT_EQ(platform::readHead(dir.path() / "none.gps", 8), std::nullopt);
  EXPECT_EQ(platform::readHead(dir.path(), 8), std::nullopt);
  const auto pipe = dir.path() / "pipe.gps";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const auto read = testsupport::returnsWithoutWaitingOn(pipe, [&] { return platform::readHead(pipe, 8); });
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, std::nullopt);
}

}  // namespace
