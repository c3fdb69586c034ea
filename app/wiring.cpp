#include "state/program.h"

#include <memory>

#include "commands/record.h"
#include "commands/replay.h"
#include "decode/binary_decoder.h"
#include "decode/keldor_decoder.h"
#include "decode/nmea_decoder.h"
#include "link/keldor_link.h"
#include "prodtest/sample_main.h"
#include "prodtest/test_core.h"
#include "prodtest/test_forms.h"
#include "ui/about_splash.h"
#include "ui/gps_form.h"
#include "ui/lists.h"
#include "ui/main_menus.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/reset_displays.h"
#include "ui/views.h"

namespace skytally {

namespace {
template <class F>
void registerForm(Program& p) {
  p.forms.registerForm<F>([&p](forms::Registry& r) { return std::make_unique<F>(r, p); });
}
}  // namespace

void Program::wire() {
  registerForm<ui::GPS>(*this);
  registerForm<ui::NavigationFm>(*this);
  registerForm<ui::frmOptions>(*this);
  registerForm<ui::SatelliteFm>(*this);
  registerForm<ui::ChannelFm>(*this);
  registerForm<ui::ErrorFm>(*this);
  registerForm<ui::OuterSpace>(*this);
  registerForm<prodtest::Test>(*this);
  registerForm<prodtest::TestOptions>(*this);
  registerForm<prodtest::SampleMain>(*this);
  registerForm<prodtest::Velmira_ID>(*this);
  registerForm<ui::frmAbout>(*this);
  registerForm<ui::frmSplash>(*this);
  // The subsystems install their real implementations here as they land.
  hooks.DecodeNMEAMsg = [this](std::string_view kind, decode::NmeaFields& fields) {
    decode::DecodeNMEAMsg(*this, kind, fields);
  };
  hooks.DecodeBinaryMsg = [this](std::int16_t id, link::WordArray& words) { decode::DecodeBinaryMsg(*this, id, words); };
  hooks.PlotSatellites = [this] { ui::PlotSatellites(*this); };
  hooks.UpdateSatelliteList = [this] { ui::UpdateSatelliteList(*this); };
  hooks.UpdateChannelList = [this] { ui::UpdateChannelList(*this); };
  hooks.ResetDisplays = [this] { ui::ResetDisplays(*this); };
  hooks.MnuComPort_Click = [this](int index) { ui::MnuComPort_Click(*this, index); };
  hooks.ReadKeldorPacket = [this](std::uint8_t byte) { link::ReadKeldorPacket(*this, byte); };
  hooks.SendKeldorMsg = [this](std::string_view framed) { link::SendKeldorMsg(*this, framed); };
  hooks.DecodeKeldorMsg = [this](std::string_view id, link::KeldorByteArray& bytes) {
    decode::DecodeKeldorMsg(*this, id, bytes);
  };
  hooks.RecordItem = [this](std::string_view item) { commands::RecordItem(*this, item); };
  hooks.RecordLine = [this](std::string_view item) { commands::RecordLine(*this, item); };
  hooks.SaveRecordSettings = [this] { commands::SaveRecordSettings(*this); };
  hooks.CloseFile = [this](int fileNumber) { commands::CloseDataFile(*this, fileNumber); };
  hooks.RecordLiveData = [this] { commands::RecordLiveData(*this); };
  hooks.OpenReplayFile = [this] { commands::OpenReplayFile(*this); };
  hooks.StartReplay = [this] { commands::StartReplay(*this); };
  hooks.StopReplay = [this] { commands::StopReplay(*this); };
  // Ending the program, whatever ends it, keeps a recording whole: its
  // settings (read from the main window; once that is gone, its unload kept
  // them), then every data file's last lines.
  loop.addEndHook([this] {
    if (forms.find<ui::NavigationFm>() != nullptr) commands::SaveRecordSettings(*this);
    files.closeAll();
  });
  hooks.EndTest = [this] { prodtest::EndTest(*this); };
  hooks.UsbTestStep = [this](std::string& text, std::int16_t& id, std::int16_t& count) {
    prodtest::UsbTestStep(*this, text, id, count);
  };
}

}  // namespace skytally
