/*
 * Connects the program's state to its windows, decoders, link, recording and production-test code
 * at run time. wire() hands the form registry one factory per window, then fills the hooks with
 * lambdas that pass the program to free functions, so a caller needs only the hook and not the
 * header behind it. Every lambda here holds the program by address, so the program must stay where
 * it is and outlive them. Hooks are plainly assigned: a replacement set before wire() is
 * overwritten, one set afterwards wins.
 */
#include "state/program.h"

#include <memory>

#include "commands/record.h"
#include "commands/replay.h"
#include "decode/binary_decoder.h"
#include "decode/keldor_decoder.h"
#include "decode/lists.h"
#include "decode/nmea_decoder.h"
#include "link/keldor_link.h"
#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/sample_main.h"
#include "ui/about_splash.h"
#include "ui/gps_form.h"
#include "ui/keldor_menu.h"
#include "ui/main_menus.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/outer_space.h"
#include "ui/reset_displays.h"
#include "ui/views.h"

namespace skytally {

namespace {
// Each window is made from its design, then its handlers are attached.
template <class F, class Attach>
void registerForm(Program& p, Attach attach) {
  // attach is captured by copy because the parameter is gone once this function returns, while the
  // registry keeps the factory.
  p.forms.registerForm<F>([&p, attach](forms::Registry& r) {
    auto f = std::make_unique<F>(r);
    // Handlers may keep a reference to the form: returning the unique_ptr moves ownership, not the
    // form itself.
    attach(p, *f);
    return f;
  });
}
}  // namespace

void Program::wire() {
  // Written out by hand because this form's constructor also takes the serial port, which the
  // helper above does not pass.
  forms.registerForm<ui::GPS>([this](forms::Registry& r) {
    auto f = std::make_unique<ui::GPS>(r, comm1Port);
    ui::AttachGPS(*this, *f);
    return f;
  });
  registerForm<ui::NavigationFm>(*this, ui::AttachNavigationFm);
  registerForm<ui::frmOptions>(*this, ui::AttachOptions);
  registerForm<ui::SatelliteFm>(*this, ui::AttachSatelliteFm);
  registerForm<ui::ChannelFm>(*this, ui::AttachChannelFm);
  registerForm<ui::ErrorFm>(*this, ui::AttachErrorFm);
  registerForm<ui::OuterSpace>(*this, ui::AttachOuterSpace);
  registerForm<prodtest::Test>(*this, prodtest::AttachTest);
  registerForm<prodtest::TestOptions>(*this, prodtest::AttachTestOptions);
  registerForm<prodtest::SampleMain>(*this, prodtest::AttachSampleMain);
  registerForm<prodtest::Velmira_ID>(*this, prodtest::AttachVelmiraId);
  registerForm<ui::frmAbout>(*this, ui::AttachAbout);
  registerForm<ui::frmSplash>(*this, ui::AttachSplash);

  // The subsystems install their real implementations here as they land.
  hooks.DecodeNMEAMsg = [this](std::string_view kind, decode::NmeaFields& fields) {
    // The fields go through by reference, so the decoder works on the caller's own object, not a
    // copy.
    decode::DecodeNMEAMsg(*this, kind, fields);
  };
  hooks.DecodeBinaryMsg = [this](std::int16_t id, link::WordArray& words) { decode::DecodeBinaryMsg(*this, id, words); };
  hooks.PlotSatellites = [this] { ui::PlotSatellites(*this); };
  hooks.UpdateSatelliteList = [this] { decode::UpdateSatelliteList(*this); };
  hooks.UpdateChannelList = [this] { decode::UpdateChannelList(*this); };
  hooks.ResetDisplays = [this] { ui::ResetDisplays(*this); };
  hooks.ShowNativeEntries = [this] { ui::ShowNativeEntries(*this); };
  hooks.ShowNativeProtocolMenus = [this] { ui::ShowNativeProtocolMenus(*this); };
  hooks.ShowPpsLogging = [this](bool logging) { ui::ShowPpsLogging(*this, logging); };
  hooks.MnuComPort_Click = [this](int index) { ui::MnuComPort_Click(*this, index); };
  hooks.ReadKeldorPacket = [this](std::uint8_t byte) { link::ReadKeldorPacket(*this, byte); };
  hooks.SendKeldorMsg = [this](std::string_view framed) { link::SendKeldorMsg(*this, framed); };
  hooks.DecodeKeldorMsg = [this](std::string_view id, link::KeldorByteArray& bytes) {
    decode::DecodeKeldorMsg(*this, id, bytes);
  };
  // The item is only a view of the caller's text, so whatever must outlast the call has to be
  // copied.
  hooks.RecordItem = [this](std::string_view item) { commands::RecordItem(*this, item); };
  hooks.RecordLine = [this](std::string_view item) { commands::RecordLine(*this, item); };
  hooks.RecordLineStart = [this](std::string_view item) { commands::RecordLineStart(*this, item); };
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
    // A plain lookup that can give null; then only the saving is skipped.
    if (forms.find<ui::NavigationFm>() != nullptr) commands::SaveRecordSettings(*this);
    // Runs with or without the main window, and after the settings so that they are saved while
    // the files are still open.
    files.closeAll();
  });
  hooks.EndTest = [this] { prodtest::EndTest(*this); };
  // Text, id and count are non-const references, so the step can change the caller's values.
  hooks.UsbTestStep = [this](std::string& text, std::int16_t& id, std::int16_t& count) {
    prodtest::UsbTestStep(*this, text, id, count);
  };
}

}  // namespace skytally
