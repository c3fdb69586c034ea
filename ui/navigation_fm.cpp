#include "ui/navigation_fm.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "commands/settings_ini.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "ui/command_menus.h"
#include "ui/data_entry.h"
#include "ui/gps_form.h"
#include "ui/keldor_menu.h"
#include "ui/main_menus.h"
#include "ui/options_form.h"
#include "ui/receive_timer.h"
#include "ui/replay_controls.h"
#include "ui/run_stop.h"
#include "ui/set_rcvr.h"
#include "ui/startup.h"
#include "ui/views.h"
#include "windows/prodtest_window.h"
#include "windows/sample_main.h"

namespace skytally::ui {

namespace {

// The number of a stored text: its leading number, rounded to a whole one.
std::int64_t numberOf(std::string_view text) { return numtext::roundHalfEven(numtext::leadingNumber(text)); }

int clampToInt(std::int64_t v) {
  return static_cast<int>(
      std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void loadSettings(Program& p, NavigationFm& f) {
  // The file is read once; its values are applied in the load's order.
  namespace ini_key = commands::ini;
  const auto& order = commands::kMainWindowLoadOrder;
  const std::vector<std::string> stored = commands::ReadIniValues(p, order);
  auto ini = [&](commands::IniKey key) -> const std::string& {
    const auto at = std::find_if(order.begin(), order.end(), [&](const commands::IniKey& k) {
      return k.section == key.section && k.key == key.key;
    });
    return stored[static_cast<std::size_t>(at - order.begin())];
  };
  // Option clicks and the port choice run inside this step and may show
  // boxes, so each row looks its windows up afresh.
  auto utc = [&](commands::IniKey key, forms::Label& label, forms::UpDown& updown) {
    label.setCaption(ini(key));
    updown.setValue(clampToInt(numberOf(label.caption())));
  };
  utc(ini_key::InitUtcOffset, f.NavUTCOffset, f.NavUTCOffsetUpDown);
  utc(ini_key::InitUtcMinute, f.NavUTCMin, f.NavUTCMinUpDown);
  utc(ini_key::InitUtcHour, f.NavUTCHr, f.NavUTCHrUpDown);
  utc(ini_key::InitUtcDay, f.NavUTCDay, f.NavUTCDayUpDown);
  utc(ini_key::InitUtcMonth, f.NavUTCMonth, f.NavUTCMonthUpDown);
  utc(ini_key::InitUtcYear, f.NavUTCYear, f.NavUTCYearUpDown);

  // A format outside 1 to 3 (none stored yet) shows decimal degrees, the
  // button the dialog then has selected.
  std::int64_t latlon = numberOf(ini(ini_key::LatLon));
  if (latlon < 1 || latlon > 3) latlon = 1;
  p.ui.LatLonFormat = static_cast<std::int16_t>(latlon);
  p.options().Units[static_cast<int>(latlon) - 1].setValue(true);

  f.NavInitPosLAT.setText(ini(ini_key::InitLat));
  f.NavInitPosLON.setText(ini(ini_key::InitLon));
  f.NavInitPosALT.setText(ini(ini_key::InitAlt));
  f.NavInitVelSpd.setText(ini(ini_key::InitSpd));
  f.NavInitVelDir.setText(ini(ini_key::InitDir));

  // Only the four ports of the Com menu can be restored; without one, the
  // port the port window restored is the one in use, and shown.
  const std::int64_t port = numberOf(ini(ini_key::ComPort));
  if (port >= 1 && port <= 4 && p.hooks.MnuComPort_Click) p.hooks.MnuComPort_Click(static_cast<int>(port) - 1);
  ShowPortInUse(p);

  // As a replay's end applies them again.
  commands::ApplyLinkSettings(p, ini(ini_key::BaudRate), ini(ini_key::DataType), ini(ini_key::SerialMode));

  p.satellites().SatMaskAngEntry.setText(ini(ini_key::SatMaskAngle));
  ErrorFm& err = p.errors();
  err.ErrEHPE_Entry.setText(ini(ini_key::ErrEhpe));
  err.ErrEVPE_Entry.setText(ini(ini_key::ErrEvpe));
}

void formLoad(Program& p, NavigationFm& f) {
  // The window shows before its settings are in, and the port choice among
  // them lets events run: what the user chooses meanwhile waits for the load.
  forms::Registry::InputHold hold(p.forms);
  const bool keldor = p.config.keldorOption;
  if (keldor) f.setCaption("Skytally - Keldor Navigation");
  f.mnuKeldor.setVisible(keldor);
  for (int i = 12; i <= 14; ++i) f.mnuMessageType[i].setVisible(keldor);
  if (keldor) {
    p.options().IO_Mode[1].setEnabled(false);
    p.rx.KeldorSwitchedToBinary = 0;
  }
  if (p.test.TestRunning == 0) p.nav().show();
  p.stats.GoodDataPkts = 0;
  p.stats.DataPktStats.BadCount = 0;
  p.stats.DataPktStats.TotalCount = 0;
  loadSettings(p, f);
  p.rec.ReplayStepDelay = 500;
}

void formInitialize(Program& p, NavigationFm& f) {
  p.channels();
  p.errors();
  p.satellites();
  p.forms.get<prodtest::SampleMain>();
  formLoad(p, f);
  if (p.test.TestRunning == 1) p.testForm();
  p.rx.RxState = 1;
  if (p.test.TestRunning == 0) p.nav().show();
  p.gps().RunFlag.setChecked(false);
}

}  // namespace

void AttachNavigationFm(Program& p, NavigationFm& f) {
  // The start-up window: its initialise step loads the other windows and then
  // the window itself, so the load step runs inside it.
  f.onInitialize = [&p, &f] { formInitialize(p, f); };
  f.onTerminate = [&p] { p.loop.endProgram(0); };
  // Closing this window ends the program: a recording keeps the entries it
  // ran with while they still exist.
  f.onUnload = [&p](bool&) {
    if (p.hooks.SaveRecordSettings) p.hooks.SaveRecordSettings();
  };
  f.dataRx.onClick = [&p] { dataRx_Click(p); };
  f.MnuFileTypeRun.onClick = [&p](int i) { MnuFileTypeRun_Click(p, i); };
  f.mnuFileType.onClick = [&p](int i) { mnuFileType_Click(p, i); };
  f.MnuComPort.onClick = [&p](int i) { MnuComPort_Click(p, i); };
  f.MnuComSpeed.onClick = [&p](int i) { MnuComSpeed_Click(p, i); };
  f.MnuHelpType.onClick = [&p](int i) { MnuHelpType_Click(p, i); };
  WireKeldorMenu(p, f);
  f.MnuOptionsType.onClick = [&p](int i) { MnuOptionsType_Click(p, i); };
  f.MnuWindowType.onClick = [&p](int i) { MnuWindowType_Click(p, i); };
  f.mnuMessageType.onClick = [&p](int i) { mnuMessageType_Click(p, i); };
  f.MnuSetRcvr.onClick = [&p](int i) { MnuSetRcvr_Click(p, i); };
  f.NavInitPosCmd.onClick = [&p] { NavInitPosCmd_Click(p); };
  f.NavUTCCmd.onClick = [&p] { NavUTCCmd_Click(p); };
  WireUtcUpDowns(f);
  f.Timer1.onTimer = [&p] { Timer1_Timer(p); };
  // The USB control is hosted here.
  p.USB_IO1.InputBufferDataEvent = [&p](std::string& dataType, std::string& bufferData, std::int16_t& packetId,
                                        std::int16_t& packetCount) {
    USB_IO1_InputBufferDataEvent(p, dataType, bufferData, packetId, packetCount);
  };
  f.NavReplayControl.onButton = [&p](forms::ReplayBar::Button b) { NavReplayControl_Click(p, b); };
  f.LogFileName.onDblClick = [&p] {
    if (p.hooks.RecordLiveData) p.hooks.RecordLiveData();
  };
}

void StartProgram(Program& p) { p.nav(); }

}  // namespace skytally::ui
