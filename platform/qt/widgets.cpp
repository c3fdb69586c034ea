/*
 * Paints and lays out small custom widgets from values their owner hands them. The canvas follows
 * its model lazily: setters and notices only mark state and ask for an update, and the paint event
 * then brings a backing image up to date and copies it to the screen. Shapes and lines keep their
 * look in fields and are redrawn whole on each paint, while the arrow pair and the replay bar just
 * arrange child buttons.
 */
#include "platform/qt/widgets.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/convert.h"

namespace platform::qt {

namespace {
// Floor division, so points just left of or above the surface stay off it.
int pixelOf(int twips) {
  // Integer division cuts toward zero: at 15 twips a pixel, -1 would land on pixel 0. The
  // remainder test moves it to -1, while -15 divides evenly and stays -1.
  const int q = twips / forms::kTwipsPerPixel;
  return (twips % forms::kTwipsPerPixel != 0 && twips < 0) ? q - 1 : q;
}
}  // namespace

CanvasWidget::CanvasWidget(const forms::Canvas& canvas, QWidget* parent)
    : QWidget(parent), canvas_(&canvas), background_(Qt::white), generation_(canvas.generation()) {
  // Qt skips clearing the background, so each paint must cover the whole widget; the backing
  // image, kept at the widget's size, does that.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize CanvasWidget::sizeHint() const { return {200, 200}; }

void CanvasWidget::setBackground(const QColor& c) {
  if (c == background_) return;
  background_ = c;
  restart_ = true;
  update();
}

void CanvasWidget::pointsChanged() {
  if (updatePending_) return;
  updatePending_ = true;
  update();
}

// Draws just the points from drawn_ on, unless something made the old image stale. After detach()
// a resize still gives a blank image in the background color, and no points are read.
void CanvasWidget::catchUp() {
  const QSize want = size();
  if (backing_.size() != want) restart_ = true;
  if (canvas_ != nullptr) {
    if (canvas_->generation() != generation_ || canvas_->points().size() < drawn_) restart_ = true;
  }
  if (restart_) {
    backing_ = QImage(want, QImage::Format_RGB32);
    backing_.fill(background_);
    drawn_ = 0;
    if (canvas_ != nullptr) generation_ = canvas_->generation();
    restart_ = false;
  }
  if (canvas_ == nullptr) return;
  const auto& points = canvas_->points();
  const QPalette pal = palette();
  for (std::size_t i = drawn_; i < points.size(); ++i) {
    const auto& p = points[i];
    const int x = pixelOf(p.x);
    const int y = pixelOf(p.y);
    if (x >= 0 && y >= 0 && x < backing_.width() && y < backing_.height()) {
      backing_.setPixel(x, y, toQColor(p.color, pal).rgb());
    }
    ++pointsDrawn_;
  }
  drawn_ = points.size();
}

void CanvasWidget::paintEvent(QPaintEvent*) {
  updatePending_ = false;
  catchUp();
  QPainter painter(this);
  painter.drawImage(0, 0, backing_);
}

ShapeWidget::ShapeWidget(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ShapeWidget::setLook(forms::Shape::Style style, const QColor& border, std::optional<QColor> fill) {
  style_ = style;
  border_ = border;
  fill_ = fill;
  update();
}

void ShapeWidget::paintEvent(QPaintEvent*) {
  using Style = forms::Shape::Style;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing, style_ != Style::Rectangle && style_ != Style::Square);
  painter.setPen(QPen(border_, 1));
  painter.setBrush(fill_ ? QBrush(*fill_) : QBrush(Qt::NoBrush));
  // A one-pixel pen straddles its path, so the half-pixel inset keeps the border inside: 20 pixels
  // wide gives a path from 0.5 to 19.5.
  QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (style_ == Style::Square || style_ == Style::Circle || style_ == Style::RoundedSquare) {
    const double side = std::min(r.width(), r.height());
    r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  }
  switch (style_) {
    case Style::Rectangle:
    case Style::Square:
      painter.drawRect(r);
      break;
    case Style::Oval:
    case Style::Circle:
      painter.drawEllipse(r);
      break;
    case Style::RoundedRectangle:
    case Style::RoundedSquare: {
      const double radius = std::min(r.width(), r.height()) / 6;
      painter.drawRoundedRect(r, radius, radius);
      break;
    }
  }
}

LineWidget::LineWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TransparentForMouseEvents); }

void LineWidget::setEnds(QPoint a, QPoint b) {
  a_ = a;
  b_ = b;
  setGeometry(QRect(a, b).normalized().adjusted(0, 0, 1, 1));
  update();
}

void LineWidget::setColor(const QColor& c) {
  color_ = c;
  update();
}

void LineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(color_, 1));
  // The ends are in parent coordinates, the painter in the widget's: ends (10,5) and (30,25) put
  // the widget at (10,5) and draw (0,0) to (20,20).
  const QPoint origin = geometry().topLeft();
  painter.drawLine(a_ - origin, b_ - origin);
}

UpDownWidget::UpDownWidget(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The arrows share whatever height the pair gets.
  for (QToolButton* b : {up_, down_}) {
    b->setAutoRepeat(true);
    b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    layout->addWidget(b);
  }
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
}

ReplayBarWidget::ReplayBarWidget(QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  static const char* const kLabels[] = {"SlowDown", "SpeedUp", "Play", "Pause", "Stop"};
  // button() indexes this array by enum value, so the labels must stay in the order of
  // forms::ReplayBar::Button.
  for (std::size_t i = 0; i < buttons_.size(); ++i) {
    buttons_[i] = new QPushButton(QString::fromLatin1(kLabels[i]), this);
    // The ignored width hint lets the buttons share the bar's width; the minimum set next still
    // leaves room for each label.
    buttons_[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    buttons_[i]->setMinimumWidth(buttons_[i]->fontMetrics().horizontalAdvance(buttons_[i]->text()) + 12);
    layout->addWidget(buttons_[i]);
  }
}

}  // namespace platform::qt
