#pragma once
// The production test's operator window: results, RUN, STOP, the watchdog and
// the File, Options and Help menus.
#include <string>
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::prodtest {

// Back colours of the status banner.
namespace banner {
inline constexpr forms::Color kUnderWay = 0x00FFFF;  // yellow
inline constexpr forms::Color kFailed = 0x0000FF;    // red
inline constexpr forms::Color kPassed = 0x00FF00;    // green
inline constexpr forms::Color kStopped = 0xC0C0C0;   // light grey
}  // namespace banner

class Test : public forms::Form {
 public:
  static constexpr std::string_view kName = "Test";
  explicit Test(forms::Registry& r);

  // What a result field shows before a test has written it.
  static constexpr const char* kIdle = "- - -";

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

 private:
  // A fixed caption beside a result field, placed in pixels.
  forms::Label& fixedCaption(std::string name, std::string text, int x, int y, int width);
  void design();
};

}  // namespace skytally::prodtest
