#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/event_loop.h"
#include "platform/forms/control.h"
#include "platform/forms/controls.h"
#include "platform/forms/layout.h"

namespace forms {

class Registry;

enum class MousePointer { Default, Hourglass };

// A window in its design state. Design classes derive from it and declare
// their controls as members made with make<T>() / makeArray<T>().
class Form {
 public:
  Form(Registry& registry, std::string name);
  virtual ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& name() const { return name_; }
  Registry& registry() const { return *registry_; }
  platform::EventLoop& loop() const;

  const std::string& caption() const { return caption_; }
  void setCaption(std::string c);
  bool visible() const { return visible_; }
  void show();
  void hide();
  // Size and place in twips (0 width/height: the adapter sizes the window).
  const Rect& geometry() const { return geom_; }
  void setGeometry(Rect r);
  void setLeft(int twips);
  void setTop(int twips);
  Color backColor() const { return backColor_; }
  void setBackColor(Color c);
  MousePointer mousePointer() const { return pointer_; }
  void setMousePointer(MousePointer p);
  // A fixed dialog frame (no resizing, no minimise/maximise).
  bool fixedDialog() const { return fixedDialog_; }
  void setFixedDialog(bool f) { fixedDialog_ = f; }
  // The control positions are twips geometry, not a layout.
  bool absolute() const { return !layout_.has_value(); }

  // Events. onUnload may set cancel to keep the window loaded.
  std::function<void()> onInitialize;
  std::function<void()> onLoad;
  std::function<void(bool& cancel)> onUnload;
  std::function<void()> onActivate;
  std::function<void()> onTerminate;

  // Controls in creation order; menus included.
  const std::vector<std::unique_ptr<Control>>& controls() const { return controls_; }
  Control* find(std::string_view name, int index = -1) const;
  // Top-level menus in order.
  const std::vector<MenuItem*>& menuBar() const { return menuBar_; }
  Control* focused() const { return focused_; }

  const std::optional<LayoutNode>& layout() const { return layout_; }

  // Internal: controls report changes here; observers hear of them only once
  // the registry has announced the form (design-time settings are its state).
  void controlChanged(Control& c, Prop p);
  void markAnnounced() { announced_ = true; }
  bool announced() const { return announced_; }

  // Held while one of this form's handlers runs. A handler may unload its own
  // form and then yield, and the user may close a window whose handler waits;
  // the form is freed only once no handler of it is running.
  class Busy {
   public:
    explicit Busy(Form& f) : form_(f) { ++form_.busy_; }
    ~Busy();
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    Form& form_;
  };
  int busy() const { return busy_; }
  void markBuried() { buried_ = true; }
  // Unloaded, waiting to be freed: its timers no longer tick.
  bool buried() const { return buried_; }
  void setFocused(Control* c);

 protected:
  template <class T>
  T& make(std::string name, int index = -1) {
    auto p = std::make_unique<T>(*this, std::move(name), index);
    T& ref = *p;
    controls_.push_back(std::move(p));
    return ref;
  }
  // An array with elements at the given indexes; each element reports its
  // click and mouse-move through the array's handlers.
  template <class T>
  ControlArray<T>& makeArray(std::string name, std::initializer_list<int> indexes) {
    arrays_.push_back(std::make_unique<ArrayHolder<T>>(name));
    auto& arr = static_cast<ArrayHolder<T>&>(*arrays_.back()).array;
    for (int i : indexes) addToArray(arr, make<T>(name, i));
    return arr;
  }
  template <class T>
  ControlArray<T>& makeArray(std::string name, int first, int last) {
    arrays_.push_back(std::make_unique<ArrayHolder<T>>(name));
    auto& arr = static_cast<ArrayHolder<T>&>(*arrays_.back()).array;
    for (int i = first; i <= last; ++i) addToArray(arr, make<T>(name, i));
    return arr;
  }
  template <class T>
  void addToArray(ControlArray<T>& arr, T& item) {
    arr.add(item.index(), item);
    const int i = item.index();
    item.onClick = [&arr, i] {
      if (arr.onClick) arr.onClick(i);
    };
    item.onMouseMove = [&arr, i] {
      if (arr.onMouseMove) arr.onMouseMove(i);
    };
    if constexpr (std::is_same_v<T, OptionButton>) item.setGroup(&arr);
  }
  // A menu: top level when parent is null.
  MenuItem& menu(MenuItem* parent, std::string name, std::string caption, int index = -1);
  // An item of a menu array; indexes may be sparse; "-" is a separator.
  MenuItem& menuItem(ControlArray<MenuItem>& arr, MenuItem& parent, int index, std::string caption);
  ControlArray<MenuItem>& menuArray(std::string name);
  void setLayout(LayoutNode root) { layout_ = std::move(root); }

 private:
  struct ArrayBase {
    virtual ~ArrayBase() = default;
  };
  template <class T>
  struct ArrayHolder : ArrayBase {
    explicit ArrayHolder(std::string n) : array(std::move(n)) {}
    ControlArray<T> array;
  };

  Registry* registry_;
  std::string name_;
  std::string caption_;
  bool visible_ = false;
  Rect geom_;
  Color backColor_ = color::kButtonFace;
  MousePointer pointer_ = MousePointer::Default;
  bool fixedDialog_ = false;
  std::vector<std::unique_ptr<Control>> controls_;
  std::vector<std::unique_ptr<ArrayBase>> arrays_;
  std::vector<MenuItem*> menuBar_;
  Control* focused_ = nullptr;
  std::optional<LayoutNode> layout_;
  bool announced_ = false;
  int busy_ = 0;
  bool buried_ = false;
};

}  // namespace forms
