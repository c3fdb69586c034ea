/*
 * Builds the test window at fixed pixel positions instead of through the layout helpers. The
 * member controls already exist when the constructor body calls design(), which sets captions and
 * idle texts, fills the menus and then places everything from top to bottom. Captions that no
 * other code needs to reach are made on the way by fixedCaption(). Blocks of rows share a running
 * y that each loop advances, so the order of entries in a table is their order on screen.
 */
#include "windows/prodtest_window.h"

#include <string>
#include <tuple>
#include <utility>

#include "windows/design.h"

namespace skytally::prodtest {

// design() must run just once: a second call would make the fixed captions again under the same
// names.
Test::Test(forms::Registry& r) : forms::Form(r, std::string(kName)) { design(); }

namespace {

// Places a control by pixels (the window is laid out in twips).
void place(forms::Control& c, int x, int y, int width, int height) {
  // Callers think in pixels; all four values are scaled here, so a position already in twips must
  // not be passed in.
  constexpr int k = forms::kTwipsPerPixel;
  c.setGeometry({x * k, y * k, width * k, height * k});
}

// Two pixels more than kRowHeight, which leaves a gap between rows: a label at y 70 ends at 88 and
// the next begins at 90.
constexpr int kRow = 20;        // one line of captions and results
constexpr int kRowHeight = 18;  // a caption's or result's height
}  // namespace

// Makes the label during design() instead of as a member, so the returned reference is the direct
// way to it; design() ignores that reference.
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
  // The interval is set but the timer stays disabled, so opening the window starts no countdown.
  Watchdog.setInterval(25000);
  Watchdog.setEnabled(false);
  TstStatus.setCaption("Test Status: Stopped");
  TstStatus.setBackColor(banner::kStopped);
  TstStatus.setAlignment(forms::Label::Align::Center);
  TstTimeLog.setCaption("Test Time = 000 Sec");
  TstSatListHeading.setCaption(" CH          PRN        C/No");
  TstSatListHeading.setVisible(false);
  // Takes addresses because the list needs pointers to change the members themselves. TstFWdate is
  // left out since it gets its own idle text, with a leading blank, and so does not compare equal
  // to kIdle.
  for (forms::Label* l : {&TstSolution, &TstDate, &TstTime, &TstSetTime, &TstNavMode, &TstTTFF, &TstFWrev,
                          &TstSpeedCur, &TstSpeedAvg, &TstRateCur, &TstRateAvg, &TstFOM, &TstEHPE, &TstEVPE,
                          &TstEHVE, &TstE3DPE, &TstETE, &TstPosLat, &TstPosLon, &TstPosHgt}) {
    l->setCaption(kIdle);
  }
  TstFWdate.setCaption(" - - -");
  fraPosition.setCaption("Position");

  // The number files each entry in its menu's control array, so it has to stay in step with the
  // code that acts on that index.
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
  place(TstStatus, 8, 8, 664, 22);
  place(TstProgress, 8, 38, 500, 20);
  place(TstTimeLog, 518, 39, 154, kRowHeight);

  // The results of the first steps, a caption beside each.
  struct Result {
    // One table row: the new caption's control name, its text, and the existing field to place
    // beside it. The field is held by reference, so placing r.value moves the window's own label,
    // even through a const Result.
    const char* name;
    const char* caption;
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
  // After seven rows y has gone from 70 to 210, so the firmware date falls right under the
  // revision, without a caption of its own.
  place(TstFWdate, 90, y, 108, kRowHeight);

  place(fraPosition, 204, 66, 240, 176);
  // The rows start inside the frame, whose top is at 66. Steps of 50 put them at 96, 146 and 196;
  // the last ends at 214, above the frame's lower edge at 242.
  y = 96;
  for (const Result& r : {Result{"lblLat", "Latitude", TstPosLat}, Result{"lblLon", "Longitude", TstPosLon},
                          Result{"lblAlt", "Altitude", TstPosHgt}}) {
    fixedCaption(r.name, r.caption, 212, y, 64);
    place(r.value, 278, y, 162, kRowHeight);
    y += 2 * kRow + 10;
  }

  // The list's tab columns come every 80 pixels from its text.
  constexpr int kListLeft = 462;
  constexpr int kTextInset = 4;
  // Must equal the list's tab spacing, or the words drift away from the columns below them.
  constexpr int kColumn = 80;
  constexpr const char* kColumnWords[] = {"CH", "PRN", "C/No"};
  for (int i = 0; i < 3; ++i) {
    TstSatListColumn[i].setCaption(kColumnWords[i]);
    // The words begin at 466, 546 and 626. The last is cut to 50 wide and ends at 676; at 80 it
    // would reach 706, beyond the 680 pixel window.
    place(TstSatListColumn[i], kListLeft + kTextInset + i * kColumn, 70, i < 2 ? kColumn : 50, kRowHeight);
  }
  // Lies across the same strip as the three column words; it was made invisible above, so the two
  // do not overprint.
  place(TstSatListHeading, kListLeft, 70, 210, kRowHeight);
  place(TstSatList, kListLeft, 90, 210, 212);

  // Speed and climb rate, current and average.
  fixedCaption("lblCurrent", "Current", 110, 310, 70);
  fixedCaption("lblAverage", "Average", 184, 310, 70);
  y = 310 + kRow;
  // The tuple types are spelled out to keep the labels as references; deduced types would ask for
  // copies of the labels. Each row puts the current value at x 110 and the average at 184, under
  // the two heads.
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
  // Six rows from 310 put the last at 410, ending at 428, just above the buttons at 432. A seventh
  // would run into the height of the buttons, though to the right of them.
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

}  // namespace skytally::prodtest
