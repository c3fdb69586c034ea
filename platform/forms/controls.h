#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/event_loop.h"
#include "platform/forms/control.h"

namespace forms {

class Label : public Control {
 public:
  Label(Form& f, std::string name, int index);
  // Labels draw their background unless transparent (the sky plot's compass).
  bool transparent() const { return transparent_; }
  void setTransparent(bool t);
  enum class Align { Left, Right, Center };
  Align alignment() const { return align_; }
  void setAlignment(Align a);

 private:
  bool transparent_ = false;
  Align align_ = Align::Left;
};

class TextBox : public Control {
 public:
  TextBox(Form& f, std::string name, int index);
  const std::string& text() const { return text_; }
  // Fires onChange when the text changes, whoever changes it. The caret
  // goes to the start, as an edit control puts it when its text is set, so a
  // long text shows from its beginning ("$GPRMC..." of a received sentence).
  void setText(std::string text);
  // The user's edit: the new text, with the caret where the typing left it
  // (bytes before it); then onChange as above.
  void edit(std::string text, std::size_t caret);
  // Bytes of the text before the caret.
  std::size_t selStart() const { return selStart_; }
  void setSelStart(std::size_t caret);
  bool locked() const { return locked_; }
  void setLocked(bool l);
  bool multiLine() const { return multiLine_; }
  void setMultiLine(bool m);
  std::function<void()> onChange;

 private:
  // A new text with its caret, then the change told and onChange.
  void replaceText(std::string text, std::size_t caret);

  std::string text_;
  std::size_t selStart_ = 0;
  bool locked_ = false;
  bool multiLine_ = false;
};

class CommandButton : public Control {
 public:
  CommandButton(Form& f, std::string name, int index);
  // The window's Cancel button: the Escape key clicks it while it is
  // visible and enabled.
  bool cancel() const { return cancel_; }
  void setCancel(bool c) { cancel_ = c; }

 private:
  bool cancel_ = false;
};

class CheckBox : public Control {
 public:
  CheckBox(Form& f, std::string name, int index);
  int value() const { return value_; }  // 0 unchecked, 1 checked, 2 grey
  void setValue(int v);                 // fires onClick when it changes
  void click() override;                // the user toggles it

 private:
  int value_ = 0;
};

class OptionButton;

// Controls that share a name, addressed by index; indexes may be sparse.
// Elements report their events through the array's handlers with their index.
template <class T>
class ControlArray {
 public:
  explicit ControlArray(std::string name) : name_(std::move(name)) {}
  const std::string& name() const { return name_; }
  bool contains(int index) const { return items_.count(index) != 0; }
  // nullptr when there is no element of that index.
  T* at(int index) const {
    auto it = items_.find(index);
    return it == items_.end() ? nullptr : it->second;
  }
  // The element of an index the design has; anything else is a program error.
  T& operator[](int index) const;
  std::vector<int> indexes() const {
    std::vector<int> v;
    for (auto& kv : items_) v.push_back(kv.first);
    return v;
  }
  std::size_t size() const { return items_.size(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

  std::function<void(int)> onClick;
  std::function<void(int)> onMouseMove;

  void add(int index, T& item) { items_[index] = &item; }

 private:
  std::string name_;
  std::map<int, T*> items_;
};

[[noreturn]] void badIndex(const std::string& name, int index);

template <class T>
T& ControlArray<T>::operator[](int index) const {
  T* p = at(index);
  if (p == nullptr) badIndex(name_, index);
  return *p;
}

// One exclusive group per array: selecting one clears the others.
class OptionButton : public Control {
 public:
  OptionButton(Form& f, std::string name, int index);
  bool value() const { return value_; }
  // True from code selects it and fires its click when the selection
  // changes; False clears it without an event.
  void setValue(bool v);
  // A user's click: selects it and fires the click.
  void click() override;
  void setGroup(ControlArray<OptionButton>* group) { group_ = group; }

 private:
  bool value_ = false;
  ControlArray<OptionButton>* group_ = nullptr;
};

class ListBox : public Control {
 public:
  ListBox(Form& f, std::string name, int index);
  int listCount() const { return static_cast<int>(items_.size()); }
  // Empty text for an index outside the list.
  std::string list(int i) const;
  // Replaces item i; false when there is no item i.
  bool setList(int i, std::string text);
  // Appends, or inserts before index i (0..listCount).
  bool addItem(std::string text, int i = -1);
  bool removeItem(int i);
  void clear();
  // All lines at once, as clear() and adding them would leave the list (no
  // selection), with one notification; none when it shows just that. The
  // lines may be views of the list's own lines: they are written into the
  // storage of the lines it showed before, so a list rebuilt again and again
  // takes no new memory.
  void setItems(std::span<const std::string_view> items);
  const std::vector<std::string>& items() const { return items_; }
  // Selected row, -1 for none.
  int listIndex() const { return listIndex_; }
  void setListIndex(int i);

 private:
  std::vector<std::string> items_;
  std::vector<std::string> spare_;  // the lines shown before the last setItems of views
  int listIndex_ = -1;
};

class MenuItem : public Control {
 public:
  MenuItem(Form& f, std::string name, int index);
  bool checked() const { return checked_; }
  void setChecked(bool c);
  // A caption of "-" makes a separator.
  bool separator() const { return caption() == "-"; }
  const std::string& shortcut() const { return shortcut_; }
  void setShortcut(std::string s) { shortcut_ = std::move(s); }
  MenuItem* parent() const { return parent_; }
  const std::vector<MenuItem*>& children() const { return children_; }
  void addChild(MenuItem& child);

 private:
  bool checked_ = false;
  std::string shortcut_;
  MenuItem* parent_ = nullptr;
  std::vector<MenuItem*> children_;
};

// Runs onTimer every interval milliseconds while enabled and interval > 0
// and its form exists. The ticks come from the form's event loop.
class Timer : public Control {
 public:
  Timer(Form& f, std::string name, int index);
  ~Timer() override;
  std::uint32_t interval() const { return interval_; }
  void setInterval(std::uint32_t ms);
  bool timerEnabled() const { return enabled(); }
  void setTimerEnabled(bool e) { setEnabled(e); }
  std::function<void()> onTimer;
  // Starts or stops the loop timer to match the properties.
  void sync();

 protected:
  void propertyChanged(Prop p) override {
    if (p == Prop::Enabled) sync();
  }

 private:
  std::uint32_t interval_ = 0;
  platform::TimerId id_ = 0;
  std::uint32_t runningInterval_ = 0;
};

class UpDown : public Control {
 public:
  UpDown(Form& f, std::string name, int index);
  int value() const { return value_; }
  // Clamped to min..max; fires onChange when it changes.
  void setValue(int v);
  int min() const { return min_; }
  int max() const { return max_; }
  void setRange(int min, int max);
  int increment() const { return increment_; }
  void setIncrement(int inc) { increment_ = inc; }
  // The user's arrow clicks: move by the increment, then the click event.
  void up();
  void down();
  std::function<void()> onChange;
  std::function<void()> onUpClick;
  std::function<void()> onDownClick;

 private:
  int value_ = 0;
  int min_ = 0;
  int max_ = 10;
  int increment_ = 1;
};

class ProgressBar : public Control {
 public:
  ProgressBar(Form& f, std::string name, int index);
  int value() const { return value_; }
  void setValue(int v);
  int min() const { return min_; }
  int max() const { return max_; }
  void setRange(int min, int max);

 private:
  int value_ = 0;
  int min_ = 0;
  int max_ = 100;
};

class Frame : public Control {
 public:
  Frame(Form& f, std::string name, int index);
};

class TabStrip : public Control {
 public:
  TabStrip(Form& f, std::string name, int index);
  void setTabs(std::vector<std::string> captions);
  const std::vector<std::string>& tabs() const { return tabs_; }
  int selected() const { return selected_; }
  // Selecting another tab fires onClick.
  void select(int i);

 private:
  std::vector<std::string> tabs_;
  int selected_ = 0;
};

// The replay button bar: five buttons in the order SlowDown, SpeedUp, Play,
// Pause, Stop.
class ReplayBar : public Control {
 public:
  enum class Button { SlowDown, SpeedUp, Play, Pause, Stop };
  ReplayBar(Form& f, std::string name, int index);
  std::function<void(Button)> onButton;
  void press(Button b);
};

// A surface whose points persist until its form is destroyed.
class Canvas : public Control {
 public:
  struct Point {
    int x;  // twips
    int y;
    Color color;
    bool operator==(const Point&) const = default;
  };
  Canvas(Form& f, std::string name, int index);
  // A point of the colour the spot already shows changes nothing and is not
  // kept, so a surface plotted over and over (a day of sky plots) holds one
  // point per spot, not one per call.
  void pset(int x, int y, Color c);
  void cls();
  // The points in drawing order; a spot drawn again in another colour is
  // listed again.
  const std::vector<Point>& points() const { return points_; }
  // Bumped by cls(), so observers can tell a fresh start from new points.
  std::uint64_t generation() const { return generation_; }

 private:
  std::vector<Point> points_;
  std::unordered_map<std::uint64_t, Color> shown_;  // spot -> colour of its last point
  std::uint64_t generation_ = 0;
};

class Shape : public Control {
 public:
  enum class Style { Rectangle, Square, Oval, Circle, RoundedRectangle, RoundedSquare };
  Shape(Form& f, std::string name, int index);
  Style shape() const { return shape_; }
  void setShape(Style s);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color c);
  bool filled() const { return filled_; }
  void setFilled(bool f);

 private:
  Style shape_ = Style::Rectangle;
  Color borderColor_ = color::kBlack;
  bool filled_ = false;
};

class Line : public Control {
 public:
  Line(Form& f, std::string name, int index);
  int x1() const { return x1_; }
  int y1() const { return y1_; }
  int x2() const { return x2_; }
  int y2() const { return y2_; }
  void setPoints(int x1, int y1, int x2, int y2);
  Color borderColor() const { return borderColor_; }
  void setBorderColor(Color c);

 private:
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  Color borderColor_ = color::kBlack;
};

}  // namespace forms
