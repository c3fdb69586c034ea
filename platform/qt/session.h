#pragma once
// What the front end settles before Qt starts and while it runs, so that a
// bench user's terminal shows only what matters: a private runtime folder
// where the session gives none (a server, xvfb-run, su), and no Qt noise when
// the display itself goes away under the program (xvfb-run ended, Ctrl-C).
namespace platform::qt {

// Before the QApplication: gives Qt a runtime folder of this user's
// (XDG_RUNTIME_DIR, owner-only) when the environment names none.
void prepareSession();

// After the QApplication: Qt's own warning about a display that went away is
// dropped (the program ends right after it either way); everything else is
// passed to the handler that was installed before.
void quietDisplayLoss();

}  // namespace platform::qt
