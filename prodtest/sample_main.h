#pragma once
// The USB sample application: a small window that opens the receiver on USB
// itself, through the HID module and without the USB control, switches its
// power, polls its input reports on a timer and hands the sentences and
// packets to the program's receive dispatch; and the dialog that holds the
// receiver's vendor and product ID.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/forms/form.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

class SampleMain : public forms::Form {
 public:
  static constexpr std::string_view kName = "SampleMain";
  SampleMain(forms::Registry& r, Program& p);

  forms::MenuItem& mFile = menu(nullptr, "mFile", "&File");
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
  forms::Timer& Timer1 = make<forms::Timer>("Timer1");

  // The receiver's power as this window last switched it, and whether its
  // serial port is open.
  bool powerOn() const { return power_; }
  bool PortIsOpen() const { return portIsOpen_; }

 private:
  void Form_Load();
  void cmdRun_Click();
  void cmdStop_Click();
  void cmdPowerControl_Click();
  void mAbout_Click();
  void mExit_Click();
  // Opens the window's serial port on COM1 or COM2; false (menu checks
  // left) when it cannot.
  bool openComm(int port);
  bool closeComm();
  void checkComm(int port);

  Program& p_;
  bool power_ = false;
  bool portIsOpen_ = false;
};

class Velmira_ID : public forms::Form {
 public:
  static constexpr std::string_view kName = "Velmira_ID";
  Velmira_ID(forms::Registry& r, Program& p);

  forms::Label& VendorIDLabel = make<forms::Label>("VendorIDLabel");
  forms::Label& ProductIDLabel = make<forms::Label>("ProductIDLabel");
  // 0 vendor ID, 1 product ID, in hex digits.
  forms::ControlArray<forms::TextBox>& txtHexNum = makeArray<forms::TextBox>("txtHexNum", 0, 1);
  forms::CommandButton& OKButton = make<forms::CommandButton>("OKButton");
  forms::CommandButton& CancelButton = make<forms::CommandButton>("CancelButton");

  // True: Set Parameters (the IDs can be changed); False: Display Info.
  bool EditMode = false;

  void Form_Activate();

 private:
  void txtHexNum_Change(int index);
  void OKButton_Click();

  Program& p_;
  bool busy_ = false;
};

// File > Open Connection: finds and opens the receiver by the IDs set, reads
// its report lengths and starts it; the status says "True", or "False" and
// why not.
void OpenHidDevice(Program& p);
// The close sequence: the receiver is given up.
void CloseHid(Program& p);
// One timer pass: reads every report that waits, turns each new one's bytes
// into a sentence or a packet, acknowledges it, and dispatches each sentence
// it completed, in order. With no receiver to read (none open, or it went
// away) the timer stops and the status says why.
void ReadHidReports(Program& p);
// The data bytes of one report into the sentence; and into the binary
// framer and the packet text.
void ReportBytesToText(Program& p, std::span<const std::uint8_t> data);
void HexReportToBinary(Program& p, std::span<const std::uint8_t> data);

// Shows the ID dialog in edit mode (Options > Set Parameters) or display mode.
void ShowVelmiraId(Program& p, bool editMode);

// Shows the sample application's window, as the View menu would.
void ShowSampleMain(Program& p);

}  // namespace skytally::prodtest
