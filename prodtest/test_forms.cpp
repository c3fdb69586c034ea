/*
 * Builds the production test's window and its options dialog, and connects their controls to the
 * code that acts on them. The Test window is laid out by fixed pixel positions and passes its
 * button, timer and menu events to functions that take the Program. Its initialize step prepares
 * the fixture and restores the saved test site, and its load step blanks the results. The options
 * dialog uses nested layouts and writes the site to the settings file when it is clicked, which is
 * where the window's initialize step reads it from.
 */
#include "prodtest/test_forms.h"

#include <tuple>

#include "state/program.h"
#include "commands/settings_ini.h"
#include "link/delay.h"
#include "prodtest/fixture.h"
#include "prodtest/meter.h"
#include "prodtest/sample_main.h"
#include "prodtest/test_core.h"
#include "prodtest/test_window.h"
#include "ui/design.h"
#include "ui/options_form.h"

namespace skytally::prodtest {

namespace {
constexpr const char* kIdle = "- - -";
}  // namespace

// The controls are set up by design() before the handlers are attached, so giving them their first
// values runs no test code.
Test::Test(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  design();
  onInitialize = [this] { Form_Initialize(); };
  onLoad = [this] { Form_Load(); };
  onUnload = [this](bool&) { Form_QueryUnload(p_); };
  TstRun.onClick = [this] { TstRun_Click(p_); };
  TstStop.onClick = [this] { TstStop_Click(p_); };
  Watchdog.onTimer = [this] { Watchdog_Timer(p_); };
  mnuTestFileType.onClick = [this](int i) { mnuTestFileType_Click(p_, i); };
  mnuTestOptionsType.onClick = [this](int i) { mnuTestOptionsType_Click(p_, i); };
  mnuTestHelpType.onClick = [this](int i) { mnuTestHelpType_Click(p_, i); };
}

namespace {

// Places a control by pixels (the window is laid out in twips).
void place(forms::Control& c, int x, int y, int width, int height) {
  constexpr int k = forms::kTwipsPerPixel;
  c.setGeometry({x * k, y * k, width * k, height * k});
}

// With rows 20 pixels apart and captions 18 high, two pixels stay free between lines.
constexpr int kRow = 20;        // one line of captions and results
constexpr int kRowHeight = 18;  // a caption's or result's height
}  // namespace

// For text that never changes after design(): no member keeps the label, and design() drops the
// returned reference. A value that a test writes needs a member of its own.
forms::Label& Test::fixedCaption(std::string name, std::string text, int x, int y, int width) {
  forms::Label& l = make<forms::Label>(std::move(name));
  l.setCaption(std::move(text));
  place(l, x, y, width, kRowHeight);
  return l;
}

void Test::design() {
  setCaption("Velmira USB GPS System Test : ZR41-K200-009.DM Rev A");
  TstRun.setCaption("RUN");
  TstStop.setCaption("STOP");
  Watchdog.setInterval(25000);
  // The timer gets its interval but stays off, so Watchdog_Timer cannot run until something
  // enables it.
  Watchdog.setEnabled(false);
  TstStatus.setCaption("Test Status: Stopped");
  TstStatus.setBackColor(banner::kStopped);
  TstStatus.setAlignment(forms::Label::Align::Center);
  TstTimeLog.setCaption("Test Time = 000 Sec");
  TstSatListHeading.setCaption(" CH          PRN        C/No");
  // Hidden because the three TstSatListColumn labels, placed below at the same height, head the
  // list instead.
  TstSatListHeading.setVisible(false);
  for (forms::Label* l : {&TstSolution, &TstDate, &TstTime, &TstSetTime, &TstNavMode, &TstTTFF, &TstFWrev,
                          &TstSpeedCur, &TstSpeedAvg, &TstRateCur, &TstRateAvg, &TstFOM, &TstEHPE, &TstEVPE,
                          &TstEHVE, &TstE3DPE, &TstETE, &TstPosLat, &TstPosLon, &TstPosHgt}) {
    l->setCaption(kIdle);
  }
  TstFWdate.setCaption(" - - -");
  fraPosition.setCaption("Position");

  // The number given to an item is the index its group's click handler receives, so renumbering
  // items means changing that handler too.
  menuItem(mnuTestFileType, mnuTestFile, 0, "&Run Test");
  menuItem(mnuTestFileType, mnuTestFile, 1, "&Goto Skytally");
  menuItem(mnuTestFileType, mnuTestFile, 2, "E&xit");
  menuItem(mnuTestOptionsType, mnuTestOptions, 0, "&Set Test Options...");
  menuItem(mnuTestOptionsType, mnuTestOptions, 1, "&Power Up USB");
  menuItem(mnuTestOptionsType, mnuTestOptions, 2, "&Log Test Data to a File...");
  menuItem(mnuTestOptionsType, mnuTestOptions, 3, "&Number of Loops to Run...");
  menuItem(mnuTestHelpType, mnuTestHelp, 0, "&How to Run the Test...");
  menuItem(mnuTestHelpType, mnuTestHelp, 1, "&About");

  // Placed, so that the window keeps its size whatever a test writes into
  // it, and the list's column heads stand over its tab columns.
  setGeometry({0, 0, 680 * forms::kTwipsPerPixel, 470 * forms::kTwipsPerPixel});
  // The content keeps an 8 pixel margin in the 680 pixel width: this line ends at 8 + 664 = 672,
  // and so does the time beside the progress bar, at 518 + 154.
  place(TstStatus, 8, 8, 664, 22);
  place(TstProgress, 8, 38, 500, 20);
  place(TstTimeLog, 518, 39, 154, kRowHeight);

  // The results of the first steps, a caption beside each.
  struct Result {
    const char* name;
    const char* caption;
    // A reference, so that placing through the temporary table moves the form's own label.
    forms::Label& value;
  };
  int y = 70;
  for (const Result& r : {Result{"lblSolution", "Solution is:", TstSolution}, Result{"lblDate", "Date:", TstDate},
                          Result{"lblTime", "Time:", TstTime}, Result{"lblSetTime", "Set Time:", TstSetTime},
                          Result{"lblNavMode", "Nav Mode:", TstNavMode}, Result{"lblTTFF", "TTFF:", TstTTFF},
                          Result{"lblFWrev", "FW Rev:", TstFWrev}}) {
    fixedCaption(r.name, r.caption, 8, y, 80);
    place(r.value, 90, y, 108, kRowHeight);
    y += kRow;
  }
  // After seven rows y stands at 70 + 7 * 20 = 210, which puts TstFWdate directly under TstFWrev,
  // the last row at 190.
  place(TstFWdate, 90, y, 108, kRowHeight);

  // The rows inside the frame are placed in window coordinates, so moving the frame means moving
  // them as well. They start at 212, 8 pixels in from its left edge, and the values end at 278 +
  // 162 = 440, short of its right edge at 444.
  place(fraPosition, 204, 66, 240, 176);
  y = 96;
  for (const Result& r : {Result{"lblLat", "Latitude", TstPosLat}, Result{"lblLon", "Longitude", TstPosLon},
                          Result{"lblAlt", "Altitude", TstPosHgt}}) {
    fixedCaption(r.name, r.caption, 212, y, 64);
    place(r.value, 278, y, 162, kRowHeight);
    // Steps of 50 pixels put the three rows at 96, 146 and 196; the last ends at 214, inside the
    // frame's bottom edge at 242.
    y += 2 * kRow + 10;
  }

  // The list's tab columns come every 80 pixels from its text.
  constexpr int kListLeft = 462;
  constexpr int kTextInset = 4;
  constexpr int kColumn = 80;
  constexpr const char* kColumnWords[] = {"CH", "PRN", "C/No"};
  for (int i = 0; i < 3; ++i) {
    TstSatListColumn[i].setCaption(kColumnWords[i]);
    // The heads start at 466, 546 and 626. The last is narrower because 80 pixels would take it to
    // 706, past the window's 680; with 50 it ends at 676.
    place(TstSatListColumn[i], kListLeft + kTextInset + i * kColumn, 70, i < 2 ? kColumn : 50, kRowHeight);
  }
  place(TstSatListHeading, kListLeft, 70, 210, kRowHeight);
  place(TstSatList, kListLeft, 90, 210, 212);

  // Speed and climb rate, current and average.
  fixedCaption("lblCurrent", "Current", 110, 310, 70);
  fixedCaption("lblAverage", "Average", 184, 310, 70);
  y = 310 + kRow;
  // The tuple types are spelled out to hold Label&, so the loop places the form's own labels. The
  // const on the binding covers the tuple, not the labels it refers to.
  for (const auto& [name, caption, current, average] :
       {std::tuple<const char*, const char*, forms::Label&, forms::Label&>{"lblSpeed", "Speed:", TstSpeedCur,
                                                                          TstSpeedAvg},
        std::tuple<const char*, const char*, forms::Label&, forms::Label&>{"lblRate", "Climb Rate:", TstRateCur,
                                                                          TstRateAvg}}) {
    fixedCaption(name, caption, 8, y, 100);
    place(current, 110, y, 72, kRowHeight);
    place(average, 184, y, 72, kRowHeight);
    y += kRow;
  }

  // The receiver's error estimates.
  y = 310;
  // Six rows from 310 put the last at 410, ending at 428, and the values end at 482 + 190 = 672,
  // in line with the status above.
  for (const Result& r : {Result{"lblFOM", "Figure of Merit:", TstFOM},
                          Result{"lblEHPE", "Expected Horz. Pos. Error:", TstEHPE},
                          Result{"lblEVPE", "Expected Vert. Pos. Error:", TstEVPE},
                          Result{"lblEHVE", "Expected Horz. Vel. Error:", TstEHVE},
                          Result{"lblE3DPE", "Expected 3D Pos. Error:", TstE3DPE},
                          Result{"lblETE", "Expected Time Error:", TstETE}}) {
    fixedCaption(r.name, r.caption, 300, y, 180);
    place(r.value, 482, y, 190, kRowHeight);
    y += kRow;
  }

  place(TstRun, 8, 432, 84, 28);
  place(TstStop, 100, 432, 84, 28);
  ui::useWindowBackground(*this);
}

// The control port is written before the relay port, with a short pause between, and the relays
// start all off.
void Test::Form_Initialize() {
  // Every step runs whatever the one before did.
  (void)WritePort(p_, FixturePort::kControl, FixturePort::kAllOutputs);
  link::Delay(p_, 100);
  (void)WritePort(p_, FixturePort::kRelays, FixturePort::kAllOff);
  GpibSetup(p_);
  p_.forms.get<SampleMain>();
  p_.options();
  const std::string site = commands::ReadIniValue(p_, commands::ini::TestAt);
  // The match is exact, and these words must stay the ones OpTestLocation_Click writes. A missing
  // or different word leaves the choice the dialog already has, which is the first site after its
  // construction.
  if (site == "DUNMORE") {
    p_.testOptions().OpTestLocation[0].setValue(true);
  } else if (site == "KLT") {
    p_.testOptions().OpTestLocation[1].setValue(true);
  }
}

// Blanks what an earlier run left, so that a newly loaded window shows no old results. The fixture
// is not touched here; that belongs to Form_Initialize.
void Test::Form_Load() {
  for (forms::Label* l : {&TstSolution, &TstDate, &TstTime, &TstSetTime, &TstTTFF, &TstFWrev, &TstSpeedCur,
                          &TstSpeedAvg, &TstRateCur, &TstRateAvg, &TstFOM, &TstEHPE, &TstEVPE, &TstEHVE,
                          &TstE3DPE, &TstETE, &TstPosLat, &TstPosLon, &TstPosHgt}) {
    l->setCaption(kIdle);
  }
  TstProgress.setValue(0);
  TstSatList.clear();
  TstStatus.setCaption("Test Status: Stopped");
  TstStatus.setBackColor(banner::kStopped);
  TstTimeLog.setCaption("Test Time = 000 sec");
}

TestOptions::TestOptions(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Velmira GPS System Test - Options");
  setFixedDialog(true);
  Frame1.setCaption("Test Options");
  Frame3.setCaption("Test Location");
  OpTestLocation[0].setCaption("Dunmore");
  OpTestLocation[1].setCaption("KLT");
  Frame2.setCaption("UUT Type");
  OpUutType[0].setCaption("Velmira Serial");
  OpUutType[1].setCaption("Velmira USB");
  OpUutType[2].setCaption("Ombrel");
  TstOpPrintMode[0].setCaption("Print on FAIL");
  TstOpPrintMode[1].setCaption("Print on PASS");
  TstOpPrintMode[2].setCaption("Print ALL");
  TstOpPrinterOn.setCaption("Printer ON");
  menuItem(mnuFileType, mnuFile, 0, "E&xit");
  // The design's choices, made before the handlers are attached.
  OpTestLocation[0].setValue(true);
  OpUutType[1].setValue(true);
  // The print modes start disabled and become available through TstOpPrinterOn_Click.
  for (const auto& [i, mode] : TstOpPrintMode) mode->setEnabled(false);

  using forms::layout::column;
  using forms::layout::group;
  using forms::layout::row;
  using forms::layout::stretch;
  // Frame1 encloses two rows: the site and unit type groups side by side, then the print modes
  // beside the printer switch. Each stretch() takes up the spare height under the shorter column,
  // which keeps its buttons at the top.
  setLayout(column({group(Frame1, {row({group(Frame3, {OpTestLocation[0], OpTestLocation[1], stretch()}),
                                        group(Frame2, {OpUutType[0], OpUutType[1], OpUutType[2]})}),
                                   row({column({TstOpPrintMode[0], TstOpPrintMode[1], TstOpPrintMode[2]}),
                                        column({TstOpPrinterOn, stretch()})})})}));
  ui::useWindowBackground(*this);

  // Attached last because the site handler writes the settings file: connected earlier, the
  // default choice above could overwrite the saved site before Form_Initialize reads it.
  OpTestLocation.onClick = [this](int i) { OpTestLocation_Click(i); };
  TstOpPrinterOn.onClick = [this] { TstOpPrinterOn_Click(); };
  mnuFileType.onClick = [this](int i) { mnuFileType_Click(i); };
}

// Saves the choice at once, with no separate confirmation. An index other than 0 or 1 writes
// nothing.
void TestOptions::OpTestLocation_Click(int index) {
  if (index == 0) commands::WriteIniValue(p_, commands::ini::TestAt, "DUNMORE");
  if (index == 1) commands::WriteIniValue(p_, commands::ini::TestAt, "KLT");
}

void TestOptions::TstOpPrinterOn_Click() {
  // Only the value 1 counts as on. Switching off disables the modes but leaves the one chosen as
  // it was.
  const bool on = TstOpPrinterOn.value() == 1;
  for (const auto& [i, mode] : TstOpPrintMode) mode->setEnabled(on);
}

// The index is ignored because the menu has a single item. The dialog is hidden rather than
// unloaded, so its choices stay in place when the test window comes back.
void TestOptions::mnuFileType_Click(int) {
  hide();
  p_.testForm().show();
}

}  // namespace skytally::prodtest
