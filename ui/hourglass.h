#pragma once
// The main window's hourglass while a handler reconfigures the receiver or
// sends an entry; the normal pointer comes back at every exit.
#include "state/program.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

class Hourglass {
 public:
  explicit Hourglass(Program& p) : p_(p) { p_.nav().setMousePointer(forms::MousePointer::Hourglass); }
  ~Hourglass() { release(); }
  Hourglass(const Hourglass&) = delete;
  Hourglass& operator=(const Hourglass&) = delete;

  // The normal pointer now (before a step that may wait for long).
  void release() {
    if (!held_) return;
    held_ = false;
    // Looked up afresh: the window may have been made again meanwhile.
    p_.nav().setMousePointer(forms::MousePointer::Default);
  }

 private:
  Program& p_;
  bool held_ = true;
};

}  // namespace skytally::ui
