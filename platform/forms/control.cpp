/*
 * Shared behaviour of controls: changing a property and raising a user's event. A setter returns
 * early when the value is unchanged; otherwise it stores it and calls notify(), which lets the
 * control react first and then tells its form. Clicks and double clicks may be held back by the
 * registry and run later. Handlers run inside a Form::Busy, which keeps the form's busy count up
 * until they return.
 */
#include "platform/forms/control.h"

#include "platform/forms/form.h"
#include "platform/forms/registry.h"

namespace forms {

Control::Control(Form& form, Kind kind, std::string name, int index)
    : form_(&form), kind_(kind), name_(std::move(name)), index_(index) {}

// Call this after the field is stored, because the hook and the observers read the new value from
// the control.
void Control::notify(Prop p) {
  propertyChanged(p);
  form_->controlChanged(*this, p);
}

void Control::setCaption(std::string caption) {
  if (caption == caption_) return;
  caption_ = std::move(caption);
  notify(Prop::Caption);
}

void Control::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  notify(Prop::Visible);
}

void Control::setEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  notify(Prop::Enabled);
}

void Control::setBackColor(Color c) {
  if (c == backColor_) return;
  backColor_ = c;
  notify(Prop::BackColor);
}

void Control::setForeColor(Color c) {
  if (c == foreColor_) return;
  foreColor_ = c;
  notify(Prop::ForeColor);
}

void Control::setToolTip(std::string tip) {
  if (tip == toolTip_) return;
  toolTip_ = std::move(tip);
  notify(Prop::ToolTip);
}

void Control::setFontBold(bool b) {
  if (b == fontBold_) return;
  fontBold_ = b;
  notify(Prop::Font);
}

void Control::setFontSize(int points) {
  if (points == fontSize_) return;
  fontSize_ = points;
  notify(Prop::Font);
}

// The first call counts even for an all-zero rectangle, which equals the default geom_ and would
// otherwise pass unnoticed.
void Control::setGeometry(Rect r) {
  if (placed_ && r == geom_) return;
  placed_ = true;
  geom_ = r;
  notify(Prop::Geometry);
}

void Control::setLeft(int twips) {
  Rect r = geom_;
  r.left = twips;
  setGeometry(r);
}

void Control::setTop(int twips) {
  Rect r = geom_;
  r.top = twips;
  setGeometry(r);
}

void Control::move(int left, int top) {
  Rect r = geom_;
  r.left = left;
  r.top = top;
  setGeometry(r);
}

bool Control::heldForLater(std::function<void()> again) {
  return form_->registry().holdsUserEvent(*form_, std::move(again));
}

// Without a handler nothing is queued. A held click comes back through click(), so it asks the
// registry again before it fires.
void Control::click() {
  if (!onClick) return;
  if (heldForLater([this] { click(); })) return;
  fireClick();
}

// Setters reach this directly, so it tests onClick itself.
void Control::fireClick() {
  if (!onClick) return;
  Form::Busy busy(*form_);
  onClick();
}

void Control::dblClick() {
  if (!onDblClick) return;
  if (heldForLater([this] { dblClick(); })) return;
  Form::Busy busy(*form_);
  onDblClick();
}

// Mouse moves don't ask the registry, so they run at once even while it holds input.
void Control::mouseMove() {
  if (!onMouseMove) return;
  Form::Busy busy(*form_);
  onMouseMove();
}

void Control::setFocus() { form_->setFocused(this); }

}  // namespace forms
