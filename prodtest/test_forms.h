#pragma once
// The production test's windows: the operator's Test window (results, RUN,
// STOP, the watchdog and the File, Options and Help menus), the test options
// (site, UUT type, print modes).
#include <string_view>

#include "platform/forms/form.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

class Test : public forms::Form {
 public:
  static constexpr std::string_view kName = "Test";
  Test(forms::Registry& r, Program& p);

  forms::CommandButton& TstRun = make<forms::CommandButton>("TstRun");
  forms::CommandButton& TstStop = make<forms::CommandButton>("TstStop");
  forms::Timer& Watchdog = make<forms::Timer>("Watchdog");
  forms::Label& TstStatus = make<forms::Label>("TstStatus");
  forms::Label& TstTimeLog = make<forms::Label>("TstTimeLog");
  forms::ProgressBar& TstProgress = make<forms::ProgressBar>("TstProgress");
  // The list's heading as designed; spaced by blanks, its words cannot stand
  // over the list's tab columns in a proportional font, so it stays hidden
  // and TstSatListColumn shows a word over each column instead.
  forms::Label& TstSatListHeading = make<forms::Label>("TstSatListHeading");
  forms::ControlArray<forms::Label>& TstSatListColumn = makeArray<forms::Label>("TstSatListColumn", 0, 2);
  forms::ListBox& TstSatList = make<forms::ListBox>("TstSatList");

  // Result fields, written by the test steps and the decoders.
  forms::Label& TstSolution = make<forms::Label>("TstSolution");
  forms::Label& TstDate = make<forms::Label>("TstDate");
  forms::Label& TstTime = make<forms::Label>("TstTime");
  forms::Label& TstSetTime = make<forms::Label>("TstSetTime");
  forms::Label& TstNavMode = make<forms::Label>("TstNavMode");
  forms::Label& TstTTFF = make<forms::Label>("TstTTFF");
  forms::Label& TstFWrev = make<forms::Label>("TstFWrev");
  forms::Label& TstFWdate = make<forms::Label>("TstFWdate");
  forms::Label& TstSpeedCur = make<forms::Label>("TstSpeedCur");
  forms::Label& TstSpeedAvg = make<forms::Label>("TstSpeedAvg");
  forms::Label& TstRateCur = make<forms::Label>("TstRateCur");
  forms::Label& TstRateAvg = make<forms::Label>("TstRateAvg");
  forms::Label& TstFOM = make<forms::Label>("TstFOM");
  forms::Label& TstEHPE = make<forms::Label>("TstEHPE");
  forms::Label& TstEVPE = make<forms::Label>("TstEVPE");
  forms::Label& TstEHVE = make<forms::Label>("TstEHVE");
  forms::Label& TstE3DPE = make<forms::Label>("TstE3DPE");
  forms::Label& TstETE = make<forms::Label>("TstETE");
  forms::Frame& fraPosition = make<forms::Frame>("fraPosition");
  forms::Label& TstPosLat = make<forms::Label>("TstPosLat");
  forms::Label& TstPosLon = make<forms::Label>("TstPosLon");
  forms::Label& TstPosHgt = make<forms::Label>("TstPosHgt");

  forms::MenuItem& mnuTestFile = menu(nullptr, "mnuTestFile", "&File");
  forms::ControlArray<forms::MenuItem>& mnuTestFileType = menuArray("mnuTestFileType");
  forms::MenuItem& mnuTestOptions = menu(nullptr, "mnuTestOptions", "&Options");
  forms::ControlArray<forms::MenuItem>& mnuTestOptionsType = menuArray("mnuTestOptionsType");
  forms::MenuItem& mnuTestHelp = menu(nullptr, "mnuTestHelp", "&Help");
  forms::ControlArray<forms::MenuItem>& mnuTestHelpType = menuArray("mnuTestHelpType");

  // The elapsed seconds the watchdog saw at its last tick (0 at RUN).
  long WatchdogLastSeconds = 0;

 private:
  // A fixed caption beside a result field, placed in pixels.
  forms::Label& fixedCaption(std::string name, std::string text, int x, int y, int width);
  void design();
  void Form_Initialize();
  void Form_Load();

  Program& p_;
};

class TestOptions : public forms::Form {
 public:
  static constexpr std::string_view kName = "TestOptions";
  TestOptions(forms::Registry& r, Program& p);

  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  forms::Frame& Frame3 = make<forms::Frame>("Frame3");
  // Test site: 0 "Dunmore", 1 "KLT".
  forms::ControlArray<forms::OptionButton>& OpTestLocation =
      makeArray<forms::OptionButton>("OpTestLocation", 0, 1);
  forms::Frame& Frame2 = make<forms::Frame>("Frame2");
  // UUT type: 0 the serial Velmira, 1 the USB Velmira, 2 the Ombrel.
  forms::ControlArray<forms::OptionButton>& OpUutType = makeArray<forms::OptionButton>("OpUutType", 0, 2);
  forms::ControlArray<forms::OptionButton>& TstOpPrintMode = makeArray<forms::OptionButton>("TstOpPrintMode", 0, 2);
  forms::CheckBox& TstOpPrinterOn = make<forms::CheckBox>("TstOpPrinterOn");
  forms::MenuItem& mnuFile = menu(nullptr, "mnuFile", "&File");
  forms::ControlArray<forms::MenuItem>& mnuFileType = menuArray("mnuFileType");

 private:
  void OpTestLocation_Click(int index);
  void TstOpPrinterOn_Click();
  void mnuFileType_Click(int index);

  Program& p_;
};

}  // namespace skytally::prodtest
