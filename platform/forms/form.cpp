/*
 * A window's own properties, its focus and its menus, with changes passed on to the registry. Each
 * setter stores the value at once but notifies only when announced_ is set, so a form can be
 * filled in quietly beforehand. Control changes come through controlChanged() under the same
 * condition. Busy counts the handlers in progress, and a buried form is handed over for sweeping
 * when that count falls to zero.
 */
#include "platform/forms/form.h"

#include "platform/forms/registry.h"

namespace forms {

Form::Form(Registry& registry, std::string name) : registry_(&registry), name_(std::move(name)) {}

Form::~Form() = default;

// With nested handlers the count goes 2, 1, 0 and only the outermost asks for the sweep. It is
// scheduled, not done here, since callers up the stack may still be using the form.
Form::Busy::~Busy() {
  if (--form_.busy_ == 0 && form_.buried_) form_.registry().scheduleSweep();
}

platform::EventLoop& Form::loop() const { return registry_->loop(); }

void Form::setCaption(std::string c) {
  if (c == caption_) return;
  caption_ = std::move(c);
  if (announced_) registry_->notifyForm(*this, Prop::Caption);
}

void Form::show() {
  if (visible_) return;
  visible_ = true;
  if (announced_) registry_->notifyForm(*this, Prop::Visible);
}

void Form::hide() {
  if (!visible_) return;
  visible_ = false;
  if (announced_) registry_->notifyForm(*this, Prop::Visible);
}

void Form::setGeometry(Rect r) {
  if (r == geom_) return;
  geom_ = r;
  if (announced_) registry_->notifyForm(*this, Prop::Geometry);
}

void Form::setLeft(int twips) {
  Rect r = geom_;
  r.left = twips;
  setGeometry(r);
}

void Form::setTop(int twips) {
  Rect r = geom_;
  r.top = twips;
  setGeometry(r);
}

void Form::setBackColor(Color c) {
  if (c == backColor_) return;
  backColor_ = c;
  if (announced_) registry_->notifyForm(*this, Prop::BackColor);
}

void Form::setMousePointer(MousePointer p) {
  if (p == pointer_) return;
  pointer_ = p;
  if (announced_) registry_->notifyForm(*this, Prop::MousePointer);
}

// Both name and index must match; a control outside an array is found with index -1.
Control* Form::find(std::string_view name, int index) const {
  for (const auto& c : controls_) {
    if (c->name() == name && c->index() == index) return c.get();
  }
  return nullptr;
}

void Form::controlChanged(Control& c, Prop p) {
  if (announced_) registry_->notifyControl(c, p);
}

// Focus is told even when the control already has it. Passing nullptr clears it without a
// notification.
void Form::setFocused(Control* c) {
  focused_ = c;
  if (c != nullptr && announced_) registry_->notifyControl(*c, Prop::Focus);
}

MenuItem& Form::menu(MenuItem* parent, std::string name, std::string caption, int index) {
  MenuItem& m = make<MenuItem>(std::move(name), index);
  m.setCaption(std::move(caption));
  if (parent == nullptr) {
    menuBar_.push_back(&m);
  } else {
    parent->addChild(m);
  }
  return m;
}

// The array lives in its own heap holder, so the returned reference stays valid as arrays_ grows.
ControlArray<MenuItem>& Form::menuArray(std::string name) {
  arrays_.push_back(std::make_unique<ArrayHolder<MenuItem>>(name));
  return static_cast<ArrayHolder<MenuItem>&>(*arrays_.back()).array;
}

// The item takes the array's name, and is entered both under its parent and in the array.
MenuItem& Form::menuItem(ControlArray<MenuItem>& arr, MenuItem& parent, int index, std::string caption) {
  MenuItem& m = make<MenuItem>(arr.name(), index);
  m.setCaption(std::move(caption));
  parent.addChild(m);
  addToArray(arr, m);
  return m;
}

}  // namespace forms
