// The recording's file dialog on the real Qt prompts: a double-click on the
// main window's file box, a name typed into the dialog as a user types it.
// A new name starts the recording; an existing one is replaced without a
// question.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_slots.h"
#include "qt_prompts_program.h"
#include "qt_test_util.h"
#include "state/program.h"
#include "ui/navigation_fm.h"

namespace {

struct NameCase {
  const char* name;
  bool exists;  // a recording of that name is there already
};

class RecordDialog : public qttest::QtPromptsProgram, public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordDialog, TakesTheTypedNameAndStartsRecording) {
  skytally::Program& p = *program_;
  const std::filesystem::path gps = home_.path() / "run1.gps", ini = home_.path() / "run1.ini";
  if (GetParam().exists) std::ofstream(gps, std::ios::binary) << "an older recording\r\n";

  const qttest::BoxesOverADialog boxes;
  bool stayedOpen = false;
  const auto dialog = qttest::whenModal<QFileDialog>([&](QFileDialog* d) {
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(gps.string()));
    static_cast<QDialog*>(d)->accept();
    // A dialog that refused the name is closed here, so that the call returns.
    if (d->isVisible()) {
      stayedOpen = true;
      d->reject();
    }
  });
  p.nav().LogFileName.dblClick();

  EXPECT_EQ(boxes.text().toStdString(), "");
  EXPECT_FALSE(stayedOpen);
  EXPECT_EQ(p.rec.RecordActive, 1);
  EXPECT_EQ(p.nav().LogFileName.text(), gps.string());
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
  p.hooks.CloseFile(skytally::commands::kRecordFile);
  EXPECT_EQ(qttest::contents(gps), ini.string() + "\r\n");
  EXPECT_EQ(qttest::contents(ini), "[GPS]\r\n");
}

INSTANTIATE_TEST_SUITE_P(Names, RecordDialog,
                         ::testing::Values(NameCase{"New", false}, NameCase{"Existing", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
