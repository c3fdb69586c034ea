#include "ui/command_menus.h"

#include <string>
#include <string_view>

#include "commands/builders.h"
#include "commands/run_choice.h"
#include "decode/keldor_decoder.h"
#include "link/delay.h"
#include "state/program.h"
#include "ui/hourglass.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/reset_displays.h"
#include "ui/views.h"
#include "windows/sample_main.h"

namespace skytally::ui {

namespace {

constexpr std::string_view kNotRunning = "Unable to execute - You must be in RUN Mode!";
constexpr std::string_view kNotRunningTitle = "ERROR";
// The receiver restarts into the "@@" protocol; the rate command waits for it.
constexpr std::int32_t kKeldorRestartMs = 5000;

// Messages item 5: the menu's restart, then every display back to idle.
void restart(Program& p) {
  commands::SendMsg1303(p, 0);
  ResetDisplays(p);
}

// Messages item 12: restarts the receiver into the "@@" protocol and sets the
// program up for it: the binary commands and entry buttons give way to the
// Keldor menu, then the position message is asked for once a second.
void switchToKeldor(Program& p) {
  Hourglass hourglass(p);
  commands::SendMsg1303(p, 0);
  ResetDisplays(p);
  p.rx.KeldorSwitchedToBinary = 0;
  {
    NavigationFm& nav = p.nav();
    nav.mnuMessage.setEnabled(false);
    for (int i = 12; i <= 14; ++i) nav.mnuMessageType[i].setEnabled(false);
    nav.mnuKeldor.setEnabled(true);
  }
  ShowNativeEntries(p);
  p.channels().Channel_List_Lbl.setCaption(std::string(decode::kKeldorChannelListHeader));
  link::Delay(p, kKeldorRestartMs);
  if (p.hooks.SendKeldorMsg) p.hooks.SendKeldorMsg(commands::FrameKeldorMsg("Ea01"));
}

// Messages item 14: its prompts and waits under the hourglass.
void setSerialAndDate(Program& p) {
  Hourglass hourglass(p);
  commands::SetSerialAndDate(p);
}

struct MessageItem {
  void (*action)(Program&);
  bool keldorOnly;  // hidden unless the build has the Keldor option
};

// Item i of the Messages menu.
constexpr MessageItem kMessageItems[] = {
    {commands::SendMsg1102, false},       // "&1 - Enable 1102 Msg"
    {commands::SendMsg1003, false},       // "&2 - Enable 1003 Msg"
    {commands::SendMsg1012, false},       // "&3 - Enable 1012 Msg"
    {commands::SendMsg1136, false},       // "&4 - Enable 1136 Msg"
    {commands::SendMsg1300, false},       // "&5 - Send BIT (1300)"
    {restart, false},                     // "&6 - Send RESTART (1303)"
    {commands::SendMsg1304, false},       // "&7 - Send Factory Test (1304)"
    {commands::SendMsg1000Query, false},  // "&8 - Get 1000 Msg"
    {commands::SendMsg1011Query, false},  // "&9 - Get 1011 Msg"
    {commands::SendMsg1002Query, false},  // "&A - Get 1002 Msg"
    {commands::SendMsg1102Query, false},  // "&B - Get 1102 Msg"
    {commands::SendMsg1136Query, false},  // "&C - Get 1136 Msg"
    {switchToKeldor, true},               // "&D - Enable Keldor @@ Protocol"
    {commands::SendMsg1138Query, true},   // "&E - Get 1138 Msg"
    {setSerialAndDate, true},             // "&F - Set SN and MFG Date"
};

constexpr int kOptionsItems = 3;

void checkOptionsItem(Program& p, int index) {
  NavigationFm& nav = p.nav();
  for (int i = 0; i < kOptionsItems; ++i) nav.MnuOptionsType[i].setChecked(i == index);
}

// The entries a replay refills from the recording's settings file.
void clearEntriesForReplay(Program& p) {
  {
    NavigationFm& nav = p.nav();
    for (forms::Label* label :
         {&nav.NavUTCOffset, &nav.NavUTCMin, &nav.NavUTCHr, &nav.NavUTCDay, &nav.NavUTCMonth, &nav.NavUTCYear}) {
      label->setCaption("");
    }
    for (forms::TextBox* entry :
         {&nav.NavInitPosLAT, &nav.NavInitPosLON, &nav.NavInitPosALT, &nav.NavInitVelSpd, &nav.NavInitVelDir}) {
      entry->setText("");
    }
  }
  p.satellites().SatMaskAngEntry.setText("");
  ErrorFm& err = p.errors();
  err.ErrEHPE_Entry.setText("");
  err.ErrEVPE_Entry.setText("");
}

}  // namespace

void mnuMessageType_Click(Program& p, int index) {
  if (!p.running()) {
    p.prompts.messageBox(kNotRunning, platform::MsgButtons::Ok, platform::MsgIcon::None, kNotRunningTitle);
    return;
  }
  if (index < 0 || index >= static_cast<int>(std::size(kMessageItems))) return;
  const MessageItem& item = kMessageItems[index];
  if (item.keldorOnly && !p.config.keldorOption) return;
  item.action(p);
}

void MnuOptionsType_Click(Program& p, int index) {
  // What runs and what File > Run does next change only with a file chosen
  // here (the choice's own rules): a look at the options keeps both.
  p.rx.SuppressMsg1000 = 0;
  p.rx.SuppressMsg1002 = 0;
  p.rx.SuppressMsg1003 = 0;
  p.rx.SuppressMsg1012 = 0;
  p.rx.SuppressMsg1102 = 0;
  p.rx.SuppressMsg1108 = 0;
  switch (index) {
    case 0:
      p.options().show();
      checkOptionsItem(p, 0);
      break;
    case 1:
      p.nav().NavReplayControl.setVisible(false);
      if (p.hooks.RecordLiveData) p.hooks.RecordLiveData();
      checkOptionsItem(p, 1);
      break;
    case 2:
      if (p.hooks.OpenReplayFile) p.hooks.OpenReplayFile();
      checkOptionsItem(p, 2);
      // The replay refills them from its recording's settings; a cancelled
      // choice keeps them.
      if (p.rec.FileDialogCancelled() != 1) clearEntriesForReplay(p);
      break;
    default:
      break;
  }
  (void)commands::TakeFileDialogCancelled(p);
}

void MnuWindowType_Click(Program& p, int index) {
  switch (index) {
    case 0:
      p.satellites().show();
      // A window made afresh after its close box has its entries as designed.
      ShowNativeEntries(p);
      break;
    case 1:
      p.channels().show();
      break;
    case 2:
      p.errors().show();
      ShowNativeEntries(p);
      break;
    case 3:
      p.forms.get<prodtest::SampleMain>().show();
      break;
    case 4:
      p.outerSpace().show();
      break;
    default:
      break;
  }
}

}  // namespace skytally::ui
