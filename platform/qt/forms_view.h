#pragma once
// Draws every form of a registry as a Qt window and keeps the widgets in step
// with the model; user actions go back into the model as the model's own
// events. Forms with a layout description get Qt layouts from it; the others
// are absolute: controls at their twips geometry in a fixed-size window whose
// client area is the form's geometry.
//
// Destroy the view before its registry.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <map>
#include <string>

#include "platform/forms/registry.h"

class QAction;
class QWidget;

namespace platform::qt {

class FormBinding;

class FormsView final : public forms::Observer {
 public:
  // Also draws the forms already loaded, and tells the registry the screen size.
  explicit FormsView(forms::Registry& registry);
  ~FormsView() override;
  FormsView(const FormsView&) = delete;
  FormsView& operator=(const FormsView&) = delete;

  // The window of a loaded form; nullptr when there is none.
  QWidget* window(const forms::Form& form) const;
  // The widget of a control: for a tab strip laid out as pages, its
  // QTabWidget. nullptr for menu items, timers and unknown controls.
  QWidget* widget(const forms::Control& control) const;
  // The action of a menu item (for a menu with items: its menu's action).
  QAction* action(const forms::MenuItem& item) const;

  void formCreated(forms::Form& form) override;
  void formDestroying(forms::Form& form) override;
  void formChanged(forms::Form& form, forms::Prop p) override;
  void controlChanged(forms::Control& control, forms::Prop p) override;

 private:
  FormBinding* binding(const forms::Form& form) const;

  forms::Registry& registry_;
  // Each binding belongs to its window.
  std::map<const forms::Form*, FormBinding*> bindings_;
};

// Where a window whose frame would cover `frame` goes so that it lies inside
// `area` (a screen's available area), its size kept: where it is when it
// fits, else moved in just far enough; along an axis on which it is larger
// than the area, at the area's start.
QPoint insideArea(const QRect& frame, const QRect& area);

// The width a window needs for its title bar to show `title` whole: the
// text in the title-bar font, taken bold as window managers mostly draw it,
// and room for the window's icon and its three buttons, each about as wide
// as the bar is high.
int titleBarWidth(const QWidget* window, const QString& title);

// The form's window rendered offscreen, menu bar included (a hidden window is
// rendered without being put on the screen). Null image when the form has no
// window.
QImage grabForm(const forms::Form& form);
bool saveFormPng(const forms::Form& form, const std::string& path);

}  // namespace platform::qt
