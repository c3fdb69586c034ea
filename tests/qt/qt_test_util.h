#pragma once
// Helpers of the Qt tests: acting on the modal box that a call is about to
// open, and letting Qt's own events run. Every wait here has a deadline that
// fails the test with a message instead of letting it hang.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qttest {

// How long a box may take to open, and to close once the test has acted on it.
inline constexpr int kModalDeadlineMs = 10000;

// Closes whatever modal widget is open, so that the call blocked in it returns.
inline void closeModal(QWidget* w) {
  if (w == nullptr) return;
  if (auto* d = qobject_cast<QDialog*>(w)) {
    d->done(QDialog::Rejected);
  } else {
    w->close();
  }
}

// Acts on the modal widget of type T that a call is about to open: polls every
// 10 ms and, once such a widget has been open for delayMs, calls act(it). Keep
// the returned watch until the call has returned: dropping it stops the poll,
// and fails the test when no such widget ever opened. A widget that does not
// open within the deadline, or stays open after act, fails the test with a
// message and is closed, so the call returns.
class ModalWatch {
 public:
  ModalWatch() = default;
  ModalWatch(ModalWatch&&) = default;
  ModalWatch& operator=(ModalWatch&&) = default;
  ~ModalWatch() {
    if (!state_) return;
    if (state_->poll != nullptr) {
      state_->poll->stop();
      state_->poll->deleteLater();
      state_->poll = nullptr;
    }
    if (!state_->acted && !state_->failed) ADD_FAILURE() << "no " << state_->type << " opened";
  }

  template <class T>
  static ModalWatch on(std::function<void(T*)> act, int delayMs) {
    ModalWatch watch;
    auto st = std::make_shared<State>();
    watch.state_ = st;
    st->type = T::staticMetaObject.className();
    st->clock.start();
    st->poll = new QTimer;
    st->poll->setInterval(10);
    QObject::connect(st->poll, &QTimer::timeout, [st, act, delayMs] {
      QWidget* modal = QApplication::activeModalWidget();
      const qint64 now = st->clock.elapsed();
      if (!st->acted) {
        auto* w = qobject_cast<T*>(modal);
        if (w == nullptr) {
          st->openedAt = -1;
          if (now > kModalDeadlineMs) st->give(modal, "no " + st->type + " opened within the deadline");
          return;
        }
        if (st->openedAt < 0) st->openedAt = now;
        if (now - st->openedAt < delayMs) return;
        st->acted = true;
        st->actedAt = now;
        st->target = w;
        act(w);
        return;
      }
      if (st->target.isNull() || modal != st->target) {
        st->stop();
        return;
      }
      if (now - st->actedAt > kModalDeadlineMs) st->give(st->target, st->type + " still open after the test acted on it");
    });
    st->poll->start();
    return watch;
  }

 private:
  struct State {
    std::string type;
    QElapsedTimer clock;
    QTimer* poll = nullptr;
    QPointer<QWidget> target;
    qint64 openedAt = -1;
    qint64 actedAt = -1;
    bool acted = false;
    bool failed = false;

    void stop() {
      if (poll == nullptr) return;
      poll->stop();
      poll->deleteLater();
      poll = nullptr;
    }
    void give(QWidget* open, const std::string& why) {
      failed = true;
      ADD_FAILURE() << why;
      stop();
      closeModal(open);
    }
  };
  std::shared_ptr<State> state_;
};

template <class T>
[[nodiscard]] ModalWatch whenModal(std::function<void(T*)> act, int delayMs = 0) {
  return ModalWatch::on<T>(std::move(act), delayMs);
}

// What Qt logs while it lives (its own warnings, such as a watch of a
// descriptor that was closed), passed on to the handler before it too.
class QtLog {
 public:
  QtLog() : outer_(active_) {
    active_ = this;
    previous_ = qInstallMessageHandler(&QtLog::handle);
  }
  ~QtLog() {
    qInstallMessageHandler(previous_);
    active_ = outer_;
  }
  QtLog(const QtLog&) = delete;
  QtLog& operator=(const QtLog&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }

 private:
  static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (active_ != nullptr) {
      active_->lines_.push_back(message.toStdString());
      if (active_->previous_ != nullptr) active_->previous_(type, context, message);
    }
  }

  static inline QtLog* active_ = nullptr;
  QtLog* outer_ = nullptr;
  QtMessageHandler previous_ = nullptr;
  std::vector<std::string> lines_;
};

// Posted Qt events, layout requests and deferred deletes.
inline void settle() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

}  // namespace qttest
