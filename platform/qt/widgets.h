#pragma once
// The widgets of control kinds that Qt has no ready widget for.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QWidget>
#include <array>
#include <cstdint>
#include <optional>

#include "platform/forms/controls.h"

class QPushButton;
class QToolButton;

namespace platform::qt {

// The drawing surface. Its points live in a backing image that grows by the
// points added since the last paint, so a paint costs the same after a
// million points as after ten; a new generation of the canvas (cls), a new
// size or a new background starts the image afresh.
class CanvasWidget : public QWidget {
 public:
  CanvasWidget(const forms::Canvas& canvas, QWidget* parent);
  void setBackground(const QColor& c);
  // New points: one coalesced repaint.
  void pointsChanged();
  // The form is going; paint nothing more from the model.
  void detach() { canvas_ = nullptr; }
  // Points drawn into the backing image so far, restarts included.
  std::uint64_t pointsDrawn() const { return pointsDrawn_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void catchUp();

  const forms::Canvas* canvas_;
  QImage backing_;
  QColor background_;
  std::size_t drawn_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t pointsDrawn_ = 0;
  bool restart_ = true;
  bool updatePending_ = false;
};

// A shape painted in its rectangle; it takes no mouse input.
class ShapeWidget : public QWidget {
 public:
  explicit ShapeWidget(QWidget* parent);
  void setLook(forms::Shape::Style style, const QColor& border, std::optional<QColor> fill);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  forms::Shape::Style style_ = forms::Shape::Style::Rectangle;
  QColor border_;
  std::optional<QColor> fill_;
};

// A line between two points of its parent; the widget covers their box.
class LineWidget : public QWidget {
 public:
  explicit LineWidget(QWidget* parent);
  void setEnds(QPoint a, QPoint b);
  void setColor(const QColor& c);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  QPoint a_, b_;  // in the parent's coordinates
  QColor color_;
};

// A small pair of up and down arrows.
class UpDownWidget : public QWidget {
 public:
  explicit UpDownWidget(QWidget* parent);
  // The usual up-down of a text box's height.
  QSize sizeHint() const override { return {17, 25}; }
  QSize minimumSizeHint() const override { return {12, 16}; }
  QToolButton* upButton() const { return up_; }
  QToolButton* downButton() const { return down_; }

 private:
  QToolButton* up_;
  QToolButton* down_;
};

// The replay bar: SlowDown, SpeedUp, Play, Pause, Stop.
class ReplayBarWidget : public QWidget {
 public:
  explicit ReplayBarWidget(QWidget* parent);
  QPushButton* button(forms::ReplayBar::Button b) const { return buttons_[static_cast<std::size_t>(b)]; }

 private:
  std::array<QPushButton*, 5> buttons_{};
};

}  // namespace platform::qt
