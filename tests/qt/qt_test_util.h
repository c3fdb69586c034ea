#pragma once
// Helpers of the Qt tests: acting on the modal box that a call is about to
// open, and letting Qt's own events run.
#include <QApplication>
#include <QTimer>
#include <functional>

namespace qttest {

// Once a modal widget of type T is open, calls act(it); polls every 10 ms so
// it also catches a box opened later.
template <class T>
void whenModal(std::function<void(T*)> act, int delayMs = 0) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, act, delayMs, waited = 0]() mutable {
    auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
    if (w == nullptr || (waited += 10) < delayMs) return;
    poll->stop();
    poll->deleteLater();
    act(w);
  });
  poll->start();
}

// Posted Qt events, layout requests and deferred deletes.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace qttest
