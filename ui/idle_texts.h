#pragma once
// Idle texts that a window shows both in its design and after a display reset.
namespace skytally::ui {

class NavigationFm;
class ErrorFm;

// The fifteen navigation labels of the main window.
void ShowNavIdle(NavigationFm& nav);
// The six display labels of the error window.
void ShowErrorIdle(ErrorFm& err);

}  // namespace skytally::ui
