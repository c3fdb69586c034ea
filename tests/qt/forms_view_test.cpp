/*
 * Builds two small forms in code, opens them through a FormsView and checks that the Qt widgets
 * and the form model stay in step in both directions. Changes made on a model control must show on
 * its widget, and clicks, typing and window closing on the Qt side must reach the model's handlers
 * without coming back a second time. The fixture holds an event loop, a registry and a view;
 * asking the registry for a form loads it, and the view then has its window and widgets. Positions
 * are in twips, 15 to a pixel, so the expected pixel numbers are the form's numbers divided by 15.
 * Deleted widgets are checked only after pending Qt events have been settled.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/forms/registry.h"
#include "platform/qt/forms_view.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/widgets.h"
#include "qt_test_util.h"

namespace {

using namespace forms;
using platform::qt::CanvasWidget;
using platform::qt::FormsView;
using platform::qt::QtEventLoop;
using platform::qt::ReplayBarWidget;
using platform::qt::UpDownWidget;

// An absolute form (controls at twips positions) with a menu bar.
class PanelFm : public Form {
 public:
  // Also the key the tests use with isLoaded and unload, so the name lives in one place.
  static constexpr std::string_view kName = "PanelFm";
  // The members below are initialised before this body runs, so the controls and the empty Port
  // array already exist when they are captioned, placed and filled here.
  explicit PanelFm(Registry& r) : Form(r, std::string(kName)) {
    setCaption("Panel");
    // 6000 by 4500 twips is 400 by 300 pixels, the size the central widget is checked for.
    setGeometry({0, 0, 6000, 4500});
    Status.setCaption("Status:  * * * *");
    Status.setGeometry({120, 120, 3000, 300});
    Go.setCaption("&Go");
    Go.setGeometry({120, 600, 1200, 375});
    Mode[0].setCaption("NMEA");
    Mode[0].setGeometry({1500, 600, 1200, 300});
    Mode[1].setCaption("BINARY");
    Mode[1].setGeometry({1500, 900, 1200, 300});
    Logging.setCaption("Log");
    Logging.setGeometry({3000, 600, 1200, 300});
    Entry.setGeometry({120, 1200, 1500, 300});
    Notes.setMultiLine(true);
    Notes.setGeometry({1800, 1200, 1500, 600});
    List.setGeometry({120, 1800, 1500, 1200});
    Spin.setGeometry({1800, 1950, 255, 375});
    Bar.setGeometry({2200, 1950, 1500, 300});
    Replay.setGeometry({120, 3150, 5000, 450});
    Sky.setGeometry({3600, 120, 1500, 1500});
    // White is what a cleared canvas must show again, which the drawing test reads back after cls.
    Sky.setBackColor(color::kWhite);
    // Items appear in the menu in the order they are made. Index 3 is left out on purpose of the
    // numbering: the separator stands third in the menu but is no member of the array, so handlers
    // see 1, 2 and 4.
    menuItem(Port, mnuSettings, 1, "Com&1");
    menuItem(Port, mnuSettings, 2, "Com&2");
    menu(&mnuSettings, "Sep", "-");
    menuItem(Port, mnuSettings, 4, "Com&4");
    // Counts the attempt before answering, so a refused unload is counted too. With keepLoaded
    // true the form stays; with false it goes.
    onUnload = [this](bool& cancel) {
      ++unloads;
      cancel = keepLoaded;
    };
  }
  // Initialisers run in declaration order, so a parent menu must be declared before the items made
  // under it. The two made with a null parent become the entries of the menu bar, in this order.
  MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  MenuItem& mnuRun = menu(&mnuFile, "mnuRun", "&Run");
  MenuItem& mnuSettings = menu(nullptr, "mnuSettings", "&Settings");
  // Starts without elements; the constructor adds them under mnuSettings with their own indices.
  ControlArray<MenuItem>& Port = menuArray("Port");
  Label& Status = make<Label>("Status");
  CommandButton& Go = make<CommandButton>("Go");
  // The last two arguments are the first and last index, giving Mode[0] and Mode[1].
  ControlArray<OptionButton>& Mode = makeArray<OptionButton>("Mode", 0, 1);
  CheckBox& Logging = make<CheckBox>("Logging");
  TextBox& Entry = make<TextBox>("Entry");
  TextBox& Notes = make<TextBox>("Notes");
  ListBox& List = make<ListBox>("List");
  UpDown& Spin = make<UpDown>("Spin");
  ProgressBar& Bar = make<ProgressBar>("Bar");
  ReplayBar& Replay = make<ReplayBar>("Replay");
  Canvas& Sky = make<Canvas>("Sky");
  // Has no visible side: the view gives null for its widget.
  Timer& Tick = make<Timer>("Tick");
  // Set up per form object, so a freshly loaded form starts again from 0.
  int unloads = 0;
  bool keepLoaded = false;
};

// A laid-out dialog without menus: tab pages, a titled group, a stretch.
class OptionsFm : public Form {
 public:
  static constexpr std::string_view kName = "OptionsFm";
  // Gives no control a position; the layout arranges them, except for Stray, which it does not
  // mention.
  explicit OptionsFm(Registry& r) : Form(r, std::string(kName)) {
    setCaption("Options");
    // One caption for each page handed to tabs() in the layout below, in the same order.
    Pages.setTabs({"Port", "Data"});
    Baud[0].setCaption("4800");
    Baud[1].setCaption("9600");
    Hex.setCaption("Hex");
    Ok.setCaption("OK");
    Stray.setCaption("not in the layout");
    using namespace forms::layout;
    // The first page is the titled group itself, the second a column whose stretch takes the spare
    // height. The stretch before Ok in the bottom row pushes the button to the right.
    setLayout(column({tabs(Pages, {group("Baud rate", {Baud[0], Baud[1]}), column({Hex, stretch()})}),
                      row({stretch(), Ok})}));
  }
  TabStrip& Pages = make<TabStrip>("Pages");
  ControlArray<OptionButton>& Baud = makeArray<OptionButton>("Baud", 0, 1);
  CheckBox& Hex = make<CheckBox>("Hex");
  CommandButton& Ok = make<CommandButton>("Ok");
  Label& Stray = make<Label>("Stray");
};

// The test object is made anew for each test, so no form, handler or selection carries over from
// one to the next.
class FormsViewTest : public ::testing::Test {
 protected:
  // Gives null when the control has no widget or its widget is of another class, so the type named
  // by the caller is itself part of what is tested.
  template <class W>
  W* widgetOf(const Control& c) {
    return dynamic_cast<W*>(view.widget(c));
  }
  // Sends a press and a release per character straight to the widget, without needing the real
  // keyboard focus. Qt's key codes for letters are those of the capitals, so 'a' goes out as key
  // 0x41 with the text "a"; the text is what gets inserted.
  static void typeText(QWidget* w, const QString& text) {
    for (QChar ch : text) {
      const int key = ch.toUpper().unicode();
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(w, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
      QCoreApplication::sendEvent(w, &release);
    }
  }

  // The order matters: the registry is built on the loop and the view on the registry, and they
  // are destroyed the other way round, the view first.
  QtEventLoop loop;
  Registry reg{loop};
  FormsView view{reg};
};

TEST_F(FormsViewTest, AnAbsoluteFormIsAFixedWindowWithControlsAtTheirTwipsPositions) {
  // The view exists before the form does, so it has to pick up a form that is loaded later.
  PanelFm& f = reg.get<PanelFm>();
  auto* mw = qobject_cast<QMainWindow*>(view.window(f));
  ASSERT_NE(mw, nullptr);
  EXPECT_EQ(mw->windowTitle(), "Panel");
  EXPECT_FALSE(mw->isVisible());  // forms start hidden
  // Equal minimum and maximum sizes are what keeps the user from resizing the window.
  EXPECT_EQ(mw->centralWidget()->minimumSize(), QSize(400, 300));
  EXPECT_EQ(mw->centralWidget()->maximumSize(), QSize(400, 300));
  // From {120, 120, 3000, 300} twips: 120 / 15 = 8, 3000 / 15 = 200 and 300 / 15 = 20.
  EXPECT_EQ(widgetOf<QLabel>(f.Status)->geometry(), QRect(8, 8, 200, 20));
  EXPECT_EQ(widgetOf<QPushButton>(f.Go)->geometry(), QRect(8, 40, 80, 25));
  // 1500 / 15 = 100 in both directions; a move after the window was made must reach the widget
  // too.
  f.Go.move(1500, 1500);
  EXPECT_EQ(widgetOf<QPushButton>(f.Go)->pos(), QPoint(100, 100));
  EXPECT_EQ(view.widget(f.Tick), nullptr);

  QStringList bar;
  for (QAction* a : mw->menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, (QStringList{"&File", "&Settings"}));
  QStringList settings;
  // A separator's action carries no text, so it is recognised by its kind and written as "-" to
  // show its place in the order.
  for (QAction* a : view.action(f.mnuSettings)->menu()->actions()) settings << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(settings, (QStringList{"Com&1", "Com&2", "-", "Com&4"}));
}

// The program's "-" makes a separator that shows no text: some styles draw a
// separator's text as a heading, which showed a stray "-".
TEST_F(FormsViewTest, ASeparatorShowsNoDash) {
  PanelFm& f = reg.get<PanelFm>();
  // Third child, after Com&1 and Com&2.
  MenuItem* separator = f.mnuSettings.children().at(2);
  ASSERT_TRUE(separator->separator());
  QAction* a = view.action(*separator);
  EXPECT_TRUE(a->isSeparator());
  EXPECT_TRUE(a->text().isEmpty());
  // The caption alone decides the kind, and it may change at run time: the same action has to turn
  // into an ordinary item and back again.
  separator->setCaption("Com&3");
  EXPECT_FALSE(a->isSeparator());
  EXPECT_EQ(a->text(), "Com&3");
  separator->setCaption("-");
  EXPECT_TRUE(a->isSeparator());
  EXPECT_TRUE(a->text().isEmpty());
}

// A long text the program puts into a box shows from its start: the received
// sentence's "$GPRMC", not its checksum.
TEST_F(FormsViewTest, ATextFromTheProgramShowsFromItsStart) {
  PanelFm& f = reg.get<PanelFm>();
  auto* entry = widgetOf<QLineEdit>(f.Entry);
  f.Entry.setText("$GPRMC,102035.00,A,3345.0013,N,11749.8000,W,0.97,358.5,050324,12.2,E*4A");
  // QLineEdit leaves its cursor at the end after setText, which would scroll a long text to its
  // tail, so the view has to bring it back to 0.
  EXPECT_EQ(entry->cursorPosition(), 0);
  EXPECT_EQ(f.Entry.selStart(), 0u);
}

// An option button or check box placed by twips is never narrower than its
// caption (a sky-plot marker with a three-digit PRN).
TEST_F(FormsViewTest, AnOptionButtonIsNeverNarrowerThanItsCaption) {
  PanelFm& f = reg.get<PanelFm>();
  auto* mode = widgetOf<QRadioButton>(f.Mode[0]);
  // 300 twips is 20 pixels, too little for the button and its caption. The widget must grow to its
  // size hint while keeping its designed place, 1500 / 15 = 100 and 600 / 15 = 40.
  f.Mode[0].setGeometry({1500, 600, 300, 300});
  EXPECT_EQ(mode->pos(), QPoint(100, 40));
  EXPECT_GE(mode->width(), mode->sizeHint().width());
  f.Mode[0].setCaption("A much longer caption");
  EXPECT_GE(mode->width(), mode->sizeHint().width());
  // Only the width gives way; the height stays at 300 / 15 = 20.
  EXPECT_EQ(mode->height(), 20);
  // The width is worked out again from the design, not kept from the longer caption: 3000 / 15 =
  // 200 is more than "N" needs, so it applies as it is.
  f.Mode[0].setCaption("N");
  f.Mode[0].setGeometry({1500, 600, 3000, 300});
  EXPECT_EQ(mode->width(), 200) << "a wider design stays as designed";
}

TEST_F(FormsViewTest, WidgetsFollowTheModel) {
  PanelFm& f = reg.get<PanelFm>();
  auto* status = widgetOf<QLabel>(f.Status);
  f.Status.setCaption("Status:  NAV");
  EXPECT_EQ(status->text(), "Status:  NAV");
  f.Status.setBackColor(color::kRed);
  f.Status.setForeColor(color::kBlue);
  EXPECT_EQ(status->palette().color(QPalette::Window), QColor(255, 0, 0));
  EXPECT_EQ(status->palette().color(QPalette::WindowText), QColor(0, 0, 255));
  EXPECT_TRUE(status->autoFillBackground());
  f.Status.setBackColor(color::kWindowBackground);  // a system colour: the palette's
  EXPECT_EQ(status->palette().color(QPalette::Window), QApplication::palette().color(QPalette::Base));
  f.Status.setFontBold(true);
  EXPECT_TRUE(status->font().bold());

  auto* go = widgetOf<QPushButton>(f.Go);
  f.Go.setEnabled(false);
  EXPECT_FALSE(go->isEnabled());
  f.Go.setToolTip("Start receiving");
  EXPECT_EQ(go->toolTip(), "Start receiving");
  f.Go.setVisible(false);
  EXPECT_TRUE(go->isHidden());

  f.Entry.setText("4800");
  EXPECT_EQ(widgetOf<QLineEdit>(f.Entry)->text(), "4800");
  // The model keeps CR LF line ends while the Qt editor's plain text has a bare LF, so the view
  // converts between them.
  f.Notes.setText("line 1\r\nline 2");
  EXPECT_EQ(widgetOf<QPlainTextEdit>(f.Notes)->toPlainText(), "line 1\nline 2");

  auto* mode0 = widgetOf<QRadioButton>(f.Mode[0]);
  auto* mode1 = widgetOf<QRadioButton>(f.Mode[1]);
  f.Mode[1].setValue(true);
  EXPECT_TRUE(mode1->isChecked());
  f.Mode[0].setValue(true);
  EXPECT_TRUE(mode0->isChecked());
  EXPECT_FALSE(mode1->isChecked());
  // Qt does not let the checked button of an exclusive group be unchecked by setChecked(false), so
  // passing the value straight on would leave Mode[0] marked.
  f.Mode[0].setValue(false);  // the model may leave the group empty
  EXPECT_FALSE(mode0->isChecked());
  EXPECT_FALSE(mode1->isChecked());

  // A check box in the model has three values, 0, 1 and 2, the last being the half-checked state.
  f.Logging.setValue(2);
  EXPECT_EQ(widgetOf<QCheckBox>(f.Logging)->checkState(), Qt::PartiallyChecked);
  f.Bar.setRange(0, 50);
  f.Bar.setValue(20);
  EXPECT_EQ(widgetOf<QProgressBar>(f.Bar)->maximum(), 50);
  EXPECT_EQ(widgetOf<QProgressBar>(f.Bar)->value(), 20);

  QAction* com2 = view.action(f.Port[2]);
  EXPECT_FALSE(com2->isChecked());
  f.Port[2].setChecked(true);
  // The action becomes checkable through being checked; an item that never was stays a plain one,
  // as the test of user actions confirms for Port[4].
  EXPECT_TRUE(com2->isCheckable());
  EXPECT_TRUE(com2->isChecked());
  f.Port[2].setChecked(false);
  EXPECT_FALSE(com2->isChecked());
  f.Port[4].setEnabled(false);
  f.mnuRun.setVisible(false);
  // Changed while hidden: the action must still take the new caption, ready for when it is shown
  // again.
  f.mnuRun.setCaption("&Stop");
  EXPECT_FALSE(view.action(f.Port[4])->isEnabled());
  EXPECT_FALSE(view.action(f.mnuRun)->isVisible());
  EXPECT_EQ(view.action(f.mnuRun)->text(), "&Stop");

  QWidget* w = view.window(f);
  f.setCaption("Skytally - Navigation");
  EXPECT_EQ(w->windowTitle(), "Skytally - Navigation");
  f.show();
  EXPECT_TRUE(w->isVisible());
  f.setMousePointer(MousePointer::Hourglass);
  EXPECT_EQ(w->cursor().shape(), Qt::WaitCursor);
  f.setMousePointer(MousePointer::Default);
  EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
  f.hide();
  EXPECT_FALSE(w->isVisible());
}

TEST_F(FormsViewTest, ListItemsAndSelectionFollowTheModel) {
  PanelFm& f = reg.get<PanelFm>();
  auto* list = widgetOf<QListWidget>(f.List);
  auto texts = [&] {
    QStringList t;
    for (int i = 0; i < list->count(); ++i) t << list->item(i)->text();
    return t;
  };
  f.List.addItem("PRN 3");
  f.List.addItem("PRN 9");
  // The second argument is the row to insert at, so PRN 5 goes between the two already there.
  f.List.addItem("PRN 5", 1);
  EXPECT_EQ(texts(), (QStringList{"PRN 3", "PRN 5", "PRN 9"}));
  f.List.setListIndex(2);
  EXPECT_EQ(list->currentRow(), 2);
  // Row 0 is rewritten in place, then row 1 (PRN 5) is removed, leaving PRN 30 and PRN 9.
  f.List.setList(0, "PRN 30");
  f.List.removeItem(1);
  EXPECT_EQ(texts(), (QStringList{"PRN 30", "PRN 9"}));
  f.List.clear();
  EXPECT_EQ(list->count(), 0);
  EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST_F(FormsViewTest, UserActionsReachTheModel) {
  PanelFm& f = reg.get<PanelFm>();
  f.show();
  std::vector<std::string> log;
  // All handlers write to one log, so the order of events is checked along with their number.
  // Those that log a value also show that the model was updated before its handler ran.
  f.Go.onClick = [&] { log.push_back("Go"); };
  f.Port.onClick = [&](int i) { log.push_back("Port " + std::to_string(i)); };
  f.Mode.onClick = [&](int i) { log.push_back("Mode " + std::to_string(i)); };
  f.Logging.onClick = [&] { log.push_back("Logging " + std::to_string(f.Logging.value())); };
  f.List.onClick = [&] { log.push_back("List " + std::to_string(f.List.listIndex())); };
  f.Spin.onUpClick = [&] { log.push_back("Up " + std::to_string(f.Spin.value())); };
  f.Replay.onButton = [&](ReplayBar::Button b) { log.push_back("Replay " + std::to_string(static_cast<int>(b))); };
  int changes = 0;
  f.Entry.onChange = [&] { ++changes; };

  widgetOf<QPushButton>(f.Go)->click();
  view.action(f.Port[4])->trigger();
  widgetOf<QRadioButton>(f.Mode[1])->click();
  widgetOf<QRadioButton>(f.Mode[1])->click();  // a click on the selected one is still reported
  widgetOf<QCheckBox>(f.Logging)->click();
  widgetOf<QCheckBox>(f.Logging)->click();
  // Adding rows selects none, so nothing is logged until the current row changes below.
  f.List.addItem("a");
  f.List.addItem("b");
  widgetOf<QListWidget>(f.List)->setCurrentRow(1);
  widgetOf<UpDownWidget>(f.Spin)->upButton()->click();
  widgetOf<ReplayBarWidget>(f.Replay)->button(ReplayBar::Button::Play)->click();
  // The check box gives 1 and then 0 for its two clicks, the spin control has already gone from 0
  // to 1 when its handler reads it, and 2 is the number of the Play button.
  EXPECT_EQ(log, (std::vector<std::string>{"Go", "Port 4", "Mode 1", "Mode 1", "Logging 1", "Logging 0", "List 1",
                                           "Up 1", "Replay 2"}));
  EXPECT_TRUE(f.Mode[1].value());
  EXPECT_TRUE(widgetOf<QRadioButton>(f.Mode[1])->isChecked());
  EXPECT_FALSE(view.action(f.Port[4])->isCheckable());

  // Kinds without a clicked signal: a label's click, a list's double click.
  int labelClicks = 0, listDoubleClicks = 0;
  f.Status.onClick = [&] { ++labelClicks; };
  f.List.onDblClick = [&] { ++listDoubleClicks; };
  auto* status = widgetOf<QLabel>(f.Status);
  // A click on a label is a press and a release inside it; both are sent because Qt's label has no
  // click signal to trigger.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(4, 4), status->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(4, 4), status->mapToGlobal(QPointF(4, 4)), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(status, &press);
  QCoreApplication::sendEvent(status, &release);
  // Qt's item views receive mouse events on their viewport, not on the outer widget.
  QWidget* listViewport = widgetOf<QListWidget>(f.List)->viewport();
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(4, 4), listViewport->mapToGlobal(QPointF(4, 4)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(listViewport, &dbl);
  EXPECT_EQ(labelClicks, 1);
  EXPECT_EQ(listDoubleClicks, 1);

  typeText(widgetOf<QLineEdit>(f.Entry), "9600");
  EXPECT_EQ(f.Entry.text(), "9600");
  // One change for each of the four typed characters.
  EXPECT_EQ(changes, 4);
  auto* notes = widgetOf<QPlainTextEdit>(f.Notes);
  typeText(notes, "ab");
  EXPECT_EQ(f.Notes.text(), "ab");
}

TEST_F(FormsViewTest, TheProgramCanSetAToolTipOnHoverBeforeItShows) {
  PanelFm& f = reg.get<PanelFm>();
  f.show();
  int moves = 0;
  // The handler sets the text from the hover itself, so it must run before Qt reads the tool tip,
  // or the old text would show.
  f.Go.onMouseMove = [&] { f.Go.setToolTip("hovered " + std::to_string(++moves)); };
  auto* go = widgetOf<QPushButton>(f.Go);
  QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), go->mapToGlobal(QPoint(5, 5)));
  QCoreApplication::sendEvent(go, &help);
  // Exactly one call per tool tip request; a second would already have made the text "hovered 2".
  EXPECT_EQ(moves, 1);
  EXPECT_EQ(go->toolTip(), "hovered 1");
  std::vector<int> arrayMoves;
  f.Mode.onMouseMove = [&](int i) { arrayMoves.push_back(i); };
  // The same for a control array, whose handler must be told the index of the element under the
  // mouse.
  QHelpEvent help2(QEvent::ToolTip, QPoint(5, 5), QPoint(5, 5));
  QCoreApplication::sendEvent(widgetOf<QRadioButton>(f.Mode[1]), &help2);
  EXPECT_EQ(arrayMoves, std::vector<int>{1});
}

TEST_F(FormsViewTest, ChangesFromCodeDoNotComeBackAsUserEvents) {
  PanelFm& f = reg.get<PanelFm>();
  // Setting a value from code does raise the model's own event once. What must not happen is the
  // widget's change signal raising it a second time, so each count below would be too high if the
  // view echoed.
  int textChanges = 0, listClicks = 0, modeClicks = 0, checkClicks = 0;
  f.Entry.onChange = [&] { ++textChanges; };
  f.Notes.onChange = [&] { ++textChanges; };
  f.List.onClick = [&] { ++listClicks; };
  f.Mode.onClick = [&](int) { ++modeClicks; };
  f.Logging.onClick = [&] { ++checkClicks; };
  f.Entry.setText("abc");
  f.Notes.setText("x\r\ny");
  f.List.addItem("a");
  f.List.addItem("b");
  f.List.setListIndex(1);
  f.List.removeItem(0);  // moves the selection in the model; the widget follows quietly
  f.Mode[0].setValue(true);
  f.Logging.setValue(1);
  // One for each of the two boxes set, including the one whose line ends are converted on the way.
  EXPECT_EQ(textChanges, 2);
  EXPECT_EQ(listClicks, 1 + 1);  // setListIndex(1), then the model's own clearing on removal
  EXPECT_EQ(modeClicks, 1);
  EXPECT_EQ(checkClicks, 1);
}

TEST_F(FormsViewTest, FocusAloneSelectsNoListRow) {
  PanelFm& f = reg.get<PanelFm>();
  f.List.addItem("a");
  f.List.addItem("b");
  int clicks = 0;
  f.List.onClick = [&] { ++clicks; };
  f.show();
  auto* list = widgetOf<QListWidget>(f.List);
  // On getting the focus, a Qt item view makes its first row current if none is, which would look
  // like a choice the user never made.
  QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(list, &focus);
  qttest::settle();
  // -1 is the model's value for no selection.
  EXPECT_EQ(f.List.listIndex(), -1);
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(list->selectedItems().isEmpty());
}

TEST_F(FormsViewTest, TheCloseBoxUnloadsTheFormUnlessTheUnloadIsCancelled) {
  PanelFm& f = reg.get<PanelFm>();
  f.show();
  // QPointer turns null when the window is deleted, so it can be asked afterwards where a plain
  // pointer would dangle.
  QPointer<QWidget> w = view.window(f);
  // First round: the form refuses, so the close must leave both the form and its visible window in
  // place.
  f.keepLoaded = true;
  w->close();
  EXPECT_EQ(f.unloads, 1);
  ASSERT_TRUE(reg.isLoaded(PanelFm::kName));
  ASSERT_FALSE(w.isNull());
  EXPECT_TRUE(w->isVisible());

  f.keepLoaded = false;
  w->close();
  // f must not be used after this, since the form it refers to is unloaded.
  EXPECT_EQ(f.unloads, 2);
  EXPECT_FALSE(reg.isLoaded(PanelFm::kName));
  // The form is gone as soon as close() returns, but its window may be deleted later, from the
  // event loop, because it is still handling its own close event.
  qttest::settle();
  EXPECT_TRUE(w.isNull());
  loop.doEvents();

  // The next reference makes a fresh form and a fresh window.
  PanelFm& again = reg.get<PanelFm>();
  ASSERT_NE(view.window(again), nullptr);
  // Not 2, which shows that this is a new object and not the old form shown again.
  EXPECT_EQ(again.unloads, 0);
}

TEST_F(FormsViewTest, AButtonMayUnloadItsOwnForm) {
  PanelFm& f = reg.get<PanelFm>();
  f.show();
  // The handler destroys the form it belongs to while click() is still running on that form's
  // button. The button therefore has to outlive the click and be deleted afterwards.
  f.Go.onClick = [this] { reg.unload(PanelFm::kName); };
  QPointer<QPushButton> go = widgetOf<QPushButton>(f.Go);
  go->click();
  EXPECT_FALSE(reg.isLoaded(PanelFm::kName));
  qttest::settle();
  EXPECT_TRUE(go.isNull());
  loop.doEvents();
}

TEST_F(FormsViewTest, ALaidOutFormGetsQtLayoutsAndTabPagesFollowTheStrip) {
  OptionsFm& f = reg.get<OptionsFm>();
  QWidget* w = view.window(f);
  // Without menus the form gets a plain window; only a form with a menu bar needs a QMainWindow.
  EXPECT_EQ(qobject_cast<QMainWindow*>(w), nullptr);
  ASSERT_NE(w->layout(), nullptr);
  EXPECT_NE(w->minimumSize(), w->maximumSize());  // resizable

  auto* pages = widgetOf<QTabWidget>(f.Pages);
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 2);
  EXPECT_EQ(pages->tabText(0), "Port");
  EXPECT_EQ(pages->tabText(1), "Data");
  // The group box is no control of the model, so it is reached as the parent of a button inside
  // it.
  auto* group = qobject_cast<QGroupBox*>(widgetOf<QRadioButton>(f.Baud[0])->parentWidget());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "Baud rate");
  EXPECT_TRUE(pages->widget(0)->isAncestorOf(group));
  EXPECT_TRUE(pages->widget(1)->isAncestorOf(widgetOf<QCheckBox>(f.Hex)));

  std::vector<int> clicks;
  f.Pages.onClick = [&] { clicks.push_back(f.Pages.selected()); };
  f.Pages.select(1);
  EXPECT_EQ(pages->currentIndex(), 1);
  pages->setCurrentIndex(0);  // as the user's click on the tab does
  EXPECT_EQ(f.Pages.selected(), 0);
  // Page 1 chosen by code and page 0 chosen on the widget are each reported once, so neither
  // direction echoes.
  EXPECT_EQ(clicks, (std::vector<int>{1, 0}));
  // Renaming the tabs changes their captions on the strip that is already there.
  f.Pages.setTabs({"Serial", "Data"});
  EXPECT_EQ(pages->tabText(0), "Serial");

  // The default face leaves the native frame visible; a chosen colour fills.
  auto* baud0 = widgetOf<QRadioButton>(f.Baud[0]);
  EXPECT_FALSE(baud0->autoFillBackground());
  f.Baud[0].setBackColor(color::kYellow);
  EXPECT_TRUE(baud0->autoFillBackground());
  EXPECT_EQ(baud0->palette().color(QPalette::Window), QColor(255, 255, 0));

  // A control in the layout keeps the width the program gives it.
  f.Ok.setGeometry({0, 0, 1500, 375});
  auto* ok = widgetOf<QPushButton>(f.Ok);
  // 1500 / 15 = 100. Equal limits pin the width, since the layout would otherwise be free to
  // stretch or shrink the button.
  EXPECT_EQ(ok->minimumWidth(), 100);
  EXPECT_EQ(ok->maximumWidth(), 100);

  // A control the layout leaves out stays hidden until the program places it.
  f.show();
  auto* stray = widgetOf<QLabel>(f.Stray);
  EXPECT_FALSE(stray->isVisible());
  f.Stray.setGeometry({150, 150, 1500, 300});
  EXPECT_TRUE(stray->isVisible());
  // Outside the layout the twips position counts again: 150 / 15 = 10 and 1500 / 15 = 100.
  EXPECT_EQ(stray->geometry(), QRect(10, 10, 100, 20));
}

TEST_F(FormsViewTest, TheCanvasDrawsOnlyNewPointsAndStartsAfreshAfterCls) {
  PanelFm& f = reg.get<PanelFm>();
  f.show();
  auto* canvas = widgetOf<CanvasWidget>(f.Sky);
  ASSERT_NE(canvas, nullptr);
  // A point at 15 * i twips lands on pixel i, so this draws a red row over pixels 0 to 9 at height
  // 10.
  for (int i = 0; i < 10; ++i) f.Sky.pset(15 * i, 15 * 10, color::kRed);
  // Grabbing makes the widget paint, and it is the painting that draws the waiting points and
  // moves the count.
  QImage first = canvas->grab().toImage();
  EXPECT_EQ(canvas->pointsDrawn(), 10u);
  EXPECT_EQ(first.pixelColor(3, 10), QColor(255, 0, 0));
  for (int i = 0; i < 10; ++i) f.Sky.pset(15 * i, 15 * 20, color::kBlue);
  QImage second = canvas->grab().toImage();
  EXPECT_EQ(canvas->pointsDrawn(), 20u);  // not 30: the first ten stay in the backing image
  EXPECT_EQ(second.pixelColor(3, 10), QColor(255, 0, 0));
  EXPECT_EQ(second.pixelColor(3, 20), QColor(0, 0, 255));
  f.Sky.cls();
  f.Sky.pset(15 * 50, 15 * 50, color::kGreen);
  QImage third = canvas->grab().toImage();
  // The count runs on over a cls: 20 before it and one new point. The ten red and ten blue ones
  // are not drawn again.
  EXPECT_EQ(canvas->pointsDrawn(), 21u);
  EXPECT_EQ(third.pixelColor(3, 10), QColor(255, 255, 255));
  // The model's green is the darker 0x00C000, not full green.
  EXPECT_EQ(third.pixelColor(50, 50), QColor(0, 0xC0, 0));
}

TEST(FormsViewDeathTest, EndingTheProgramFromAMenuPickEndsTheProcessWithItsCode) {
  // The threadsafe style starts the test program afresh for the child process, instead of carrying
  // on in a fork of one where Qt may already have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The menu pick must not return: the exit with 99 is reached only if endProgram comes back, and
  // would fail the check for 5. The text on stderr proves that the end hook ran before the process
  // ended.
  EXPECT_EXIT(
      {
        QtEventLoop loop;
        Registry reg(loop);
        FormsView view(reg);
        PanelFm& f = reg.get<PanelFm>();
        f.show();
        loop.addEndHook([] { std::fputs("files closed\n", stderr); });
        f.mnuRun.onClick = [&] { loop.endProgram(5); };
        view.action(f.mnuRun)->trigger();
        std::exit(99);
      },
      ::testing::ExitedWithCode(5), "files closed");
}

}  // namespace
