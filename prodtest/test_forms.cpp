#include "prodtest/test_forms.h"

#include "app/program.h"

namespace skytally::prodtest {

namespace {
constexpr const char* kIdle = "- - -";
}

Test::Test(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Skytally - Production Test");
  for (forms::Label* l : {&TstNavMode, &TstPosHgt, &TstPosLat, &TstPosLon, &TstSpeedCur, &TstDate, &TstEHPE,
                          &TstEVPE, &TstETE, &TstFWrev, &TstFWdate, &TstE3DPE, &TstEHVE, &TstFOM, &TstRateAvg,
                          &TstRateCur, &TstSetTime, &TstSolution, &TstSpeedAvg, &TstTime, &TstTTFF}) {
    l->setCaption(kIdle);
  }
  onLoad = [this] {
    TstStatus.setCaption("Test Status: Stopped");
    TstTimeLog.setCaption("Test Time = 000 sec");
  };
}

TestOptions::TestOptions(forms::Registry& r, Program& p) : forms::Form(r, std::string(kName)), p_(p) {
  setCaption("Test Options");
  OpTestLocation[0].setCaption("Dunmore");
  OpTestLocation[1].setCaption("KLT");
}

}  // namespace skytally::prodtest
