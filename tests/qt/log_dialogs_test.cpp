// The logs' save dialogs on the real Qt prompts: each opens in the folder the
// program was started from (not the program's own, which it enters), a name
// typed for an existing file is asked about only where the file is replaced
// (the 1PPS log replaces it, the test log adds to it), and a name typed
// without an extension is the .log or .pps file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "commands/pps_log.h"
#include "platform/process.h"
#include "prodtest/core.h"
#include "qt_prompts_program.h"
#include "qt_test_util.h"
#include "state/program.h"

namespace {

namespace fs = std::filesystem;

struct LogCase {
  const char* name;
  const char* file;
  const char* typed;  // the name typed in the dialog
  std::function<bool(skytally::Program&)> open;
  bool asksToReplace;
  std::string expected;  // the file afterwards, which held "earlier\r\n"
};
void PrintTo(const LogCase& c, std::ostream* os) { *os << c.name; }

class LogDialog : public qttest::QtPromptsProgram, public ::testing::TestWithParam<LogCase> {
 protected:
  const testsupport::KeepWorkingFolder restore_;
};

TEST_P(LogDialog, OpensWhereTheProgramStartedAndAsksOnlyWhenItReplaces) {
  const LogCase& c = GetParam();
  skytally::Program& p = *program_;
  const fs::path started = home_.path() / "bench";
  fs::create_directories(started);
  const fs::path log = started / c.file;
  std::ofstream(log, std::ios::binary) << "earlier\r\n";
  fs::current_path(started);
  p.gps();  // the port window enters the program's folder
  ASSERT_EQ(fs::current_path(), platform::programFolder());

  // The question about replacing is answered Yes.
  const qttest::BoxesOverADialog boxes;
  QString openedIn;
  const auto dialog = qttest::whenModal<QFileDialog>([&](QFileDialog* d) {
    openedIn = d->directory().canonicalPath();
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString((started / c.typed).string()));
    static_cast<QDialog*>(d)->accept();
  });
  const bool opened = c.open(p);

  EXPECT_EQ(openedIn.toStdString(), fs::canonical(started).string());
  EXPECT_TRUE(opened);
  EXPECT_EQ(!boxes.text().isEmpty(), c.asksToReplace) << boxes.text().toStdString();
  (void)p.pps.file.close();
  (void)p.files.close(skytally::commands::kTestLogFile);
  EXPECT_EQ(qttest::contents(log), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Logs, LogDialog,
    ::testing::Values(LogCase{"TestLog", "units.log", "units.log",
                              [](skytally::Program& p) { return skytally::prodtest::OpenTestLog(p); }, false,
                              "earlier\r\n" + skytally::prodtest::TestLogHeader() + "\r\n"},
                      LogCase{"TestLogNamedWithoutExtension", "units.log", "units",
                              [](skytally::Program& p) { return skytally::prodtest::OpenTestLog(p); }, false,
                              "earlier\r\n" + skytally::prodtest::TestLogHeader() + "\r\n"},
                      LogCase{"PpsLog", "timing.pps", "timing.pps",
                              [](skytally::Program& p) { return skytally::commands::Log1PpsFile(p); }, true,
                              "DATE\tTIME\t1PPS(nS)\r\n\r\n"},
                      LogCase{"PpsLogNamedWithoutExtension", "timing.pps", "timing",
                              [](skytally::Program& p) { return skytally::commands::Log1PpsFile(p); }, true,
                              "DATE\tTIME\t1PPS(nS)\r\n\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
