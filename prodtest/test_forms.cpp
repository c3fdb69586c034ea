#include "prodtest/test_forms.h"

#include "app/program.h"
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

forms::Label& Test::fixedCaption(std::string name, std::string text) {
  forms::Label& l = make<forms::Label>(std::move(name));
  l.setCaption(std::move(text));
  return l;
}

void Test::design() {
  setCaption("Velmira USB GPS System Test : ZR41-K200-009.DM Rev A");
  TstRun.setCaption("RUN");
  TstStop.setCaption("STOP");
  Watchdog.setInterval(25000);
  Watchdog.setEnabled(false);
  TstStatus.setCaption("Test Status: Stopped");
  TstStatus.setBackColor(banner::kStopped);
  TstStatus.setAlignment(forms::Label::Align::Center);
  TstTimeLog.setCaption("Test Time = 000 Sec");
  TstSatListHeading.setCaption(" CH          PRN        C/No");
  for (forms::Label* l : {&TstSolution, &TstDate, &TstTime, &TstSetTime, &TstNavMode, &TstTTFF, &TstFWrev,
                          &TstSpeedCur, &TstSpeedAvg, &TstRateCur, &TstRateAvg, &TstFOM, &TstEHPE, &TstEVPE,
                          &TstEHVE, &TstE3DPE, &TstETE, &TstPosLat, &TstPosLon, &TstPosHgt}) {
    l->setCaption(kIdle);
  }
  TstFWdate.setCaption(" - - -");
  fraPosition.setCaption("Position");

  menuItem(mnuTestFileType, mnuTestFile, 0, "&Run Test");
  menuItem(mnuTestFileType, mnuTestFile, 1, "&Goto Skytally");
  menuItem(mnuTestFileType, mnuTestFile, 2, "E&xit");
  menuItem(mnuTestOptionsType, mnuTestOptions, 0, "&Set Test Options...");
  menuItem(mnuTestOptionsType, mnuTestOptions, 1, "&Power Up USB");
  menuItem(mnuTestOptionsType, mnuTestOptions, 2, "&Log Test Data to a File...");
  menuItem(mnuTestOptionsType, mnuTestOptions, 3, "&Number of Loops to Run...");
  menuItem(mnuTestHelpType, mnuTestHelp, 0, "&How to Run the Test...");
  menuItem(mnuTestHelpType, mnuTestHelp, 1, "&About");

  using forms::layout::column;
  using forms::layout::grid;
  using forms::layout::group;
  using forms::layout::item;
  using forms::layout::row;
  using forms::layout::stretch;
  setLayout(column({
      item(TstStatus),
      row({item(TstProgress, 1), TstTimeLog}),
      row({grid(2, {fixedCaption("lblSolution", "Solution is:"), TstSolution, fixedCaption("lblDate", "Date:"), TstDate,
                    fixedCaption("lblTime", "Time:"), TstTime, fixedCaption("lblSetTime", "Set Time:"), TstSetTime,
                    fixedCaption("lblNavMode", "Nav Mode:"), TstNavMode, fixedCaption("lblTTFF", "TTFF:"), TstTTFF,
                    fixedCaption("lblFWrev", "FW Rev:"), TstFWrev, stretch(), TstFWdate}),
           group(fraPosition, {grid(2, {fixedCaption("lblLat", "Latitude"), TstPosLat, fixedCaption("lblLon", "Longitude"),
                                        TstPosLon, fixedCaption("lblAlt", "Altitude"), TstPosHgt})}),
           column({TstSatListHeading, item(TstSatList, 1)})}),
      row({column({grid(3, {stretch(), fixedCaption("lblCurrent", "Current"), fixedCaption("lblAverage", "Average"),
                            fixedCaption("lblSpeed", "Speed:"), TstSpeedCur, TstSpeedAvg,
                            fixedCaption("lblRate", "Climb Rate:"), TstRateCur, TstRateAvg}),
                   stretch()}),
           grid(2, {fixedCaption("lblFOM", "Figure of Merit:"), TstFOM, fixedCaption("lblEHPE", "Expected Horz. Pos. Error:"),
                    TstEHPE, fixedCaption("lblEVPE", "Expected Vert. Pos. Error:"), TstEVPE,
                    fixedCaption("lblEHVE", "Expected Horz. Vel. Error:"), TstEHVE,
                    fixedCaption("lblE3DPE", "Expected 3D Pos. Error:"), TstE3DPE,
                    fixedCaption("lblETE", "Expected Time Error:"), TstETE})}),
      row({TstRun, TstStop, stretch()}),
  }));
  ui::useWindowBackground(*this);
}

void Test::Form_Initialize() {
  // Every step runs whatever the one before did.
  (void)WritePort(p_, FixturePort::kControl, FixturePort::kAllOutputs);
  link::Delay(p_, 100);
  (void)WritePort(p_, FixturePort::kRelays, FixturePort::kAllOff);
  GpibSetup(p_);
  p_.forms.get<SampleMain>();
  p_.options();
  const std::string site = commands::ReadIniValue(p_, commands::ini::TestAt);
  if (site == "DUNMORE") {
    p_.testOptions().OpTestLocation[0].setValue(true);
  } else if (site == "KLT") {
    p_.testOptions().OpTestLocation[1].setValue(true);
  }
}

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
  for (const auto& [i, mode] : TstOpPrintMode) mode->setEnabled(false);

  using forms::layout::column;
  using forms::layout::group;
  using forms::layout::row;
  using forms::layout::stretch;
  setLayout(column({group(Frame1, {row({group(Frame3, {OpTestLocation[0], OpTestLocation[1], stretch()}),
                                        group(Frame2, {OpUutType[0], OpUutType[1], OpUutType[2]})}),
                                   row({column({TstOpPrintMode[0], TstOpPrintMode[1], TstOpPrintMode[2]}),
                                        column({TstOpPrinterOn, stretch()})})})}));
  ui::useWindowBackground(*this);

  OpTestLocation.onClick = [this](int i) { OpTestLocation_Click(i); };
  TstOpPrinterOn.onClick = [this] { TstOpPrinterOn_Click(); };
  mnuFileType.onClick = [this](int i) { mnuFileType_Click(i); };
}

void TestOptions::OpTestLocation_Click(int index) {
  if (index == 0) commands::WriteIniValue(p_, commands::ini::TestAt, "DUNMORE");
  if (index == 1) commands::WriteIniValue(p_, commands::ini::TestAt, "KLT");
}

void TestOptions::TstOpPrinterOn_Click() {
  const bool on = TstOpPrinterOn.value() == 1;
  for (const auto& [i, mode] : TstOpPrintMode) mode->setEnabled(on);
}

void TestOptions::mnuFileType_Click(int) {
  hide();
  p_.testForm().show();
}

}  // namespace skytally::prodtest
