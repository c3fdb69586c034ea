// The 1PPS step of the Ea message: while logging, each Ea message takes one
// reading of the (simulated) counter board and appends a line with its own
// date and time to the 1PPS log.
#include "decode/pps_interval.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "commands/pps_log.h"
#include "link/receive_loop.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/keldor_ea.h"
#include "tests/support/pipe_wait.h"
#include "tests/support/program_fixture.h"
#include "tests/support/sim_counter.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace skytally::decode {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testsupport::KeldorEaAt;

// Binary mode keeps each "\r\n" as it was written, so the expected texts can spell the line ends
// out. A file that cannot be opened reads as an empty string.
std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What a new log holds before its first reading. Its length also serves as the offset in lines()
// and as the size limit in the failed-write test, so a change to the log's header must be made
// here too.
constexpr std::string_view kHeader = "DATE\tTIME\t1PPS(nS)\r\n\r\n";

// Brings the program to the point where an Ea message can arrive: the Keldor option on, the serial
// port chosen and open, and the counter library pointed at the simulated one. Logging itself is
// left off, so that a test can start it with startLogging() or in its own way.
class PpsInterval : public testsupport::ProgramTest {
 protected:
  PpsInterval() : ProgramTest(skytally::Config{.keldorOption = true}) {
    p.nav();
    p.options().IO_Mode[0].setValue(true);
    p.options().GPSDataType[1].setValue(true);
    (void)p.gps().Comm1.setPortOpen(true);
    // This has to come before the library is bound, which is why it stands here and not in
    // startLogging(), where InitCounter uses the board.
    p.pps.counter.setFileName(testsupport::SimCounter::path());
  }

  // Logging as the Keldor menu starts it: the board set up, the log open.
  void startLogging() {
    // The assertions here leave only this helper when they fail; the calling test goes on and
    // fails at its own checks.
    ASSERT_EQ(commands::InitCounter(p), 0);
    // The answer is queued first because the file dialog opens inside Log1PpsFile.
    prompts().answerFile(logPath.string());
    ASSERT_TRUE(commands::Log1PpsFile(p));
    // Clears what the setup left behind, so the journals compared in the tests hold just the calls
    // made for Ea messages.
    counter.reset();
  }

  // Runs the receive loop in the same call, so the log line, the caption and the journal can be
  // checked as soon as this returns.
  void receive(const Bytes& bytes) {
    port().arrive(bytes);
    link::ReceiveLoop(p);
  }

  // The log without its header; empty when no reading was logged. A file shorter than the header
  // makes substr throw, which fails the test.
  std::string lines() { return readFile(logPath).substr(kHeader.size()); }
  std::string label() { return p.nav().LogFileNameStatus.caption(); }

  testsupport::SimCounter counter;
  std::filesystem::path logPath = dir() / "interval.pps";
};

// The counter gives seconds; the text is the same interval in nanoseconds, expected both in the
// log line and, followed by " nS", in the caption.
struct ReadingCase {
  const char* name;
  double seconds;
  const char* text;
};

class PpsReading : public PpsInterval, public ::testing::WithParamInterface<ReadingCase> {};

// Whole seconds are dropped and a fraction above one half counts back from the next second. For
// example 0.9999999 s is 999,999,900 nS, less 1,000,000,000 gives -100.00, while 1.2345678 s
// leaves 0.2345678 s, or 234,567,800.00.
TEST_P(PpsReading, IsFoldedScaledAndGrouped) {
  startLogging();
  counter.reading(GetParam().seconds);
  receive(KeldorEaAt(9, 5, 3));
  EXPECT_EQ(lines(), std::string("03-07-2003\t09:05:03\t") + GetParam().text + "\r\n");
  EXPECT_EQ(label(), std::string(GetParam().text) + " nS");
  // One poll, one read and one error query make up a complete reading.
  EXPECT_EQ(counter.journal(), "ready rd rd_err");
  EXPECT_TRUE(prompts().log().size() == 1u);  // the file dialog only
}

// The value 0.5 sits on the folding limit and must stay positive; 0.00000123456 s is 1,234.56 nS
// and shows both the grouping and the two decimals.
INSTANTIATE_TEST_SUITE_P(Readings, PpsReading,
                         ::testing::Values(ReadingCase{"Nanoseconds", 0.000000123, "123.00"},
                                           ReadingCase{"JustUnderASecondIsEarly", 0.9999999, "-100.00"},
                                           ReadingCase{"HalfASecondStays", 0.5, "500,000,000.00"},
                                           ReadingCase{"AboveASecond", 1.2345678, "234,567,800.00"},
                                           ReadingCase{"Zero", 0.0, "0.00"},
                                           ReadingCase{"Fractions", 0.00000123456, "1,234.56"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Both polls answer "not ready", so no read is tried and the line is still written, with the
// placeholder in place of a number.
TEST_F(PpsInterval, NotReadyTwiceWaitsOnceAndLogsThePlaceholder) {
  startLogging();
  counter.ready({0, 0});
  const auto before = loop().elapsed();
  receive(KeldorEaAt(10, 0, 0));
  // The two bounds together allow a single wait of 100 on the loop's clock; a second one of that
  // length would reach 200.
  EXPECT_GE(loop().elapsed() - before, 100u);
  EXPECT_LT(loop().elapsed() - before, 200u);
  EXPECT_EQ(counter.journal(), "ready ready");
  EXPECT_EQ(lines(), "03-07-2003\t10:00:00\t-- - --\r\n");
  EXPECT_EQ(label(), "-- - -- nS");
  EXPECT_EQ(prompts().log().size(), 1u);
}

// The first poll fails and the second succeeds, so the journal shows two polls but a single read,
// and 0.000000002 s is logged as 2.00.
TEST_F(PpsInterval, ReadyOnTheSecondPollReadsOnce) {
  startLogging();
  counter.ready({0, 1});
  counter.reading(0.000000002);
  receive(KeldorEaAt(10, 0, 2));
  EXPECT_EQ(counter.journal(), "ready ready rd rd_err");
  EXPECT_EQ(lines(), "03-07-2003\t10:00:02\t2.00\r\n");
}

TEST_F(PpsInterval, AFailedReadIsNoMeasurementAndItsErrorIsShown) {
  startLogging();
  // The read returns 0.25 together with error 116. The value must be discarded: 250,000,000.00 in
  // the log would look like a real measurement.
  counter.reading(0.25, 116);
  prompts().expect("Counter Error #116: Timeout");
  receive(KeldorEaAt(10, 0, 4));
  EXPECT_EQ(lines(), "03-07-2003\t10:00:04\t-- - --\r\n");
  EXPECT_EQ(label(), "-- - -- nS");
  // The error sticks until the board is set up again: a good reading is
  // logged, and the box comes again.
  counter.reading(0.000000007);
  prompts().expect("Counter Error #116: Timeout");
  receive(KeldorEaAt(10, 0, 6));
  EXPECT_EQ(lines(), "03-07-2003\t10:00:04\t-- - --\r\n03-07-2003\t10:00:06\t7.00\r\n");
}

// Unlike an error of the read itself, an error the board reports separately leaves the reading
// valid: the box is shown and 1.00 is still logged.
TEST_F(PpsInterval, TheBoardsOwnErrorIsShownAfterTheRead) {
  startLogging();
  counter.boardError(17);
  counter.reading(0.000000001);
  prompts().expect("Counter Error #17: Unrecognized error");
  receive(KeldorEaAt(10, 0, 8));
  EXPECT_EQ(lines(), "03-07-2003\t10:00:08\t1.00\r\n");
}

// Both messages arrive in one piece and are handled in one run of the receive loop. The readings
// are used up in order, so 23:59:58 gets 1.00 and 23:59:59 gets 2.00; a time taken once per run
// would give both lines the same stamp.
TEST_F(PpsInterval, EachLineCarriesItsOwnMessagesTime) {
  startLogging();
  counter.reading(0.000000001);
  counter.reading(0.000000002);
  Bytes two = KeldorEaAt(23, 59, 58);
  const Bytes next = KeldorEaAt(23, 59, 59);
  two.insert(two.end(), next.begin(), next.end());
  receive(two);
  EXPECT_EQ(lines(), "03-07-2003\t23:59:58\t1.00\r\n03-07-2003\t23:59:59\t2.00\r\n");
}

TEST_F(PpsInterval, NothingHappensUnlessLoggingIsExactlyOne) {
  startLogging();
  // 2 is tried as well as 0 because a plain test for non-zero would take it for logging.
  for (std::int16_t flag : {0, 2}) {
    p.rec.PpsLogging = flag;
    // The caption is set again on each pass, so that a caption written by the Ea step would show
    // as a difference. The empty journal shows that the board is not even polled.
    p.nav().LogFileNameStatus.setCaption("LOGGING 1PPS");
    receive(KeldorEaAt(11, 0, 0));
    EXPECT_EQ(counter.journal(), "") << flag;
    EXPECT_EQ(label(), "LOGGING 1PPS") << flag;
  }
  EXPECT_EQ(lines(), "");
}

// startLogging() cannot be used here, because InitCounter would bind the simulated library before
// the name is changed. The single prompt is the file dialog, so the missing library raises no box
// during the message.
TEST_F(PpsInterval, WithoutTheLibraryThePlaceholderIsLoggedQuietly) {
  prompts().answerFile(logPath.string());
  ASSERT_TRUE(commands::Log1PpsFile(p));
  p.pps.counter.setFileName((dir() / "missing.so").string());  // not bound yet: taken
  receive(KeldorEaAt(12, 0, 0));
  EXPECT_EQ(lines(), "03-07-2003\t12:00:00\t-- - --\r\n");
  EXPECT_EQ(prompts().log().size(), 1u);
}

TEST_F(PpsInterval, StoppingClosesTheLogAndLaterMessagesWriteNothing) {
  startLogging();
  counter.reading(0.000000001);
  receive(KeldorEaAt(13, 0, 0));
  commands::StopPpsLog(p);
  // No reading is queued for this message; the journal stays at the three calls of the first one,
  // so the board is left alone after the stop.
  receive(KeldorEaAt(13, 0, 2));
  EXPECT_EQ(lines(), "03-07-2003\t13:00:00\t1.00\r\n");
  EXPECT_EQ(counter.journal(), "ready rd rd_err");
}

// A log that can no longer be written (a full disk) ends at once and says
// why, instead of losing every later line unseen.
TEST_F(PpsInterval, AFailedWriteEndsTheLogAndSaysWhy) {
  startLogging();
  counter.reading(0.000000001);
  // A second reading stands ready, so a message wrongly measured after the failure would show in
  // the journal.
  counter.reading(0.000000002);
  {
    // The header already fills the allowed size, so the first log line is the write that fails.
    // The block ends the limit before the next message, which must then write nothing because
    // logging is off and not because the file is still full.
    testsupport::FileSizeLimit full(kHeader.size());
    prompts().expect("Could not write " + logPath.string() + ": File too large\r\r1PPS logging stopped.",
                     "Skytally - Error");
    receive(KeldorEaAt(14, 0, 0));
  }
  EXPECT_EQ(p.rec.PpsLogging, 0);
  EXPECT_EQ(label(), "1PPS LOG STOPPED");
  EXPECT_TRUE(p.nav().mnuKeldorType[17].enabled());
  EXPECT_FALSE(p.nav().mnuKeldorType[18].enabled());
  receive(KeldorEaAt(14, 0, 2));
  EXPECT_EQ(counter.journal(), "ready rd rd_err");
  // No part of the failed line may remain in the file.
  EXPECT_EQ(readFile(logPath), kHeader);
}

struct OpenFailureCase {
  const char* name;
  const char* chosen;  // under the test's folder; "folder.pps" is a folder
  const char* reason;
};

// GoogleTest finds this function by its name and prints the case with it; otherwise it would dump
// the bytes of the struct, which are mostly pointer values.
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }

class PpsLogOpenFailure : public PpsInterval, public ::testing::WithParamInterface<OpenFailureCase> {};

// The folder and the pipe are made for each case, so all three run in the same surroundings and
// differ just in the chosen name.
TEST_P(PpsLogOpenFailure, SaysWhyAndDoesNotStart) {
  std::filesystem::create_directory(dir() / "folder.pps");
  const auto pipe = dir() / "pipe.pps";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string chosen = (dir() / GetParam().chosen).string();
  prompts().answerFile(chosen);
  prompts().expect("Could not open " + chosen + " for the 1PPS log: " + GetParam().reason, "Skytally - Error");
  // Opening a pipe for writing waits until somebody opens it for reading, so an open that does not
  // look at the kind of file first could hang the test here.
  EXPECT_EQ(testsupport::returnsWithoutWaitingOn(pipe, [this] { return commands::Log1PpsFile(p); }), false);
  EXPECT_EQ(p.rec.PpsLogging, 0);
  // A folder or a pipe of the chosen name is never removed or replaced.
  EXPECT_TRUE(std::filesystem::is_directory(dir() / "folder.pps"));
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// The folder "gone" is not created, so the system's own error text is expected there. The other
// two names exist and are refused for their kind.
INSTANTIATE_TEST_SUITE_P(Table, PpsLogOpenFailure,
                         ::testing::Values(OpenFailureCase{"FolderGone", "gone/interval.pps", "No such file or directory"},
                                           OpenFailureCase{"NameIsAFolder", "folder.pps", "not a plain file"},
                                           OpenFailureCase{"NameIsAFifo", "pipe.pps", "not a plain file"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A name typed without an extension is the .pps file the dialog shows; an
// earlier log of the name is replaced.
TEST_F(PpsInterval, ANameWithoutAnExtensionIsThePpsFile) {
  std::ofstream(dir() / "bench.pps", std::ios::binary) << "earlier\r\n";
  prompts().answerFile((dir() / "bench").string());
  ASSERT_TRUE(commands::Log1PpsFile(p));
  EXPECT_EQ(prompts().log().front().request.defaultSuffix, "pps");
  // Equality with the header alone shows that the earlier text was replaced and not appended to.
  EXPECT_EQ(readFile(dir() / "bench.pps"), kHeader);
  EXPECT_FALSE(std::filesystem::exists(dir() / "bench"));
}

}  // namespace
}  // namespace skytally::decode
