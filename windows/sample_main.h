/*
 * Creates the whole window through default member initializers: the Form base is constructed
 * first, then the members call menu() and make() in the order they are declared, and only then
 * does the constructor body run. The menus are complete with their captions here, while the
 * buttons get theirs in the constructor.
 */
#pragma once
// The USB sample application's window: Run, Stop, Power, its status and
// its report timer.
#include <string_view>

#include "platform/forms/form.h"

namespace skytally::prodtest {

class SampleMain : public forms::Form {
 public:
  static constexpr std::string_view kName = "SampleMain";
  explicit SampleMain(forms::Registry& r);

  forms::MenuItem& mFile = menu(nullptr, "mFile", "&File");
  // Passing &mFile hangs the entry under that menu, whereas nullptr makes a top-level one. A
  // parent must therefore be declared before its entries, or its reference would be used before it
  // is bound.
  forms::MenuItem& mOpen = menu(&mFile, "mOpen", "&Open Connection");
  forms::MenuItem& mClose = menu(&mFile, "mClose", "&Close Connection");
  forms::MenuItem& mFileSep = menu(&mFile, "mFileSep", "-");
  forms::MenuItem& mExit = menu(&mFile, "mExit", "E&xit");
  forms::MenuItem& mOptions = menu(nullptr, "mOptions", "&Options");
  forms::MenuItem& mComm1 = menu(&mOptions, "mComm1", "COM&1");
  forms::MenuItem& mComm2 = menu(&mOptions, "mComm2", "COM&2");
  forms::MenuItem& mCommNone = menu(&mOptions, "mCommNone", "&None");
  forms::MenuItem& mOptionsSep = menu(&mOptions, "mOptionsSep", "-");
  forms::MenuItem& mSetParameters = menu(&mOptions, "mSetParameters", "&Set Parameters");
  forms::MenuItem& mDisplay = menu(nullptr, "mDisplay", "&Display");
  forms::MenuItem& mDisplayVelmiraInfo = menu(&mDisplay, "mDisplayVelmiraInfo", "&Velmira Info");
  forms::MenuItem& mHelp = menu(nullptr, "mHelp", "&Help");
  forms::MenuItem& mAbout = menu(&mHelp, "mAbout", "&About");

  forms::CommandButton& cmdRun = make<forms::CommandButton>("cmdRun");
  forms::CommandButton& cmdStop = make<forms::CommandButton>("cmdStop");
  forms::CommandButton& cmdPowerControl = make<forms::CommandButton>("cmdPowerControl");
  forms::Label& Status = make<forms::Label>("Status");
  // The constructor gives it an interval but leaves it disabled, so it does not tick until other
  // code starts it.
  forms::Timer& Timer1 = make<forms::Timer>("Timer1");
};

}  // namespace skytally::prodtest
