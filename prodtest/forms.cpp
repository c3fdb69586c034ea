/*
 * Connects the Test and test options windows to their handlers and puts the Test window into its
 * idle state. Initializing it also readies the bench: the relay port is programmed and switched
 * off, the meter's bus is set up, and the stored test location is selected in the options. The
 * location goes round through the ini file, written on a click and read back when the Test window
 * is next initialized.
 */
#include "prodtest/forms.h"

#include <tuple>

#include "commands/settings_ini.h"
#include "link/delay.h"
#include "prodtest/core.h"
#include "prodtest/fixture.h"
#include "prodtest/meter.h"
#include "prodtest/sample_main.h"
#include "prodtest/window.h"
#include "state/program.h"
#include "ui/options_form.h"

namespace skytally::prodtest {

namespace {

void formInitialize(Program& p) {
  // Every step runs whatever the one before did.
  (void)WritePort(p, FixturePort::kControl, FixturePort::kAllOutputs);
  link::Delay(p, 100);
  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  GpibSetup(p);
  p.forms.get<SampleMain>();
  p.options();
  const std::string site = commands::ReadIniValue(p, commands::ini::TestAt);
  // The texts and indexes must match those in opTestLocationClick. The comparison is exact; an
  // empty or unknown value selects nothing.
  if (site == "DUNMORE") {
    p.testOptions().OpTestLocation[0].setValue(true);
  } else if (site == "KLT") {
    p.testOptions().OpTestLocation[1].setValue(true);
  }
}

void formLoad(Test& f) {
  for (forms::Label* l : {&f.TstSolution, &f.TstDate, &f.TstTime, &f.TstSetTime, &f.TstTTFF, &f.TstFWrev,
                          &f.TstSpeedCur, &f.TstSpeedAvg, &f.TstRateCur, &f.TstRateAvg, &f.TstFOM, &f.TstEHPE,
                          &f.TstEVPE, &f.TstEHVE, &f.TstE3DPE, &f.TstETE, &f.TstPosLat, &f.TstPosLon, &f.TstPosHgt}) {
    l->setCaption(Test::kIdle);
  }
  f.TstProgress.setValue(0);
  f.TstSatList.clear();
  f.TstStatus.setCaption("Test Status: Stopped");
  f.TstStatus.setBackColor(banner::kStopped);
  f.TstTimeLog.setCaption("Test Time = 000 sec");
}

void opTestLocationClick(Program& p, int index) {
  if (index == 0) commands::WriteIniValue(p, commands::ini::TestAt, "DUNMORE");
  if (index == 1) commands::WriteIniValue(p, commands::ini::TestAt, "KLT");
}

// The print mode choices can be used only while the printer option is on, that is, while its value
// is 1.
void tstOpPrinterOnClick(TestOptions& f) {
  const bool on = f.TstOpPrinterOn.value() == 1;
  for (const auto& [i, mode] : f.TstOpPrintMode) mode->setEnabled(on);
}

void mnuFileTypeClick(Program& p, TestOptions& f) {
  f.hide();
  p.testForm().show();
}

}  // namespace

// The handlers hold p by reference, so the program state must outlive the window.
void AttachTest(Program& p, Test& f) {
  // A new window: the watchdog has seen no time yet.
  p.test.WatchdogLastSeconds = 0;
  f.onInitialize = [&p] { formInitialize(p); };
  f.onLoad = [&f] { formLoad(f); };
  // The flag passed in is left untouched, so this handler does not itself decide whether the
  // window may close.
  f.onUnload = [&p](bool&) { Form_QueryUnload(p); };
  f.TstRun.onClick = [&p] { TstRun_Click(p); };
  f.TstStop.onClick = [&p] { TstStop_Click(p); };
  f.Watchdog.onTimer = [&p] { Watchdog_Timer(p); };
  f.mnuTestFileType.onClick = [&p](int i) { mnuTestFileType_Click(p, i); };
  f.mnuTestOptionsType.onClick = [&p](int i) { mnuTestOptionsType_Click(p, i); };
  f.mnuTestHelpType.onClick = [&p](int i) { mnuTestHelpType_Click(p, i); };
}

void AttachTestOptions(Program& p, TestOptions& f) {
  f.OpTestLocation.onClick = [&p](int i) { opTestLocationClick(p, i); };
  f.TstOpPrinterOn.onClick = [&f] { tstOpPrinterOnClick(f); };
  // The index is ignored: each entry of this menu hides the options and returns to the Test
  // window.
  f.mnuFileType.onClick = [&p, &f](int) { mnuFileTypeClick(p, f); };
}

}  // namespace skytally::prodtest
