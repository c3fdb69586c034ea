// The data files' I/O: lines as a replay reads them (any line end, NUL kept,
// over-long lines cut into pieces), appending with buffered writes, and the
// failures that come back with the system's reason.
#include "platform/data_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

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
  auto opening = std::async(std::launch::async, [&] { return reader.open(pipe); });
  if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let the blocked open go before failing.
    const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
    opening.wait();
    if (writer >= 0) ::close(writer);
    FAIL() << "opening a pipe waited for a writer";
  }
  const platform::Status st = opening.get();
  EXPECT_EQ(st.code, platform::err::kFileError);
  EXPECT_EQ(st.message, "not a plain file");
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
// file it names) loses what it held; anything else is refused untouched, a
// pipe without waiting for a reader.
TEST(AppendFile, OpenedEmptiedOnlyAPlainFileIsTakenAndEmptied) {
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

  const auto pipe = dir.path() / "pipe.gps";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  auto opening = std::async(std::launch::async, [&] { return out.open(pipe, platform::AppendFile::Start::Emptied); });
  if (opening.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    // Let the blocked open go before failing.
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    opening.wait();
    if (reader >= 0) ::close(reader);
    FAIL() << "opening a pipe waited for a reader";
  }
  EXPECT_EQ(opening.get().message, "not a plain file");
  EXPECT_FALSE(out.isOpen());
  EXPECT_EQ(out.open(dir.path(), platform::AppendFile::Start::Emptied).message, "not a plain file");
  std::filesystem::create_symlink("/dev/null", dir.path() / "null.gps");
  EXPECT_EQ(out.open(dir.path() / "null.gps", platform::AppendFile::Start::Emptied).message, "not a plain file");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

TEST(AppendFile, AFolderCannotBeOpenedOrRemoved) {
  testsupport::TempDir dir;
  platform::AppendFile out;
  EXPECT_EQ(out.open(dir.path()).message, "Is a directory");
  const platform::Status removed = platform::removeFile(dir.path());
  EXPECT_EQ(removed.code, platform::err::kFileError);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
  EXPECT_TRUE(platform::removeFile(dir.path() / "not-there.gps"));
}

}  // namespace
