#pragma once
// The About box and the splash window.
#include <string>
#include <string_view>

#include "platform/forms/form.h"
#include "platform/system_keys.h"

namespace skytally {
struct Program;
}

namespace skytally::ui {

class frmAbout : public forms::Form {
 public:
  static constexpr std::string_view kName = "frmAbout";
  frmAbout(forms::Registry& r, Program& p);

  forms::Label& picIcon = make<forms::Label>("picIcon");
  forms::Label& lblTitle = make<forms::Label>("lblTitle");
  forms::Label& lblVersion = make<forms::Label>("lblVersion");
  forms::Label& lblDescription = make<forms::Label>("lblDescription");
  forms::Label& lblDisclaimer = make<forms::Label>("lblDisclaimer");
  forms::CommandButton& cmdOK = make<forms::CommandButton>("cmdOK");
  forms::CommandButton& cmdSysInfo = make<forms::CommandButton>("cmdSysInfo");

 private:
  void Form_Load();
  Program& p_;
};

class frmSplash : public forms::Form {
 public:
  static constexpr std::string_view kName = "frmSplash";
  frmSplash(forms::Registry& r, Program& p);

  forms::Frame& Frame1 = make<forms::Frame>("Frame1");
  forms::Label& imgLogo = make<forms::Label>("imgLogo");
  forms::Label& lblProductName = make<forms::Label>("lblProductName");
  forms::Label& lblPlatform = make<forms::Label>("lblPlatform");
  forms::Label& lblLicenseTo = make<forms::Label>("lblLicenseTo");
  forms::Label& lblWarning = make<forms::Label>("lblWarning");
  forms::Label& lblCopyright = make<forms::Label>("lblCopyright");
  forms::CommandButton& Spalsh_ok = make<forms::CommandButton>("Spalsh_ok");

 private:
  Program& p_;
};

// Starts the system-information tool named in the system keys, or says that
// there is none.
void StartSysInfo(Program& p);

// One value of the system keys as text: a string without its terminating
// zero byte, a 32-bit number in decimal. False (and an empty text) when the
// value is missing; other types leave `value` as it was.
bool GetKeyValue(Program& p, platform::KeyRoot root, std::string_view key, std::string_view name,
                 std::string& value);

// Where the About box finds the tool: the program file itself.
void SetSystemInfoTool(Program& p, std::string_view programPath);

}  // namespace skytally::ui
