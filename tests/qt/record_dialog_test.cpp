// The recording's file dialog on the real Qt prompts: a double-click on the
// main window's file box, a name typed into the dialog as a user types it.
// A new name starts the recording; an existing one is replaced without a
// question; a name typed without an extension gets ".gps".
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
  const char* typed;
  bool exists;  // a recording of that name is there already
};

class RecordDialog : public qttest::QtPromptsProgram, public ::testing::TestWithParam<NameCase> {};

TEST_P(RecordDialog, TakesTheTypedNameAndStartsRecording) {
  skytally::Program& p = *program_;
  const std::filesystem::path gps = home_.path() / "run1.gps", ini = home_.path() / "run1.ini";
  if (GetParam().exists) std::ofstream(gps, std::ios::binary) << "an older recording\r\n";
  p.nav().NavInitPosALT.setText("150");

  const qttest::BoxesOverADialog boxes;
  bool stayedOpen = false;
  const auto dialog = qttest::whenModal<QFileDialog>([&](QFileDialog* d) {
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString((home_.path() / GetParam().typed).string()));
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
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_EQ(p.nav().LogFileName.text(), gps.string());
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
  p.hooks.CloseFile(skytally::commands::kRecordFile);
  EXPECT_EQ(qttest::contents(gps), ini.string() + "\r\n");
  // Whole from the start, the entries and link choices as they are.
  EXPECT_NE(qttest::contents(ini).find("[GPS]\r\nINIT_UTC_OF="), std::string::npos) << qttest::contents(ini);
  EXPECT_NE(qttest::contents(ini).find("\r\nINIT_ALT=150\r\n"), std::string::npos) << qttest::contents(ini);
  EXPECT_NE(qttest::contents(ini).find("\r\nNMEA_BINARY=1\r\nRS232_USB=1\r\nBAUD=0\r\n"), std::string::npos) << qttest::contents(ini);
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "run1"));
}

INSTANTIATE_TEST_SUITE_P(Names, RecordDialog,
                         ::testing::Values(NameCase{"New", "run1.gps", false}, NameCase{"Existing", "run1.gps", true},
                                           NameCase{"WithoutExtension", "run1", false},
                                           NameCase{"WithoutExtensionExisting", "run1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
