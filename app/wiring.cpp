#include "app/program.h"
#include "decode/nmea_decoder.h"
#include "ui/lists.h"
#include "ui/reset_displays.h"

namespace skytally {

void Program::wire() {
  // The subsystems install their real implementations here as they land.
  hooks.DecodeNMEAMsg = [this](std::string_view kind, decode::NmeaFields& fields) {
    decode::DecodeNMEAMsg(*this, kind, fields);
  };
  hooks.UpdateSatelliteList = [this] { ui::UpdateSatelliteList(*this); };
  hooks.UpdateChannelList = [this] { ui::UpdateChannelList(*this); };
  hooks.ResetDisplays = [this] { ui::ResetDisplays(*this); };
}

}  // namespace skytally
