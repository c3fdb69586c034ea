#include <QApplication>

#include "app/qt_placeholder_form.h"
#include "platform/forms/registry.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/guard.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // The program decides when it ends (its End), not the last window.
  QApplication::setQuitOnLastWindowClosed(false);

  platform::qt::QtEventLoop loop;
  platform::qt::QtPrompts prompts(loop);
  forms::Registry registry(loop);
  platform::qt::FormsView view(registry);

  platform::qt::runGuarded([&] { registry.get<app::PlaceholderFm>().show(); });
  return QApplication::exec();
}
