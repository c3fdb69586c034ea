#include "ui/views.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "commands/builders.h"
#include "commands/nmea_commands.h"
#include "commands/settings_ini.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

namespace {

constexpr double kPi = 3.14159265358979;

// A hint such as "0-1000 meters" or a typo such as "12abc" is no number:
// it is refused like a value out of range, so nothing reaches the receiver
// or the settings file.
std::optional<double> entryNumber(std::string_view text) { return numtext::wholeNumber(text); }

// The two commands need a running receiver, test or not.
bool refusedWhileStopped(Program& p) { return !commands::PassesRunCheck(p, commands::RunCheck::Always); }

// File > Exit and the close box hide the window; the close box then lets the
// unload go ahead, which discards it.
void hideOnExit(forms::Form& f, forms::ControlArray<forms::MenuItem>& exitItems) {
  exitItems.onClick = [&f](int) { f.hide(); };
  f.onUnload = [&f](bool&) { f.hide(); };
}

}  // namespace

void AttachSatelliteFm(Program& p, SatelliteFm& f) {
  hideOnExit(f, f.mnuFileType);
  f.SatMaskAngSet.onClick = [&p] { SatMaskAngSet_Click(p); };
}

void AttachChannelFm(Program&, ChannelFm& f) { hideOnExit(f, f.MnuFleType); }

void AttachErrorFm(Program& p, ErrorFm& f) {
  hideOnExit(f, f.mnuFileType);
  f.ErrThresholdCmd.onClick = [&p] { ErrThresholdCmd_Click(p); };
}

void SatMaskAngSet_Click(Program& p) {
  SatelliteFm& f = p.satellites();
  if (refusedWhileStopped(p)) return;
  const std::string text = f.SatMaskAngEntry.text();
  const auto degrees = entryNumber(text);
  if (!degrees || *degrees < -90.0 || *degrees > 90.0) {
    commands::RefuseEntry(p, "Mask Angle must be between +/- 90 Degrees!", f.SatMaskAngEntry);
    return;
  }
  const auto milliradians = numtext::roundHalfEven(((1e3 * *degrees) * kPi) / 180.0);
  commands::SendMsg1212(p, static_cast<std::int16_t>(static_cast<std::uint16_t>(milliradians & 0xFFFF)));
  commands::WriteIniValue(p, "GPS", "SAT_MASK_ANG", text);
  // Waits for the receiver's next report of the angle.
  f.SatMaskAngDisp.setCaption("Mask Angle: * * * *");
}

void ErrThresholdCmd_Click(Program& p) {
  ErrorFm& f = p.errors();
  if (refusedWhileStopped(p)) return;
  // Metres 0 to 1000 to centimetres; the entry gets the focus back when refused.
  auto centimetres = [&p](forms::TextBox& entry, std::string_view refusal) -> std::optional<std::int32_t> {
    const auto metres = entryNumber(entry.text());
    if (!metres || *metres < 0.0 || *metres > 1000.0) {
      commands::RefuseEntry(p, refusal, entry);
      return std::nullopt;
    }
    return static_cast<std::int32_t>(numtext::roundHalfEven(*metres * 1e2));
  };
  const auto ehpe = centimetres(f.ErrEHPE_Entry, "EHPE value must be between 0-1000 Meters!");
  if (!ehpe) return;
  const auto evpe = centimetres(f.ErrEVPE_Entry, "EVPE value must be between 0-1000 Meters!");
  if (!evpe) return;
  commands::SendMsg1217(p, *ehpe, *evpe);
  commands::WriteIniValue(p, "GPS", "ERR_EHPE", f.ErrEHPE_Entry.text());
  commands::WriteIniValue(p, "GPS", "ERR_EVPE", f.ErrEVPE_Entry.text());
}

void ShowNativeEntries(Program& p) {
  // The Keldor build reads "@@" from a serial receiver in binary mode until
  // the receiver is told to switch to the native protocol.
  const bool keldor = p.config.keldorOption && p.rs232() && p.binaryData() && p.rx.KeldorSwitchedToBinary != 1;
  const bool native = p.binaryData() && !keldor;
  // Only windows that exist: an option click must not make the main window
  // (whose load restores the settings), and a window made later is set when
  // the View menu shows it.
  if (auto* nav = p.forms.find<NavigationFm>()) {
    nav->MnuWindowType[2].setEnabled(native);
    nav->NavInitPosCmd.setEnabled(!keldor);
    nav->NavUTCCmd.setEnabled(!keldor);
  }
  if (auto* sat = p.forms.find<SatelliteFm>()) {
    sat->SatMaskAngEntry.setEnabled(native);
    sat->SatMaskAngSet.setEnabled(native);
  }
  if (auto* err = p.forms.find<ErrorFm>()) {
    err->ErrThresholdCmd.setEnabled(native);
    for (forms::TextBox* entry : {&err->ErrEHPE_Entry, &err->ErrEVPE_Entry}) {
      entry->setEnabled(native);
      entry->setBackColor(native ? forms::color::kWindowBackground : forms::color::kGrey);
    }
  }
}

}  // namespace skytally::ui
