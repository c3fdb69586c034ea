/*
 * Checks what the user sees in the Qt message, input and file dialogs, and what each call hands
 * back, plus the rewriting of file filter strings. A prompt call blocks until its dialog closes,
 * so every test first sets a whenModal watch, whose callback reads the open dialog into locals and
 * then clicks, accepts or closes it. The expectations on those locals come after the call has
 * returned. QtPrompts works through the QtEventLoop it is given, whose modal depth must be back at
 * 0 afterwards.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFont>
#include <QFontMetrics>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <ostream>
#include <string>

#include "platform/qt/qt_event_loop.h"
#include "platform/qt/qt_prompts.h"
#include "qt_test_util.h"

namespace {

using platform::FileDialogRequest;
using platform::MsgAnswer;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::qt::QtEventLoop;
using platform::qt::QtPrompts;

struct FilterCase {
  const char* name;
  const char* program;
  const char* qt;
};

class FileFilter : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FileFilter, BecomesQtsForm) { EXPECT_EQ(platform::qt::qtFileFilter(GetParam().program), GetParam().qt); }

// The program's string alternates names and patterns, split by "|"; Qt's form puts ";;" between
// entries. A name that already ends in its patterns does not get them twice, "*.*" turns into "*",
// and "Data|*.gps;*.log" gains a bracketed list with a space for the semicolon. A name with no
// pattern after it passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileFilter,
    ::testing::Values(FilterCase{"One", "GPS Files (*.gps)|*.gps", "GPS Files (*.gps)"},
                      FilterCase{"AllFiles", "Log Files (*.log)|*.log|All Files (*.*)|*.*",
                                 "Log Files (*.log);;All Files (*)"},
                      FilterCase{"SeveralPatterns", "Data|*.gps;*.log", "Data (*.gps *.log)"},
                      FilterCase{"NameWithoutPattern", "1PPS Log (*.pps)", "1PPS Log (*.pps)"},
                      FilterCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The button in click must be one of those in shown: QMessageBox::button() gives null for a button
// the box lacks, and the test clicks the result unchecked.
struct BoxCase {
  const char* name;
  MsgButtons buttons;
  QMessageBox::StandardButtons shown;
  QMessageBox::StandardButton click;
  MsgAnswer answer;
};

class MessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBox, ShowsTextTitleIconAndButtonsAndAnswersTheClickedButton) {
  QtEventLoop loop;
  QtPrompts prompts(loop);
  const BoxCase& c = GetParam();
  QString text, title;
  QMessageBox::StandardButtons shown;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  // Starts at a value no open box can give, so a callback that never ran cannot pass for a depth.
  int depth = -1;
  // Set before the blocking call and held in a named variable, since dropping the watch stops its
  // polling.
  const auto watch = qttest::whenModal<QMessageBox>([&](QMessageBox* box) {
    text = box->text();
    title = box->windowTitle();
    shown = box->standardButtons();
    icon = box->icon();
    depth = loop.modalDepth();
    // Comes last, as the click ends the box whose properties are read above.
    box->button(c.click)->click();
  });
  EXPECT_EQ(prompts.messageBox("Latitude must be between +/- 90 Degrees!", c.buttons, MsgIcon::Exclamation,
                               "Data Entry Error"),
            c.answer);
  EXPECT_EQ(text, "Latitude must be between +/- 90 Degrees!");
  EXPECT_EQ(title, "Data Entry Error");
  EXPECT_EQ(shown, c.shown);
  EXPECT_EQ(icon, QMessageBox::Warning);
  EXPECT_EQ(depth, 1);
  EXPECT_EQ(loop.modalDepth(), 0);
}

// Where there are several buttons, most rows click one other than the first, so an answer fixed to
// the first button would fail.
INSTANTIATE_TEST_SUITE_P(
    Buttons, MessageBox,
    ::testing::Values(
        BoxCase{"Ok", MsgButtons::Ok, QMessageBox::Ok, QMessageBox::Ok, MsgAnswer::Ok},
        BoxCase{"OkCancel", MsgButtons::OkCancel, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
                MsgAnswer::Cancel},
        BoxCase{"AbortRetryIgnore", MsgButtons::AbortRetryIgnore,
                QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Retry, MsgAnswer::Retry},
        BoxCase{"YesNoCancel", MsgButtons::YesNoCancel, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                QMessageBox::No, MsgAnswer::No},
        BoxCase{"YesNo", MsgButtons::YesNo, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, MsgAnswer::Yes},
        BoxCase{"RetryCancel", MsgButtons::RetryCancel, QMessageBox::Retry | QMessageBox::Cancel,
                QMessageBox::Cancel, MsgAnswer::Cancel}),
    [](const auto& info) { return std::string(info.param.name); });

// A box of a few short lines under a longer title: a title bar gives its
// caption what its icon and three buttons leave of the box's width (about
// 120 px on common desktops), and the whole title must show there in a bold
// caption.
struct TitleCase {
  const char* name;
  const char* text;
  const char* title;
};
// googletest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const TitleCase& c, std::ostream* os) { *os << c.name; }

class BoxTitle : public ::testing::TestWithParam<TitleCase> {};

TEST_P(BoxTitle, ShowsWholeBesideTheTitleBarsIconAndButtons) {
  QtEventLoop loop;
  QtPrompts prompts(loop);
  const TitleCase& c = GetParam();
  int width = 0;
  const auto watch = qttest::whenModal<QMessageBox>([&](QMessageBox* box) {
    // Read while the box is open, when its layout has settled the width.
    width = box->width();
    box->button(QMessageBox::Ok)->click();
  });
  prompts.messageBox(c.text, MsgButtons::Ok, MsgIcon::None, c.title);
  QFont caption = QApplication::font();
  caption.setBold(true);
  // A title 130 px wide in bold, for example, needs a box of at least 250 px.
  EXPECT_GE(width - 120, QFontMetrics(caption).horizontalAdvance(QString::fromUtf8(c.title))) << "box " << width;
}

INSTANTIATE_TEST_SUITE_P(
    Replies, BoxTitle,
    ::testing::Values(TitleCase{"Msg1138", "DATA IS: VALID\r\n\r\nSN:  305419896\r\n\r\nMFG DATE: 12/25/03",
                                "Msg 1138 Response"},
                      TitleCase{"Msg1190", "SET TIME:  305419896\r\n\r\nSEQ NUM:  5", "Msg 1190 ERROR"},
                      TitleCase{"Refusal", "Could not open port.", "Skytally - Error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(QtPrompts, ClosingABoxWithCancelAnswersCancel) {
  QtEventLoop loop;
  QtPrompts prompts(loop);
  // Closing the window counts as pressing the box's escape button, here Cancel.
  const auto watch = qttest::whenModal<QMessageBox>([](QMessageBox* box) { box->close(); });
  EXPECT_EQ(prompts.messageBox("Save changes?", MsgButtons::OkCancel), MsgAnswer::Cancel);
}

TEST(QtPrompts, InputBoxGivesTheTypedTextOrNothingOnCancel) {
  QtEventLoop loop;
  QtPrompts prompts(loop);
  QString label, title, shownDefault;
  auto typed = qttest::whenModal<QInputDialog>([&](QInputDialog* d) {
    label = d->labelText();
    title = d->windowTitle();
    // Read before the new text goes in; afterwards it would give "9600" instead of the default.
    shownDefault = d->textValue();
    d->setTextValue("9600");
    d->accept();
  });
  EXPECT_EQ(prompts.inputBox("Enter the baud rate", "Serial Setup", "4800"), std::optional<std::string>("9600"));
  EXPECT_EQ(label, "Enter the baud rate");
  EXPECT_EQ(title, "Serial Setup");
  EXPECT_EQ(shownDefault, "4800");

  // The first watch is still alive here but acts only once, so this dialog is left to the second.
  const auto cancelled = qttest::whenModal<QInputDialog>([](QInputDialog* d) { d->reject(); });
  // Cancel gives no value at all, neither an empty string nor the default "4800".
  EXPECT_EQ(prompts.inputBox("Enter the baud rate", "Serial Setup", "4800"), std::nullopt);
  EXPECT_EQ(loop.modalDepth(), 0);
}

TEST(QtPrompts, FileDialogGivesTheChosenPathOrNothingOnCancel) {
  QtEventLoop loop;
  QtPrompts prompts(loop);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The temporary folder is new, so this file does not exist and saving raises no question about
  // replacing it.
  const QString path = QDir(dir.path()).filePath("run1.gps");
  FileDialogRequest req;
  req.mode = FileDialogRequest::Mode::Save;
  req.title = "Record Data File";
  req.filter = "GPS Files (*.gps)|*.gps";
  // A folder with no file name, so the name in the result can only come from the typed text.
  req.initialName = dir.path().toStdString() + "/";
  QStringList filters;
  QString title;
  const auto chosen = qttest::whenModal<QFileDialog>([&](QFileDialog* d) {
    filters = d->nameFilters();
    title = d->windowTitle();
    // Typed into the name field, as a user does. selectFile() leaves the field
    // alone while it has the keyboard focus, which it gets once the dialog's
    // window is active; when that came first, accept() found the folder in
    // the field, opened it and kept the dialog open.
    auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // A failure here leaves only the callback; the dialog stays open until the watch's deadline
    // closes it and fileDialog returns.
    ASSERT_NE(name, nullptr);
    name->setText(path);
    // QFileDialog declares accept() protected, while QDialog's is public; the call is virtual, so
    // the file dialog's own version still runs.
    static_cast<QDialog*>(d)->accept();
  });
  EXPECT_EQ(prompts.fileDialog(req), std::optional<std::string>(path.toStdString()));
  EXPECT_EQ(filters, QStringList{"GPS Files (*.gps)"});
  EXPECT_EQ(title, "Record Data File");

  req.mode = FileDialogRequest::Mode::Open;
  const auto cancelled = qttest::whenModal<QFileDialog>([](QFileDialog* d) { d->reject(); });
  EXPECT_EQ(prompts.fileDialog(req), std::nullopt);
  EXPECT_EQ(loop.modalDepth(), 0);
}

}  // namespace
