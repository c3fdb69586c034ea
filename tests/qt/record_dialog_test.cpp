// The recording's file dialog on the real Qt prompts: a double-click on the
// main window's file box, a name typed into the dialog as a user types it.
// A new name starts the recording; an existing one is replaced without a
// question; a name typed without an extension gets ".gps".
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commands/run_choice.h"
#include "platform/fake_hid.h"
#include "platform/file_slots.h"
#include "platform/memory_serial_port.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "qt_test_util.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "usbcontrol/usb_io_control.h"

namespace {

std::string contents(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

struct NameCase {
  const char* name;
  const char* typed;
  bool exists;  // a recording of that name is there already
};

class RecordDialog : public ::testing::TestWithParam<NameCase> {
 protected:
  RecordDialog() { program_->wire(); }

  platform::qt::QtEventLoop loop_;
  platform::qt::QtPrompts prompts_{loop_};
  // The port is never used here; its arrivals would run on a virtual clock.
  platform::VirtualEventLoop portClock_;
  platform::MemorySerialPort port_{portClock_};
  platform::MemoryUserSettings userSettings_;
  testsupport::TempDir home_;
  platform::FakeHid hid_;
  skytally::usbcontrol::USB_IO usb_{loop_, hid_};
  std::unique_ptr<skytally::Program> program_ = std::make_unique<skytally::Program>(
      loop_, prompts_, port_, userSettings_, platform::Paths(home_.path()), usb_, skytally::Config{});
};

TEST_P(RecordDialog, TakesTheTypedNameAndStartsRecording) {
  skytally::Program& p = *program_;
  const std::filesystem::path gps = home_.path() / "run1.gps", ini = home_.path() / "run1.ini";
  if (GetParam().exists) std::ofstream(gps, std::ios::binary) << "an older recording\r\n";
  p.nav().NavInitPosALT.setText("150");

  // Any box over the dialog (a refused name, a question about replacing) is
  // noted and closed, so that the dialog goes on.
  QString boxOverTheDialog;
  QTimer boxes;
  boxes.setInterval(10);
  QObject::connect(&boxes, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      boxOverTheDialog = box->text();
      box->reject();
    }
  });
  boxes.start();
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
  boxes.stop();

  EXPECT_EQ(boxOverTheDialog.toStdString(), "");
  EXPECT_FALSE(stayedOpen);
  EXPECT_EQ(p.rec.RecordActive(), 1);
  EXPECT_EQ(p.nav().LogFileName.text(), gps.string());
  EXPECT_EQ(p.nav().LogFileNameStatus.caption(), "LOGGING");
  p.hooks.CloseFile(skytally::commands::kRecordFile);
  EXPECT_EQ(contents(gps), ini.string() + "\r\n");
  // Whole from the start, the entries and link choices as they are.
  EXPECT_NE(contents(ini).find("[GPS]\r\nINIT_UTC_OF="), std::string::npos) << contents(ini);
  EXPECT_NE(contents(ini).find("\r\nINIT_ALT=150\r\n"), std::string::npos) << contents(ini);
  EXPECT_NE(contents(ini).find("\r\nNMEA_BINARY=1\r\nRS232_USB=1\r\nBAUD=0\r\n"), std::string::npos) << contents(ini);
  EXPECT_FALSE(std::filesystem::exists(home_.path() / "run1"));
}

INSTANTIATE_TEST_SUITE_P(Names, RecordDialog,
                         ::testing::Values(NameCase{"New", "run1.gps", false}, NameCase{"Existing", "run1.gps", true},
                                           NameCase{"WithoutExtension", "run1", false},
                                           NameCase{"WithoutExtensionExisting", "run1", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
