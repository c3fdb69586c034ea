/*
 * Asks the user through modal Qt dialogs: message boxes, a text prompt and a file chooser. Model
 * enums and filter strings are first translated to Qt's terms, then the dialog is built on the
 * stack with the active window as parent, run, and its result translated back. Each exec() sits
 * inside a ModalScope, so the event loop holds back posted events and timer ticks while the nested
 * Qt loop runs. Leaving a text or file dialog without accepting gives an empty optional.
 */
#include "platform/qt/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <vector>

#include "platform/qt/convert.h"

namespace platform::qt {

namespace {

// Brackets one exec(). The destructor ends the modal state even when an exception leaves the
// block, so begin and end stay paired; a missing end would keep posted events and ticks waiting
// for good.
class ModalScope {
 public:
  explicit ModalScope(EventLoop& loop) : loop_(loop) { loop_.beginModal(); }
  ~ModalScope() { loop_.endModal(); }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

 private:
  EventLoop& loop_;
};

struct ButtonSet {
  std::vector<QMessageBox::StandardButton> order;  // first one is the default
  // NoButton means none is set explicitly, which leaves the choice to Qt's own rules.
  QMessageBox::StandardButton escape = QMessageBox::NoButton;
};

// The order of each list matters: its first entry becomes the default button and the last-resort
// answer in messageBox().
ButtonSet buttonSet(MsgButtons b) {
  switch (b) {
    case MsgButtons::Ok:
      return {{QMessageBox::Ok}, QMessageBox::Ok};
    case MsgButtons::OkCancel:
      return {{QMessageBox::Ok, QMessageBox::Cancel}, QMessageBox::Cancel};
    case MsgButtons::AbortRetryIgnore:
      return {{QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore}, QMessageBox::NoButton};
    case MsgButtons::YesNoCancel:
      return {{QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel}, QMessageBox::Cancel};
    case MsgButtons::YesNo:
      return {{QMessageBox::Yes, QMessageBox::No}, QMessageBox::NoButton};
    case MsgButtons::RetryCancel:
      return {{QMessageBox::Retry, QMessageBox::Cancel}, QMessageBox::Cancel};
  }
  // Reached only for a value outside the enum; the box still needs a button to close it.
  return {{QMessageBox::Ok}, QMessageBox::Ok};
}

QMessageBox::Icon qtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::None:
      return QMessageBox::NoIcon;
    case MsgIcon::Critical:
      return QMessageBox::Critical;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::Exclamation:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
  }
  return QMessageBox::NoIcon;
}

MsgAnswer answerOf(QMessageBox::StandardButton b) {
  switch (b) {
    case QMessageBox::Ok:
      return MsgAnswer::Ok;
    case QMessageBox::Cancel:
      return MsgAnswer::Cancel;
    case QMessageBox::Abort:
      return MsgAnswer::Abort;
    case QMessageBox::Retry:
      return MsgAnswer::Retry;
    case QMessageBox::Ignore:
      return MsgAnswer::Ignore;
    case QMessageBox::Yes:
      return MsgAnswer::Yes;
    case QMessageBox::No:
      return MsgAnswer::No;
    default:
      return MsgAnswer::Cancel;
  }
}

// What a title bar keeps for the window's icon, its buttons and margins
// beside the caption.
constexpr int kTitleBarPartsPx = 140;

// A box is as wide as its text needs; a short text under a longer title
// ("Msg 1138 Response") would leave the title bar room for a cut caption.
// The box is made wide enough for the whole title in a bold caption.
void roomForTitle(QMessageBox& box) {
  // QMessageBox sizes itself from its layout, so a plain minimum width on the box would not last;
  // the layout itself has to demand the width.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  QFont caption = QApplication::font("QMdiSubWindowTitleBar");
  caption.setBold(true);
  const int width = QFontMetrics(caption).horizontalAdvance(box.windowTitle()) + kTitleBarPartsPx;
  // A spacer of no height in a new row below the others, across all columns, widens the grid
  // without moving its contents. The grid takes ownership of it.
  grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                grid->columnCount());
}

// Strips spaces only, not tabs or line ends. The result points into the caller's text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// Keeps empty parts, so positions stay meaningful: "a||b" gives "a", "" and "b", and an empty text
// gives one empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = s.find(sep);
    parts.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return parts;
    s.remove_prefix(at + 1);
  }
}

}  // namespace

// Turns name|patterns pairs into Qt's filter list: "Text (*.txt)|*.txt;*.log|All|*.*" becomes
// "Text (*.txt *.log);;All (*)". A blank filter gives an empty string.
std::string qtFileFilter(std::string_view filter) {
  if (trim(filter).empty()) return {};
  const auto parts = split(filter, '|');
  std::string out;
  for (std::size_t i = 0; i < parts.size(); i += 2) {
    std::string_view name = trim(parts[i]);
    std::string_view patternText = i + 1 < parts.size() ? parts[i + 1] : std::string_view();
    // Qt reads the patterns from the parentheses of the name, so the name's
    // own "(...)" gives way to the real patterns (and stands in for a
    // missing pattern).
    if (!name.empty() && name.back() == ')') {
      const auto open = name.rfind('(');
      if (open != std::string_view::npos) {
        // Leaves out both parentheses: "Text (*.txt)" has 12 characters with the opening one at 5,
        // so 12 - 5 - 2 = 5 characters remain, "*.txt".
        if (i + 1 >= parts.size()) patternText = name.substr(open + 1, name.size() - open - 2);
        name = trim(name.substr(0, open));
      }
    }
    std::string patterns;
    for (std::string_view p : split(patternText, ';')) {
      p = trim(p);
      if (p.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      // Qt would take "*.*" literally and hide names without a dot.
      patterns += p == "*.*" ? std::string_view("*") : p;
    }
    if (patterns.empty()) patterns = "*";
    if (!out.empty()) out += ";;";
    out += std::string(name.empty() ? std::string_view("Files") : name) + " (" + patterns + ")";
  }
  return out;
}

MsgAnswer QtPrompts::messageBox(std::string_view text, MsgButtons buttons, MsgIcon icon, std::string_view title) {
  const ButtonSet set = buttonSet(buttons);
  QMessageBox box(qtIcon(icon), toQString(title), toQString(text), QMessageBox::NoButton, QApplication::activeWindow());
  for (auto b : set.order) box.addButton(b);
  box.setDefaultButton(set.order.front());
  if (set.escape != QMessageBox::NoButton) box.setEscapeButton(set.escape);
  roomForTitle(box);
  {
    // The scope closes as soon as exec() returns, before the answer is worked out.
    ModalScope modal(*loop_);
    box.exec();
  }
  QAbstractButton* clicked = box.clickedButton();
  // No button was clicked, so the escape button answers, or the first one where the set names
  // none.
  if (clicked == nullptr) return answerOf(set.escape != QMessageBox::NoButton ? set.escape : set.order.front());
  return answerOf(box.standardButton(clicked));
}

// An accepted empty text comes back as an empty string, distinct from the nullopt of a cancelled
// dialog.
std::optional<std::string> QtPrompts::inputBox(std::string_view prompt, std::string_view title,
                                               std::string_view defaultText) {
  QInputDialog dialog(QApplication::activeWindow());
  dialog.setWindowTitle(toQString(title));
  dialog.setLabelText(toQString(prompt));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(toQString(defaultText));
  int result = 0;
  {
    ModalScope modal(*loop_);
    result = dialog.exec();
  }
  if (result != QDialog::Accepted) return std::nullopt;
  return toStdString(dialog.textValue());
}

std::optional<std::string> QtPrompts::fileDialog(const FileDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), toQString(request.title), toQString(request.initialName),
                     QString::fromStdString(qtFileFilter(request.filter)));
  // Without a folder the dialog keeps Qt's own starting directory.
  if (!request.initialFolder.empty()) dialog.setDirectory(toQString(request.initialFolder));
  if (request.mode == FileDialogRequest::Mode::Save) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The option is a negative one, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmReplace);
    // Its replace question then names the file that will be written.
    if (!request.defaultSuffix.empty()) dialog.setDefaultSuffix(toQString(request.defaultSuffix));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  int result = 0;
  {
    ModalScope modal(*loop_);
    result = dialog.exec();
  }
  if (result != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // Applied in both modes, although only a save dialog was given the suffix itself.
  return withDefaultSuffix(request, toStdString(dialog.selectedFiles().front()));
}

void QtPrompts::beep() { QApplication::beep(); }

}  // namespace platform::qt
