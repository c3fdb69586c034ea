#pragma once
// The production test's windows as far as the rest of the program reaches
// them: the Test window's result labels, time, progress and satellite list;
// the test options' site choice.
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

  forms::Label& TstStatus = make<forms::Label>("TstStatus");
  forms::Label& TstNavMode = make<forms::Label>("TstNavMode");
  forms::Label& TstPosHgt = make<forms::Label>("TstPosHgt");
  forms::Label& TstPosLat = make<forms::Label>("TstPosLat");
  forms::Label& TstPosLon = make<forms::Label>("TstPosLon");
  forms::Label& TstSpeedCur = make<forms::Label>("TstSpeedCur");
  forms::Label& TstDate = make<forms::Label>("TstDate");
  forms::Label& TstEHPE = make<forms::Label>("TstEHPE");
  forms::Label& TstEVPE = make<forms::Label>("TstEVPE");
  forms::Label& TstETE = make<forms::Label>("TstETE");
  forms::Label& TstFWrev = make<forms::Label>("TstFWrev");
  forms::Label& TstFWdate = make<forms::Label>("TstFWdate");
  forms::Label& TstE3DPE = make<forms::Label>("TstE3DPE");
  forms::Label& TstEHVE = make<forms::Label>("TstEHVE");
  forms::Label& TstFOM = make<forms::Label>("TstFOM");
  forms::Label& TstRateAvg = make<forms::Label>("TstRateAvg");
  forms::Label& TstRateCur = make<forms::Label>("TstRateCur");
  forms::Label& TstSetTime = make<forms::Label>("TstSetTime");
  forms::Label& TstSolution = make<forms::Label>("TstSolution");
  forms::Label& TstSpeedAvg = make<forms::Label>("TstSpeedAvg");
  forms::Label& TstTime = make<forms::Label>("TstTime");
  forms::Label& TstTTFF = make<forms::Label>("TstTTFF");
  forms::Label& TstTimeLog = make<forms::Label>("TstTimeLog");
  forms::ProgressBar& TstProgress = make<forms::ProgressBar>("TstProgress");
  forms::ListBox& TstSatList = make<forms::ListBox>("TstSatList");

 private:
  [[maybe_unused]] Program& p_;
};

class TestOptions : public forms::Form {
 public:
  static constexpr std::string_view kName = "TestOptions";
  TestOptions(forms::Registry& r, Program& p);

  // Test site: 0 "Dunmore", 1 "KLT".
  forms::ControlArray<forms::OptionButton>& OpTestLocation =
      makeArray<forms::OptionButton>("OpTestLocation", 0, 1);

 private:
  [[maybe_unused]] Program& p_;
};

}  // namespace skytally::prodtest
