#include "platform/qt/forms_view.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <initializer_list>
#include <optional>
#include <set>

#include "platform/qt/convert.h"
#include "platform/qt/guard.h"
#include "platform/qt/widgets.h"

namespace platform::qt {

using forms::Control;
using forms::Kind;
using forms::LayoutNode;
using forms::Prop;

namespace {

// Marks a top-level widget as the window of a form (grabForm finds it so).
constexpr const char* kFormProperty = "skytallyForm";

// How long after a window is shown the window manager may still be placing
// and framing it; moves after that are the user's own.
constexpr qint64 kPlacementMs = 1000;

QRect toPixels(const forms::Rect& r) {
  return {qt::toPixels(r.left), qt::toPixels(r.top), qt::toPixels(r.width), qt::toPixels(r.height)};
}

// Multi-line texts have CR LF line ends in the model, LF in the editor.
QString toEditorText(std::string_view s) {
  QString t = toQString(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

std::string fromEditorText(const QString& s) {
  QString t = s;
  t.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return toStdString(t);
}

// "^X" is Ctrl+X; anything else is Qt's own text form ("Ctrl+R", "F5").
QKeySequence shortcutOf(const std::string& s) {
  QString text = toQString(s);
  if (text.startsWith(u'^')) text = QStringLiteral("Ctrl+") + text.mid(1);
  return QKeySequence::fromString(text, QKeySequence::PortableText);
}

QString objectNameOf(const Control& c) {
  QString n = toQString(c.name());
  if (c.index() >= 0) n += QStringLiteral("(%1)").arg(c.index());
  return n;
}

// Background colours cover every state; text colours leave the disabled look
// to the style, as disabled controls grey their text whatever its colour.
void setColors(QWidget* w, QPalette::ColorRole backRole, const QColor& back, QPalette::ColorRole foreRole,
               const QColor& fore) {
  QPalette pal = w->palette();
  pal.setColor(backRole, back);
  pal.setColor(QPalette::Active, foreRole, fore);
  pal.setColor(QPalette::Inactive, foreRole, fore);
  w->setPalette(pal);
}

// Stacking of absolutely placed controls, bottom first: frames, surfaces,
// painted shapes, labels, then the windowed controls.
int stackRank(Kind k) {
  switch (k) {
    case Kind::Frame:
      return 0;
    case Kind::Canvas:
      return 1;
    case Kind::Shape:
    case Kind::Line:
      return 2;
    case Kind::Label:
      return 3;
    default:
      return 4;
  }
}
constexpr int kStackRanks = 5;

// Kinds without a native clicked signal that still report clicks.
bool clicksOnRelease(Kind k) { return k == Kind::Label || k == Kind::Canvas || k == Kind::Frame; }

QString tabLabel(const forms::TabStrip& strip, int i) {
  const auto& tabs = strip.tabs();
  return i >= 0 && static_cast<std::size_t>(i) < tabs.size() ? toQString(tabs[static_cast<std::size_t>(i)])
                                                              : QString();
}

QWidget* findWindow(const forms::Form& form) {
  const auto key = reinterpret_cast<quintptr>(&form);
  for (QWidget* w : QApplication::topLevelWidgets()) {
    const QVariant v = w->property(kFormProperty);
    if (v.isValid() && v.value<quintptr>() == key) return w;
  }
  return nullptr;
}

}  // namespace

struct ControlView {
  Control* control = nullptr;
  QWidget* widget = nullptr;
  QAction* action = nullptr;      // menu items
  QButtonGroup* group = nullptr;  // option buttons of an array
  bool managed = false;           // placed by the form's layout
  bool orphan = false;            // in a laid-out form, neither in its layout nor placed: kept hidden
};

// Everything drawn for one form. Owned by the form's window; also the context
// of every connection, and the event filter of the window and its controls.
class FormBinding : public QObject {
 public:
  FormBinding(forms::Registry& registry, forms::Form& form);

  QWidget* window() const { return window_; }
  ControlView* view(const Control& c) {
    auto it = views_.find(&c);
    return it == views_.end() ? nullptr : &it->second;
  }
  void formChanged(Prop p);
  void controlChanged(Control& c, Prop p);
  // The form is going: forward nothing more, read nothing more from it.
  void kill();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Piece {
    QWidget* widget = nullptr;
    QLayout* layout = nullptr;
    bool stretch = false;
    int factor = 0;
  };

  void createWindow();
  ControlView& createControl(Control& c, bool paged);
  void createMenus();
  void addMenuItem(forms::MenuItem& m, QMenuBar* bar, QMenu* parent);
  void watch(QWidget* w, Control& c);
  Piece build(const LayoutNode& n);
  void fillBox(QBoxLayout* box, const std::vector<LayoutNode>& children);
  void install(QWidget* host, const Piece& p);
  void settle(ControlView& v);
  void stackUnmanaged();

  template <class F>
  void forward(Control& c, F&& fn);
  void resync(ControlView& v);
  bool closeRequested(QCloseEvent* e);
  // The visible, enabled Cancel button of the form; nullptr when none.
  forms::CommandButton* cancelButton() const;

  void applyForm(Prop p);
  void applyFormGeometry();
  void applyTitleRoom();
  void keepOnScreen();
  bool placing() const { return shownAt_.isValid() && !shownAt_.hasExpired(kPlacementMs); }
  void applyAll(ControlView& v);
  void apply(ControlView& v, Prop p);
  void applyMenu(ControlView& v, Prop p);
  void applyCaption(ControlView& v);
  void applyText(ControlView& v);
  void applyColors(ControlView& v);
  bool fillsBackground(const Control& c) const;
  void applyFont(ControlView& v);
  void applyStyle(ControlView& v);
  void applyGeometry(ControlView& v);
  void applyValue(ControlView& v);
  void applyItems(ControlView& v);
  void applyListIndex(ControlView& v);
  void applyTabs(ControlView& v);
  void setRadio(ControlView& v, bool on);

  forms::Registry& registry_;
  forms::Form& form_;
  QWidget* window_ = nullptr;
  QWidget* surface_ = nullptr;  // where the controls live: the window or its central widget
  // Width kept beside the form's layout, so that its title shows whole.
  QSpacerItem* titleRoom_ = nullptr;
  int designWidth_ = 0;  // a form without a layout: the width of its surface by design
  std::map<const Control*, ControlView> views_;
  std::map<std::string, QButtonGroup*> groups_;
  std::map<const QObject*, Control*> watched_;
  bool building_ = true;
  bool dead_ = false;
  QElapsedTimer shownAt_;
};

FormBinding::FormBinding(forms::Registry& registry, forms::Form& form) : registry_(registry), form_(form) {
  createWindow();
  std::set<const Control*> paged;
  if (form_.layout()) {
    std::vector<const LayoutNode*> stack{&*form_.layout()};
    while (!stack.empty()) {
      const LayoutNode* n = stack.back();
      stack.pop_back();
      if (n->kind == LayoutNode::Kind::Tabs && n->control != nullptr) paged.insert(n->control);
      for (const auto& child : n->children) stack.push_back(&child);
    }
  }
  for (const auto& c : form_.controls()) {
    if (c->kind() != Kind::Menu) createControl(*c, paged.count(c.get()) != 0);
  }
  createMenus();
  if (form_.layout()) {
    install(surface_, build(*form_.layout()));
    // Below the controls of a column (no higher than nothing, and with no
    // spacing of its own), the room its title needs: a narrow window keeps
    // its whole caption in the title bar.
    auto* box = qobject_cast<QBoxLayout*>(surface_->layout());
    const bool column =
        box != nullptr && (box->direction() == QBoxLayout::TopToBottom || box->direction() == QBoxLayout::BottomToTop);
    if (column) {
      titleRoom_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
      box->addItem(titleRoom_);
    }
  }
  for (const auto& c : form_.controls()) {
    if (ControlView* v = view(*c)) {
      settle(*v);
      applyAll(*v);
    }
  }
  stackUnmanaged();
  for (Prop p : {Prop::Caption, Prop::BackColor, Prop::MousePointer, Prop::Geometry}) applyForm(p);
  building_ = false;
  applyForm(Prop::Visible);
}

void FormBinding::createWindow() {
  if (!form_.menuBar().empty()) {
    auto* mw = new QMainWindow;
    surface_ = new QWidget(mw);
    mw->setCentralWidget(surface_);
    window_ = mw;
  } else {
    const Qt::WindowFlags flags =
        form_.fixedDialog() ? Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint : Qt::WindowFlags(Qt::Window);
    window_ = new QWidget(nullptr, flags);
    surface_ = window_;
  }
  window_->setObjectName(toQString(form_.name()));
  window_->setProperty(kFormProperty, QVariant::fromValue(reinterpret_cast<quintptr>(&form_)));
  window_->installEventFilter(this);
  setParent(window_);
}

ControlView& FormBinding::createControl(Control& c, bool paged) {
  ControlView& v = views_[&c];
  v.control = &c;
  QWidget* w = nullptr;
  switch (c.kind()) {
    case Kind::Label: {
      auto* l = new QLabel(surface_);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(form_.absolute());
      w = l;
      break;
    }
    case Kind::TextBox: {
      auto& tb = static_cast<forms::TextBox&>(c);
      if (tb.multiLine()) {
        auto* e = new QPlainTextEdit(surface_);
        // Signals are blocked while the model writes, so this is the user typing.
        connect(e, &QPlainTextEdit::textChanged, this, [this, &tb, e] {
          const std::string text = fromEditorText(e->toPlainText());
          forward(tb, [&] { tb.setText(text); });
        });
        w = e;
      } else {
        auto* e = new QLineEdit(surface_);
        connect(e, &QLineEdit::textEdited, this, [this, &tb, e](const QString& s) {
          const std::string text = toStdString(s);
          const std::size_t caret = toStdString(s.left(e->cursorPosition())).size();
          forward(tb, [&] { tb.edit(text, caret); });
        });
        w = e;
      }
      break;
    }
    case Kind::CommandButton: {
      auto* b = new QPushButton(surface_);
      b->setAutoDefault(false);
      connect(b, &QPushButton::clicked, this, [this, &c] { forward(c, [&] { c.click(); }); });
      w = b;
      break;
    }
    case Kind::OptionButton: {
      auto* b = new QRadioButton(surface_);
      // The model keeps the exclusivity; the group makes it native to use.
      b->setAutoExclusive(false);
      if (c.index() >= 0) {
        QButtonGroup*& g = groups_[c.name()];
        if (g == nullptr) {
          g = new QButtonGroup(this);
          g->setExclusive(true);
        }
        g->addButton(b);
        v.group = g;
      }
      connect(b, &QRadioButton::clicked, this, [this, &c] { forward(c, [&] { c.click(); }); });
      w = b;
      break;
    }
    case Kind::CheckBox: {
      auto* b = new QCheckBox(surface_);
      b->setTristate(true);
      connect(b, &QCheckBox::clicked, this, [this, &c] { forward(c, [&] { c.click(); }); });
      w = b;
      break;
    }
    case Kind::ListBox: {
      auto* l = new QListWidget(surface_);
      l->setSelectionMode(QAbstractItemView::SingleSelection);
      auto& lb = static_cast<forms::ListBox&>(c);
      // The selection, not the current row: Qt moves the current row to the
      // top on focus alone, which is no choice of the user's.
      connect(l, &QListWidget::itemSelectionChanged, this, [this, &lb, l] {
        const auto selected = l->selectedItems();
        const int row = selected.isEmpty() ? -1 : l->row(selected.front());
        forward(lb, [&] { lb.setListIndex(row); });
      });
      w = l;
      break;
    }
    case Kind::Menu:
    case Kind::Timer:
      break;
    case Kind::UpDown: {
      auto* u = new UpDownWidget(surface_);
      auto& ud = static_cast<forms::UpDown&>(c);
      connect(u->upButton(), &QToolButton::clicked, this, [this, &ud] { forward(ud, [&] { ud.up(); }); });
      connect(u->downButton(), &QToolButton::clicked, this, [this, &ud] { forward(ud, [&] { ud.down(); }); });
      w = u;
      break;
    }
    case Kind::ProgressBar: {
      auto* p = new QProgressBar(surface_);
      p->setTextVisible(false);
      w = p;
      break;
    }
    case Kind::Frame:
      w = new QGroupBox(surface_);
      break;
    case Kind::TabStrip: {
      auto& ts = static_cast<forms::TabStrip&>(c);
      if (paged) {
        auto* t = new QTabWidget(surface_);
        connect(t, &QTabWidget::currentChanged, this, [this, &ts](int i) { forward(ts, [&] { ts.select(i); }); });
        w = t;
      } else {
        auto* t = new QTabBar(surface_);
        t->setExpanding(false);
        connect(t, &QTabBar::currentChanged, this, [this, &ts](int i) { forward(ts, [&] { ts.select(i); }); });
        w = t;
      }
      break;
    }
    case Kind::ReplayBar: {
      auto* r = new ReplayBarWidget(surface_);
      auto& bar = static_cast<forms::ReplayBar&>(c);
      using B = forms::ReplayBar::Button;
      for (B b : {B::SlowDown, B::SpeedUp, B::Play, B::Pause, B::Stop}) {
        connect(r->button(b), &QPushButton::clicked, this, [this, &bar, b] { forward(bar, [&] { bar.press(b); }); });
      }
      w = r;
      break;
    }
    case Kind::Canvas:
      w = new CanvasWidget(static_cast<forms::Canvas&>(c), surface_);
      break;
    case Kind::Shape:
      w = new ShapeWidget(surface_);
      break;
    case Kind::Line:
      w = new LineWidget(surface_);
      break;
  }
  v.widget = w;
  if (w != nullptr) {
    w->setObjectName(objectNameOf(c));
    watch(w, c);
  }
  return v;
}

void FormBinding::watch(QWidget* w, Control& c) {
  w->installEventFilter(this);
  watched_[w] = &c;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) {
    area->viewport()->installEventFilter(this);
    watched_[area->viewport()] = &c;
  }
}

void FormBinding::createMenus() {
  auto* mw = qobject_cast<QMainWindow*>(window_);
  if (mw == nullptr) return;
  for (forms::MenuItem* top : form_.menuBar()) addMenuItem(*top, mw->menuBar(), nullptr);
}

void FormBinding::addMenuItem(forms::MenuItem& m, QMenuBar* bar, QMenu* parent) {
  ControlView& v = views_[&m];
  v.control = &m;
  const QString text = toQString(m.caption());
  if (!m.children().empty()) {
    QMenu* sub = bar != nullptr ? bar->addMenu(text) : parent->addMenu(text);
    sub->setObjectName(objectNameOf(m));
    v.action = sub->menuAction();
    // Opening a menu is its click: handlers set up the items there.
    connect(sub, &QMenu::aboutToShow, this, [this, &m] { forward(m, [&] { m.click(); }); });
    for (forms::MenuItem* child : m.children()) addMenuItem(*child, nullptr, sub);
  } else {
    // A separator carries no text: some styles draw a separator's text as a
    // section heading, which would show the model's "-".
    const QString shown = m.separator() ? QString() : text;
    QAction* a = bar != nullptr ? bar->addAction(shown) : parent->addAction(shown);
    a->setObjectName(objectNameOf(m));
    if (!m.shortcut().empty()) a->setShortcut(shortcutOf(m.shortcut()));
    connect(a, &QAction::triggered, this, [this, &m] { forward(m, [&] { m.click(); }); });
    v.action = a;
  }
}

FormBinding::Piece FormBinding::build(const LayoutNode& n) {
  switch (n.kind) {
    case LayoutNode::Kind::Item: {
      ControlView* v = n.control != nullptr ? view(*n.control) : nullptr;
      if (v == nullptr || v->widget == nullptr) return {};
      v->managed = true;
      return {v->widget};
    }
    case LayoutNode::Kind::Stretch:
      return {nullptr, nullptr, true, n.stretch > 0 ? n.stretch : 1};
    case LayoutNode::Kind::Column:
    case LayoutNode::Kind::Row: {
      QBoxLayout* box = n.kind == LayoutNode::Kind::Column ? static_cast<QBoxLayout*>(new QVBoxLayout)
                                                           : static_cast<QBoxLayout*>(new QHBoxLayout);
      fillBox(box, n.children);
      return {nullptr, box};
    }
    case LayoutNode::Kind::Grid: {
      auto* grid = new QGridLayout;
      const int columns = std::max(1, n.columns);
      int k = 0;
      for (const auto& child : n.children) {
        const Piece p = build(child);
        const int row = k / columns;
        const int col = k % columns;
        if (p.widget != nullptr) {
          grid->addWidget(p.widget, row, col);
        } else if (p.layout != nullptr) {
          grid->addLayout(p.layout, row, col);
        } else if (p.stretch) {
          grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), row, col);
        }
        ++k;
      }
      return {nullptr, grid};
    }
    case LayoutNode::Kind::Group: {
      QGroupBox* box = nullptr;
      if (ControlView* v = n.control != nullptr ? view(*n.control) : nullptr) {
        box = qobject_cast<QGroupBox*>(v->widget);
        if (box != nullptr) v->managed = true;
      }
      if (box == nullptr) box = new QGroupBox(toQString(n.title), surface_);
      fillBox(new QVBoxLayout(box), n.children);
      return {box};
    }
    case LayoutNode::Kind::Tabs: {
      ControlView* v = n.control != nullptr ? view(*n.control) : nullptr;
      auto* tabs = v != nullptr ? qobject_cast<QTabWidget*>(v->widget) : nullptr;
      if (tabs == nullptr) return {};
      v->managed = true;
      const auto& strip = static_cast<const forms::TabStrip&>(*n.control);
      int i = 0;
      for (const auto& child : n.children) {
        auto* page = new QWidget;
        install(page, build(child));
        tabs->addTab(page, tabLabel(strip, i++));
      }
      return {tabs};
    }
  }
  return {};
}

void FormBinding::fillBox(QBoxLayout* box, const std::vector<LayoutNode>& children) {
  for (const auto& child : children) {
    const Piece p = build(child);
    if (p.stretch) {
      box->addStretch(p.factor);
    } else if (p.widget != nullptr) {
      box->addWidget(p.widget, child.stretch);
    } else if (p.layout != nullptr) {
      box->addLayout(p.layout, child.stretch);
    }
  }
}

void FormBinding::install(QWidget* host, const Piece& p) {
  if (p.layout != nullptr) {
    host->setLayout(p.layout);
    return;
  }
  auto* box = new QVBoxLayout(host);
  if (p.widget != nullptr) {
    box->addWidget(p.widget);
  } else {
    box->addStretch();
  }
}

void FormBinding::settle(ControlView& v) {
  if (v.widget == nullptr || v.managed) return;
  Control& c = *v.control;
  // A control the layout leaves out shows only where the program places it.
  v.orphan = !form_.absolute() && !c.placed() && c.kind() != Kind::Line;
  if (!c.placed() && c.kind() != Kind::Line) v.widget->adjustSize();
}

void FormBinding::stackUnmanaged() {
  for (int rank = 0; rank < kStackRanks; ++rank) {
    for (const auto& c : form_.controls()) {
      ControlView* v = view(*c);
      if (v != nullptr && v->widget != nullptr && !v->managed && stackRank(c->kind()) == rank) v->widget->raise();
    }
  }
}

template <class F>
void FormBinding::forward(Control& c, F&& fn) {
  if (dead_ || building_) return;
  runGuarded(std::forward<F>(fn));
  // The model is the truth: undo whatever the widget did on its own.
  if (dead_) return;
  if (ControlView* v = view(c)) resync(*v);
}

void FormBinding::resync(ControlView& v) {
  for (Prop p : {Prop::Text, Prop::Value, Prop::ListIndex, Prop::Checked}) apply(v, p);
}

bool FormBinding::closeRequested(QCloseEvent* e) {
  const std::string name = form_.name();  // the form may be gone afterwards
  runGuarded([&] { registry_.closeBox(name); });
  if (dead_) {
    e->accept();
    return false;
  }
  e->ignore();  // unload cancelled: the window stays
  return true;
}

forms::CommandButton* FormBinding::cancelButton() const {
  for (const auto& c : form_.controls()) {
    if (c->kind() != Kind::CommandButton || !c->visible() || !c->enabled()) continue;
    auto& button = static_cast<forms::CommandButton&>(*c);
    if (button.cancel()) return &button;
  }
  return nullptr;
}

bool FormBinding::eventFilter(QObject* watched, QEvent* event) {
  if (dead_ || building_) return false;
  if (watched == window_) {
    if (event->type() == QEvent::Close) return closeRequested(static_cast<QCloseEvent*>(event));
    // Laid out by now, so its size is the one the screen must hold. The
    // window manager places and frames it after this: where it puts it, and
    // the frame it adds, are checked again until it is done.
    if (event->type() == QEvent::Show) {
      shownAt_.start();
      keepOnScreen();
    }
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize ||
         event->type() == QEvent::WindowActivate) &&
        placing()) {
      keepOnScreen();
    }
    // An Escape that no control took is the Cancel button's click.
    if (event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      forms::CommandButton* cancel = cancelButton();
      if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && cancel != nullptr) {
        forward(*cancel, [&] { cancel->click(); });
        return true;
      }
    }
    if (event->type() == QEvent::WindowActivate && form_.onActivate) {
      auto activate = form_.onActivate;
      runGuarded([&] {
        forms::Form::Busy busy(form_);
        activate();
      });
    }
    return false;
  }
  auto it = watched_.find(watched);
  if (it == watched_.end()) return false;
  Control& c = *it->second;
  switch (event->type()) {
    case QEvent::Enter:
    case QEvent::ToolTip:
      // Before Qt reads the tool tip, so the handler can still set it.
      forward(c, [&] { c.mouseMove(); });
      break;
    case QEvent::MouseButtonDblClick:
      forward(c, [&] { c.dblClick(); });
      break;
    case QEvent::MouseButtonRelease: {
      if (!clicksOnRelease(c.kind())) break;
      const auto* me = static_cast<QMouseEvent*>(event);
      const auto* w = static_cast<QWidget*>(watched);
      if (me->button() == Qt::LeftButton && w->rect().contains(me->position().toPoint())) {
        forward(c, [&] { c.click(); });
      }
      break;
    }
    default:
      break;
  }
  return false;
}

void FormBinding::kill() {
  dead_ = true;
  for (auto& [c, v] : views_) {
    if (auto* canvas = dynamic_cast<CanvasWidget*>(v.widget)) canvas->detach();
  }
  window_->setProperty(kFormProperty, QVariant());
  window_->hide();
}

void FormBinding::formChanged(Prop p) {
  if (!dead_) applyForm(p);
}

void FormBinding::applyForm(Prop p) {
  switch (p) {
    case Prop::Caption:
      window_->setWindowTitle(toQString(form_.caption()));
      applyTitleRoom();
      break;
    case Prop::BackColor: {
      QPalette pal = surface_->palette();
      pal.setColor(QPalette::Window, toQColor(form_.backColor()));
      surface_->setPalette(pal);
      surface_->setAutoFillBackground(true);
      break;
    }
    case Prop::MousePointer:
      if (form_.mousePointer() == forms::MousePointer::Hourglass) {
        window_->setCursor(Qt::WaitCursor);
      } else {
        window_->unsetCursor();
      }
      break;
    case Prop::Geometry:
      applyFormGeometry();
      break;
    case Prop::Visible:
      if (form_.visible()) {
        window_->show();
        window_->raise();
      } else {
        window_->hide();
      }
      break;
    default:
      break;
  }
}

void FormBinding::applyFormGeometry() {
  const forms::Rect& g = form_.geometry();
  if (form_.absolute()) {
    QSize size(qt::toPixels(g.width), qt::toPixels(g.height));
    if (g.width <= 0 || g.height <= 0) {
      // No size given: room for every placed control.
      QRect bounds;
      for (const auto& c : form_.controls()) {
        if (c->placed() && c->kind() != Kind::Menu && c->kind() != Kind::Timer) bounds |= toPixels(c->geometry());
      }
      size = QSize(std::max(bounds.right() + 8, 120), std::max(bounds.bottom() + 8, 40));
    }
    designWidth_ = size.width();
    surface_->setFixedSize(size.expandedTo(QSize(titleBarWidth(window_, window_->windowTitle()), 0)));
    if (window_ != surface_) window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
  } else {
    // The design size is a floor: a smaller one would squeeze the controls
    // below the size they need.
    if (g.width > 0 && g.height > 0) {
      window_->resize(QSize(qt::toPixels(g.width), qt::toPixels(g.height)).expandedTo(window_->sizeHint()));
    }
    if (form_.fixedDialog() && window_->layout() != nullptr) {
      window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
    }
  }
  if (g.left != 0 || g.top != 0) {
    window_->move(qt::toPixels(g.left), qt::toPixels(g.top));
    if (window_->isVisible()) keepOnScreen();
  }
}

void FormBinding::applyTitleRoom() {
  const int room = titleBarWidth(window_, window_->windowTitle());
  if (titleRoom_ != nullptr) {
    titleRoom_->changeSize(room, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
    // A window being built is laid out once it is whole.
    if (!building_) surface_->layout()->invalidate();
  } else if (form_.absolute() && designWidth_ > 0) {
    surface_->setFixedWidth(std::max(designWidth_, room));
  }
}

// A window placed by its design position, or by the window manager, may
// overhang a small screen: its frame (title bar and borders included) is
// brought inside the screen's available area.
void FormBinding::keepOnScreen() {
  const QRect frame = window_->frameGeometry();
  QScreen* screen = QGuiApplication::screenAt(frame.center());
  if (screen == nullptr) screen = QGuiApplication::screenAt(frame.topLeft());
  if (screen == nullptr) screen = window_->screen();
  if (screen == nullptr) return;
  const QPoint at = insideArea(frame, screen->availableGeometry());
  if (at != frame.topLeft()) window_->move(at);
}

void FormBinding::controlChanged(Control& c, Prop p) {
  if (dead_) return;
  ControlView* v = view(c);
  if (v == nullptr) {
    // A control made after the form was drawn.
    if (c.kind() == Kind::Menu) return;
    v = &createControl(c, false);
    settle(*v);
    applyAll(*v);
    if (v->widget != nullptr) v->widget->raise();
    return;
  }
  apply(*v, p);
}

void FormBinding::applyAll(ControlView& v) {
  for (Prop p : {Prop::Caption, Prop::Text, Prop::BackColor, Prop::Font, Prop::ToolTip, Prop::Style, Prop::Range,
                 Prop::Items, Prop::Value, Prop::Checked, Prop::Tabs, Prop::Geometry, Prop::Enabled, Prop::Visible,
                 Prop::Points}) {
    apply(v, p);
  }
}

void FormBinding::apply(ControlView& v, Prop p) {
  Control& c = *v.control;
  if (c.kind() == Kind::Menu) {
    applyMenu(v, p);
    return;
  }
  QWidget* w = v.widget;
  if (w == nullptr) return;
  // Nothing the model writes may come back to it as a user action.
  const QSignalBlocker block(w);
  switch (p) {
    case Prop::Caption:
      applyCaption(v);
      break;
    case Prop::Text:
      applyText(v);
      break;
    case Prop::Visible:
      w->setVisible(c.visible() && !v.orphan);
      break;
    case Prop::Enabled:
      w->setEnabled(c.enabled());
      break;
    case Prop::BackColor:
    case Prop::ForeColor:
      applyColors(v);
      break;
    case Prop::ToolTip:
      w->setToolTip(toQString(c.toolTip()));
      break;
    case Prop::Geometry:
      applyGeometry(v);
      break;
    case Prop::Value:
    case Prop::Range:
      applyValue(v);
      break;
    case Prop::Items:
      applyItems(v);
      break;
    case Prop::ListIndex:
      applyListIndex(v);
      break;
    case Prop::Font:
      applyFont(v);
      break;
    case Prop::Focus:
      w->setFocus(Qt::OtherFocusReason);
      break;
    case Prop::Points:
      if (auto* canvas = dynamic_cast<CanvasWidget*>(w)) canvas->pointsChanged();
      break;
    case Prop::Tabs:
      applyTabs(v);
      break;
    case Prop::Style:
      applyStyle(v);
      break;
    case Prop::Checked:
    case Prop::Timer:
    case Prop::MousePointer:
      break;
  }
}

void FormBinding::applyMenu(ControlView& v, Prop p) {
  QAction* a = v.action;
  if (a == nullptr) return;
  auto& m = static_cast<forms::MenuItem&>(*v.control);
  const QSignalBlocker block(a);
  switch (p) {
    case Prop::Caption:
      a->setSeparator(m.separator());
      a->setText(m.separator() ? QString() : toQString(m.caption()));
      break;
    case Prop::Visible:
      a->setVisible(m.visible());
      break;
    case Prop::Enabled:
      a->setEnabled(m.enabled());
      break;
    case Prop::Checked:
      // Only a checked item shows a mark: one that could be checked but is
      // not would draw an empty check box in the toolkit's menus.
      a->setCheckable(m.checked());
      a->setChecked(m.checked());
      break;
    case Prop::ToolTip:
      a->setToolTip(toQString(m.toolTip()));
      break;
    default:
      break;
  }
}

void FormBinding::applyCaption(ControlView& v) {
  const Control& c = *v.control;
  switch (c.kind()) {
    case Kind::Label:
      static_cast<QLabel*>(v.widget)->setText(labelText(c.caption()));
      break;
    case Kind::CommandButton:
      static_cast<QAbstractButton*>(v.widget)->setText(toQString(c.caption()));
      break;
    case Kind::OptionButton:
    case Kind::CheckBox:
      static_cast<QAbstractButton*>(v.widget)->setText(toQString(c.caption()));
      // Its width follows a longer caption.
      if (!building_) applyGeometry(v);
      break;
    case Kind::Frame:
      static_cast<QGroupBox*>(v.widget)->setTitle(toQString(c.caption()));
      break;
    default:
      break;
  }
}

void FormBinding::applyText(ControlView& v) {
  if (v.control->kind() != Kind::TextBox) return;
  const auto& tb = static_cast<const forms::TextBox&>(*v.control);
  if (auto* e = qobject_cast<QLineEdit*>(v.widget)) {
    const QString t = toQString(tb.text());
    if (e->text() != t) e->setText(t);
    const int caret = static_cast<int>(toQString(tb.text().substr(0, tb.selStart())).size());
    if (e->cursorPosition() != caret) e->setCursorPosition(caret);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(v.widget)) {
    const QString t = toEditorText(tb.text());
    if (e->toPlainText() != t) e->setPlainText(t);
  }
}

void FormBinding::applyColors(ControlView& v) {
  const Control& c = *v.control;
  QWidget* w = v.widget;
  const QColor back = toQColor(c.backColor());
  const QColor fore = toQColor(c.foreColor());
  switch (c.kind()) {
    case Kind::Label:
      setColors(w, QPalette::Window, back, QPalette::WindowText, fore);
      w->setAutoFillBackground(fillsBackground(c));
      break;
    case Kind::TextBox:
    case Kind::ListBox:
      setColors(w, QPalette::Base, back, QPalette::Text, fore);
      break;
    case Kind::CommandButton:
      setColors(w, QPalette::Button, back, QPalette::ButtonText, fore);
      break;
    case Kind::OptionButton:
    case Kind::CheckBox:
    case Kind::Frame:
      // Qt's buttons fill with the button face; the back colour is the
      // window colour around the indicator and text.
      w->setBackgroundRole(QPalette::Window);
      setColors(w, QPalette::Window, back, QPalette::WindowText, fore);
      w->setAutoFillBackground(fillsBackground(c));
      break;
    case Kind::Canvas:
      static_cast<CanvasWidget*>(w)->setBackground(back);
      break;
    case Kind::Shape:
      applyStyle(v);
      break;
    default:
      break;
  }
}

bool FormBinding::fillsBackground(const Control& c) const {
  if (c.kind() == Kind::Label && static_cast<const forms::Label&>(c).transparent()) return false;
  // In a laid-out form the default face lets the native frames show through;
  // a colour the program chose is always painted.
  return form_.absolute() || c.backColor() != forms::color::kButtonFace;
}

void FormBinding::applyFont(ControlView& v) {
  const Control& c = *v.control;
  // Set per control, so a bold frame does not make its contents bold.
  QFont f;
  f.setBold(c.fontBold());
  if (c.fontSize() > 0) f.setPointSize(c.fontSize());
  v.widget->setFont(f);
}

void FormBinding::applyStyle(ControlView& v) {
  const Control& c = *v.control;
  switch (c.kind()) {
    case Kind::Label: {
      const auto& l = static_cast<const forms::Label&>(c);
      Qt::Alignment h = Qt::AlignLeft;
      if (l.alignment() == forms::Label::Align::Right) h = Qt::AlignRight;
      if (l.alignment() == forms::Label::Align::Center) h = Qt::AlignHCenter;
      static_cast<QLabel*>(v.widget)->setAlignment(h | (form_.absolute() ? Qt::AlignTop : Qt::AlignVCenter));
      v.widget->setAutoFillBackground(fillsBackground(c));
      break;
    }
    case Kind::TextBox: {
      const bool locked = static_cast<const forms::TextBox&>(c).locked();
      if (auto* e = qobject_cast<QLineEdit*>(v.widget)) e->setReadOnly(locked);
      if (auto* e = qobject_cast<QPlainTextEdit*>(v.widget)) e->setReadOnly(locked);
      break;
    }
    case Kind::Shape: {
      const auto& s = static_cast<const forms::Shape&>(c);
      std::optional<QColor> fill;
      if (s.filled()) fill = toQColor(s.backColor());
      static_cast<ShapeWidget*>(v.widget)->setLook(s.shape(), toQColor(s.borderColor()), fill);
      break;
    }
    case Kind::Line:
      static_cast<LineWidget*>(v.widget)->setColor(toQColor(static_cast<const forms::Line&>(c).borderColor()));
      break;
    default:
      break;
  }
}

void FormBinding::applyGeometry(ControlView& v) {
  const Control& c = *v.control;
  if (c.kind() == Kind::Line) {
    const auto& l = static_cast<const forms::Line&>(c);
    static_cast<LineWidget*>(v.widget)->setEnds(QPoint(qt::toPixels(l.x1()), qt::toPixels(l.y1())),
                                                 QPoint(qt::toPixels(l.x2()), qt::toPixels(l.y2())));
    return;
  }
  if (!c.placed()) return;
  QRect r = toPixels(c.geometry());
  if (v.managed) {
    // In a layout the design size is only a floor for a drawing surface;
    // any other control keeps its design width (a lamp stays a lamp), its
    // height and place left to the layout.
    if (c.kind() == Kind::Canvas) {
      v.widget->setMinimumSize(r.size());
    } else if (r.width() > 0) {
      v.widget->setFixedWidth(r.width());
    }
    return;
  }
  // An option button or check box is never narrower than its caption: a
  // marker of the sky plot shows a three-digit PRN whole.
  if (c.kind() == Kind::OptionButton || c.kind() == Kind::CheckBox) {
    r.setWidth(std::max(r.width(), v.widget->sizeHint().width()));
  }
  v.widget->setGeometry(r);
  if (v.orphan) {
    v.orphan = false;
    v.widget->setVisible(c.visible());
  }
}

void FormBinding::setRadio(ControlView& v, bool on) {
  auto* b = static_cast<QRadioButton*>(v.widget);
  if (b->isChecked() == on) return;
  // An exclusive group refuses to clear its checked button; the model may.
  const bool exclusive = v.group != nullptr && v.group->exclusive();
  if (exclusive && !on) v.group->setExclusive(false);
  b->setChecked(on);
  if (exclusive && !on) v.group->setExclusive(true);
}

void FormBinding::applyValue(ControlView& v) {
  const Control& c = *v.control;
  switch (c.kind()) {
    case Kind::CheckBox: {
      const int value = static_cast<const forms::CheckBox&>(c).value();
      static_cast<QCheckBox*>(v.widget)->setCheckState(value == 1   ? Qt::Checked
                                                        : value == 2 ? Qt::PartiallyChecked
                                                                     : Qt::Unchecked);
      break;
    }
    case Kind::OptionButton:
      setRadio(v, static_cast<const forms::OptionButton&>(c).value());
      break;
    case Kind::ProgressBar: {
      const auto& p = static_cast<const forms::ProgressBar&>(c);
      auto* bar = static_cast<QProgressBar*>(v.widget);
      bar->setRange(p.min(), std::max(p.min(), p.max()));
      bar->setValue(p.value());
      break;
    }
    case Kind::TabStrip: {
      const int selected = static_cast<const forms::TabStrip&>(c).selected();
      if (auto* t = qobject_cast<QTabWidget*>(v.widget)) {
        if (selected < t->count() && t->currentIndex() != selected) t->setCurrentIndex(selected);
      } else if (auto* t = qobject_cast<QTabBar*>(v.widget)) {
        if (selected < t->count() && t->currentIndex() != selected) t->setCurrentIndex(selected);
      }
      break;
    }
    default:
      break;
  }
}

void FormBinding::applyItems(ControlView& v) {
  if (v.control->kind() != Kind::ListBox) return;
  const auto& items = static_cast<const forms::ListBox&>(*v.control).items();
  auto* list = static_cast<QListWidget*>(v.widget);
  const int n = static_cast<int>(items.size());
  // Rewrites only what differs, so a long list that grows at its end costs
  // the new rows and keeps its scroll position.
  const int common = std::min(n, list->count());
  for (int i = 0; i < common; ++i) {
    const QString t = toQString(items[static_cast<std::size_t>(i)]);
    if (list->item(i)->text() != t) list->item(i)->setText(t);
  }
  while (list->count() > n) delete list->takeItem(list->count() - 1);
  for (int i = list->count(); i < n; ++i) list->addItem(toQString(items[static_cast<std::size_t>(i)]));
  applyListIndex(v);
}

void FormBinding::applyListIndex(ControlView& v) {
  if (v.control->kind() != Kind::ListBox) return;
  const int i = static_cast<const forms::ListBox&>(*v.control).listIndex();
  auto* list = static_cast<QListWidget*>(v.widget);
  if (i < 0 || i >= list->count()) {
    if (list->currentRow() != -1 || !list->selectedItems().isEmpty()) {
      list->setCurrentRow(-1);
      list->clearSelection();
    }
  } else if (list->currentRow() != i || !list->item(i)->isSelected()) {
    list->setCurrentRow(i);
  }
}

void FormBinding::applyTabs(ControlView& v) {
  if (v.control->kind() != Kind::TabStrip) return;
  const auto& strip = static_cast<const forms::TabStrip&>(*v.control);
  if (auto* t = qobject_cast<QTabWidget*>(v.widget)) {
    for (int i = 0; i < t->count(); ++i) t->setTabText(i, tabLabel(strip, i));
  } else if (auto* t = qobject_cast<QTabBar*>(v.widget)) {
    const int n = static_cast<int>(strip.tabs().size());
    while (t->count() > n) t->removeTab(t->count() - 1);
    for (int i = 0; i < n; ++i) {
      if (i < t->count()) {
        t->setTabText(i, tabLabel(strip, i));
      } else {
        t->addTab(tabLabel(strip, i));
      }
    }
  }
  applyValue(v);
}

int titleBarWidth(const QWidget* window, const QString& title) {
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const int bar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return QFontMetrics(font).horizontalAdvance(title) + 4 * bar;
}

QPoint insideArea(const QRect& frame, const QRect& area) {
  const auto along = [](int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength || start < areaStart) return areaStart;
    return std::min(start, areaStart + areaLength - length);
  };
  return {along(frame.x(), frame.width(), area.x(), area.width()),
          along(frame.y(), frame.height(), area.y(), area.height())};
}

// --- FormsView ---

FormsView::FormsView(forms::Registry& registry) : registry_(registry) {
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect g = screen->geometry();
    registry_.setScreenSize(g.width() * forms::kTwipsPerPixel, g.height() * forms::kTwipsPerPixel);
  }
  registry_.addObserver(this);
  for (forms::Form* f : registry_.forms()) formCreated(*f);
}

FormsView::~FormsView() {
  registry_.removeObserver(this);
  for (auto& [form, b] : bindings_) {
    b->kill();
    delete b->window();  // and the binding with it
  }
}

FormBinding* FormsView::binding(const forms::Form& form) const {
  auto it = bindings_.find(&form);
  return it == bindings_.end() ? nullptr : it->second;
}

QWidget* FormsView::window(const forms::Form& form) const {
  FormBinding* b = binding(form);
  return b != nullptr ? b->window() : nullptr;
}

QWidget* FormsView::widget(const forms::Control& control) const {
  FormBinding* b = binding(control.form());
  ControlView* v = b != nullptr ? b->view(control) : nullptr;
  return v != nullptr ? v->widget : nullptr;
}

QAction* FormsView::action(const forms::MenuItem& item) const {
  FormBinding* b = binding(item.form());
  ControlView* v = b != nullptr ? b->view(item) : nullptr;
  return v != nullptr ? v->action : nullptr;
}

void FormsView::formCreated(forms::Form& form) {
  if (bindings_.count(&form) != 0) return;
  bindings_[&form] = new FormBinding(registry_, form);
}

void FormsView::formDestroying(forms::Form& form) {
  auto it = bindings_.find(&form);
  if (it == bindings_.end()) return;
  FormBinding* b = it->second;
  bindings_.erase(it);
  b->kill();
  // Later: we may be inside one of the window's own events (its close box,
  // a button that unloads its form).
  b->window()->deleteLater();
}

void FormsView::formChanged(forms::Form& form, Prop p) {
  if (FormBinding* b = binding(form)) b->formChanged(p);
}

void FormsView::controlChanged(Control& control, Prop p) {
  if (FormBinding* b = binding(control.form())) b->controlChanged(control, p);
}

QImage grabForm(const forms::Form& form) {
  QWidget* w = findWindow(form);
  if (w == nullptr) return {};
  const bool hidden = !w->isVisible();
  if (hidden) {
    // Laid out and polished as if shown, but never put on the screen.
    w->setAttribute(Qt::WA_DontShowOnScreen, true);
    w->show();
  }
  // Pending layouts only: other posted events may run model code.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QImage image = w->grab().toImage();
  if (hidden) {
    w->hide();
    w->setAttribute(Qt::WA_DontShowOnScreen, false);
  }
  return image;
}

bool saveFormPng(const forms::Form& form, const std::string& path) {
  const QImage image = grabForm(form);
  return !image.isNull() && image.save(QString::fromStdString(path), "PNG");
}

}  // namespace platform::qt
