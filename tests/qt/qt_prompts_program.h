#pragma once
// The program on Qt's own dialogs and boxes, its other services test doubles,
// for the tests of what a dialog shows and does; and a watch that answers the
// boxes that open over a dialog; a file read back whole.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "platform/fake_hid.h"
#include "platform/memory_serial_port.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "usbcontrol/usb_io_control.h"

namespace qttest {

// A file's bytes; empty when it cannot be read.
inline std::string contents(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

class QtPromptsProgram {
 protected:
  QtPromptsProgram() { program_->wire(); }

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

// While it lives, every message box that opens over a dialog (a refused
// name, a question about replacing a file) is noted and answered, Yes where
// the box offers it and closed otherwise, so that the dialog goes on.
class BoxesOverADialog {
 public:
  BoxesOverADialog() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      text_ = box->text();
      if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
        yes->click();
      } else {
        box->reject();
      }
    });
    timer_.start();
  }
  BoxesOverADialog(const BoxesOverADialog&) = delete;
  BoxesOverADialog& operator=(const BoxesOverADialog&) = delete;

  // The last box's text; empty when none opened.
  const QString& text() const { return text_; }

 private:
  QTimer timer_;
  QString text_;
};

}  // namespace qttest
