/*
 * The concrete controls: each keeps its own state, tells observers through notify() and then,
 * where it has one, runs its handler. State is stored before either step, so a handler reads the
 * new value and may call setters again. Changes from code fire handlers directly, while user
 * actions such as click(), up() and press() first ask heldForLater() and return if it queued them.
 * Timer differs in being driven by the form's event loop, which it must keep in step with its
 * properties.
 */
#include "platform/forms/controls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace forms {

// operator[] returns a reference and has nothing to return for a missing element, so the program
// ends here after naming the array and index.
void badIndex(const std::string& name, int index) {
  std::fprintf(stderr, "control array %s has no element %d\n", name.c_str(), index);
  std::abort();
}

Label::Label(Form& f, std::string name, int index) : Control(f, Kind::Label, std::move(name), index) {}

void Label::setTransparent(bool t) {
  if (t == transparent_) return;
  transparent_ = t;
  notify(Prop::Style);
}

void Label::setAlignment(Align a) {
  if (a == align_) return;
  align_ = a;
  notify(Prop::Style);
}

// The defaults are written straight to the fields, so no change is announced during construction.
TextBox::TextBox(Form& f, std::string name, int index) : Control(f, Kind::TextBox, std::move(name), index) {
  setDefaultColors(color::kWindowBackground, color::kWindowText);
}

// Setting the same text leaves the caret where it is; only a new text sends it to the start.
void TextBox::setText(std::string text) {
  if (text == text_) return;
  replaceText(std::move(text), 0);
}

// An edit that only moves the caret is told to observers but does not run onChange.
void TextBox::edit(std::string text, std::size_t caret) {
  if (text == text_) {
    setSelStart(caret);
    return;
  }
  replaceText(std::move(text), caret);
}

// The text is stored before the caret is limited to its length: caret 9 in "abc" becomes 3.
void TextBox::replaceText(std::string text, std::size_t caret) {
  text_ = std::move(text);
  selStart_ = std::min(caret, text_.size());
  notify(Prop::Text);
  if (!onChange) return;
  Form::Busy busy(form());
  onChange();
}

void TextBox::setSelStart(std::size_t caret) {
  caret = std::min(caret, text_.size());
  if (caret == selStart_) return;
  selStart_ = caret;
  notify(Prop::Text);
}

void TextBox::setLocked(bool l) {
  if (l == locked_) return;
  locked_ = l;
  notify(Prop::Style);
}

void TextBox::setMultiLine(bool m) {
  if (m == multiLine_) return;
  multiLine_ = m;
  notify(Prop::Style);
}

CommandButton::CommandButton(Form& f, std::string name, int index)
    : Control(f, Kind::CommandButton, std::move(name), index) {}

CheckBox::CheckBox(Form& f, std::string name, int index) : Control(f, Kind::CheckBox, std::move(name), index) {}

// A click fires for a change from code as well as from the user, after observers have been told.
void CheckBox::setValue(int v) {
  if (v == value_) return;
  value_ = v;
  notify(Prop::Value);
  fireClick();
}

// Unlike Control::click() this does not stop when onClick is empty, as the box must still toggle.
// Grey (2) goes to checked (1), and 1 goes to 0.
void CheckBox::click() {
  if (heldForLater([this] { click(); })) return;
  setValue(value_ == 1 ? 0 : 1);
}

OptionButton::OptionButton(Form& f, std::string name, int index)
    : Control(f, Kind::OptionButton, std::move(name), index) {}

// The others are cleared before this one is set, so observers never see two selected in the group.
// Those cleared get a notification but no click.
void OptionButton::setValue(bool v) {
  if (v == value_) return;
  if (v && group_ != nullptr) {
    for (auto& [i, other] : *group_) {
      if (other != this && other->value_) {
        other->value_ = false;
        other->notify(Prop::Value);
      }
    }
  }
  value_ = v;
  notify(Prop::Value);
  if (v) fireClick();
}

// setValue(true) would return early on a selected button, so its click is fired here instead.
void OptionButton::click() {
  if (heldForLater([this] { click(); })) return;
  if (!value_) {
    setValue(true);
  } else {
    fireClick();
  }
}

ListBox::ListBox(Form& f, std::string name, int index) : Control(f, Kind::ListBox, std::move(name), index) {
  setDefaultColors(color::kWindowBackground, color::kWindowText);
}

std::string ListBox::list(int i) const {
  if (i < 0 || i >= listCount()) return {};
  return items_[static_cast<std::size_t>(i)];
}

bool ListBox::setList(int i, std::string text) {
  if (i < 0 || i >= listCount()) return false;
  items_[static_cast<std::size_t>(i)] = std::move(text);
  notify(Prop::Items);
  return true;
}

// With three items, index 3 still appends and index 4 is refused; a negative index appends.
bool ListBox::addItem(std::string text, int i) {
  if (i < 0) {
    items_.push_back(std::move(text));
  } else if (i <= listCount()) {
    items_.insert(items_.begin() + i, std::move(text));
  } else {
    return false;
  }
  notify(Prop::Items);
  return true;
}

// Removing the last of three rows while it is selected leaves listIndex_ 2 with a count of 2, so
// the selection is cleared, which also fires a click.
bool ListBox::removeItem(int i) {
  if (i < 0 || i >= listCount()) return false;
  items_.erase(items_.begin() + i);
  if (listIndex_ >= listCount()) setListIndex(-1);
  notify(Prop::Items);
  return true;
}

// The selection is dropped without a click, unlike setListIndex(-1).
void ListBox::clear() {
  if (items_.empty() && listIndex_ == -1) return;
  items_.clear();
  listIndex_ = -1;
  notify(Prop::Items);
}

// The new lines are built in spare_ and then swapped in, because writing into items_ directly
// could overwrite a line that a later view still reads.
void ListBox::setItems(std::span<const std::string_view> items) {
  if (listIndex_ == -1 && std::equal(items_.begin(), items_.end(), items.begin(), items.end())) return;
  spare_.resize(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) spare_[i].assign(items[i]);
  items_.swap(spare_);
  listIndex_ = -1;
  notify(Prop::Items);
}

// An index outside the list means no selection, and losing the selection fires a click too.
void ListBox::setListIndex(int i) {
  if (i < -1 || i >= listCount()) i = -1;
  if (i == listIndex_) return;
  listIndex_ = i;
  notify(Prop::ListIndex);
  fireClick();
}

MenuItem::MenuItem(Form& f, std::string name, int index) : Control(f, Kind::Menu, std::move(name), index) {}

void MenuItem::setChecked(bool c) {
  if (c == checked_) return;
  checked_ = c;
  notify(Prop::Checked);
}

// The link is set both ways with plain pointers; the parent does not own the child.
void MenuItem::addChild(MenuItem& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

Timer::Timer(Form& f, std::string name, int index) : Control(f, Kind::Timer, std::move(name), index) {
  setVisible(false);
}

// The loop's callback holds this pointer, so it must be stopped before the timer goes. The form
// and its loop must still be usable here.
Timer::~Timer() {
  if (id_ != 0) form().loop().stopTimer(id_);
}

// sync() is called here because propertyChanged() restarts the timer only for Prop::Enabled.
void Timer::setInterval(std::uint32_t ms) {
  if (ms == interval_) return;
  interval_ = ms;
  notify(Prop::Timer);
  sync();
}

// An id_ of 0 means no loop timer is running. Going from 100 to 250 ms stops the old one, since
// runningInterval_ is still 100, and then starts another; when nothing differs the call does
// nothing.
void Timer::sync() {
  const bool want = enabled() && interval_ > 0;
  if (id_ != 0 && (!want || runningInterval_ != interval_)) {
    form().loop().stopTimer(id_);
    id_ = 0;
  }
  if (want && id_ == 0) {
    runningInterval_ = interval_;
    id_ = form().loop().startTimer(interval_, [this] {
      // onTimer is looked up at each tick, so it may be set after the start. A buried form gets no
      // more ticks, though it may still exist.
      if (!onTimer || form().buried()) return;
      Form::Busy busy(form());
      onTimer();
    });
  }
}

UpDown::UpDown(Form& f, std::string name, int index) : Control(f, Kind::UpDown, std::move(name), index) {}

// std::clamp needs its limits in order, so a range given as 10 to 0 is turned round here.
void UpDown::setValue(int v) {
  v = std::clamp(v, std::min(min_, max_), std::max(min_, max_));
  if (v == value_) return;
  value_ = v;
  notify(Prop::Value);
  if (!onChange) return;
  Form::Busy busy(form());
  onChange();
}

// Setting the value again brings it inside the new range: 8 under a range of 0 to 5 becomes 5 and
// fires onChange.
void UpDown::setRange(int min, int max) {
  min_ = min;
  max_ = max;
  notify(Prop::Range);
  setValue(value_);
}

// This Busy spans both handlers, so the form's count cannot reach zero between onChange and
// onUpClick. The click event comes even when the value is already at its limit.
void UpDown::up() {
  if (heldForLater([this] { up(); })) return;
  Form::Busy busy(form());
  setValue(value_ + increment_);
  if (onUpClick) onUpClick();
}

void UpDown::down() {
  if (heldForLater([this] { down(); })) return;
  Form::Busy busy(form());
  setValue(value_ - increment_);
  if (onDownClick) onDownClick();
}

ProgressBar::ProgressBar(Form& f, std::string name, int index)
    : Control(f, Kind::ProgressBar, std::move(name), index) {}

// A maximum below the minimum is raised to it, so a range of 10 to 5 always gives 10.
void ProgressBar::setValue(int v) {
  v = std::clamp(v, min_, std::max(min_, max_));
  if (v == value_) return;
  value_ = v;
  notify(Prop::Value);
}

void ProgressBar::setRange(int min, int max) {
  min_ = min;
  max_ = max;
  notify(Prop::Range);
  setValue(value_);
}

Frame::Frame(Form& f, std::string name, int index) : Control(f, Kind::Frame, std::move(name), index) {}

TabStrip::TabStrip(Form& f, std::string name, int index) : Control(f, Kind::TabStrip, std::move(name), index) {}

// When the selected tab no longer exists the first is taken, without a click.
void TabStrip::setTabs(std::vector<std::string> captions) {
  tabs_ = std::move(captions);
  if (selected_ >= static_cast<int>(tabs_.size())) selected_ = 0;
  notify(Prop::Tabs);
}

void TabStrip::select(int i) {
  if (i < 0 || i >= static_cast<int>(tabs_.size()) || i == selected_) return;
  selected_ = i;
  notify(Prop::Value);
  fireClick();
}

ReplayBar::ReplayBar(Form& f, std::string name, int index) : Control(f, Kind::ReplayBar, std::move(name), index) {
  setCaption("SlowDown || SpeedUp || Play || Pause || Stop");
}

// A held press runs these tests again, so it is dropped if the bar was disabled or hidden
// meanwhile.
void ReplayBar::press(Button b) {
  if (!enabled() || !visible()) return;
  if (!onButton) return;
  if (heldForLater([this, b] { press(b); })) return;
  Form::Busy busy(form());
  onButton(b);
}

Canvas::Canvas(Form& f, std::string name, int index) : Control(f, Kind::Canvas, std::move(name), index) {}

void Canvas::pset(int x, int y, Color c) {
  // x fills the upper 32 bits and y the lower. The casts to 32 bits stop a negative y from
  // spreading its sign into x: (1, -1) gives 0x00000001FFFFFFFF.
  const std::uint64_t spot = (std::uint64_t{static_cast<std::uint32_t>(x)} << 32) | static_cast<std::uint32_t>(y);
  const auto [it, fresh] = shown_.try_emplace(spot, c);
  if (!fresh) {
    if (it->second == c) return;
    it->second = c;
  }
  points_.push_back(Point{x, y, c});
  notify(Prop::Points);
}

// Both stores must be emptied together; a colour left in shown_ would make pset() skip that spot
// on the blank surface.
void Canvas::cls() {
  points_.clear();
  shown_.clear();
  ++generation_;
  notify(Prop::Points);
}

Shape::Shape(Form& f, std::string name, int index) : Control(f, Kind::Shape, std::move(name), index) {}

void Shape::setShape(Style s) {
  if (s == shape_) return;
  shape_ = s;
  notify(Prop::Style);
}

void Shape::setBorderColor(Color c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  notify(Prop::Style);
}

void Shape::setFilled(bool f) {
  if (f == filled_) return;
  filled_ = f;
  notify(Prop::Style);
}

Line::Line(Form& f, std::string name, int index) : Control(f, Kind::Line, std::move(name), index) {}

// There is no test for equal values, so each call notifies.
void Line::setPoints(int x1, int y1, int x2, int y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  notify(Prop::Geometry);
}

void Line::setBorderColor(Color c) {
  if (c == borderColor_) return;
  borderColor_ = c;
  notify(Prop::Style);
}

}  // namespace forms
