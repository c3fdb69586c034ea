// The Qt tests run without a display: the offscreen platform on one screen
// of 1024x768, the smallest a bench PC has, with window frames, unless the
// environment picks another platform. One QApplication for the whole binary.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

#include "platform/qt/session.h"

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// The offscreen platform warns about every window call it ignores.
void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (qtDefaultHandler != nullptr) qtDefaultHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen:configfile=" SKYTALLY_TEST_DATA_DIR "/qt/screen_1024x768.json", 1);
  }
  platform::qt::prepareSession();
  qtDefaultHandler = qInstallMessageHandler(quietOffscreen);
  QApplication app(argc, argv);
  // Tests close windows on purpose; that must not end anything.
  QApplication::setQuitOnLastWindowClosed(false);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
