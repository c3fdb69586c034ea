// Arbitrary texts in the five Set Pos+Vel entries, sent with the real button
// while the program runs, on both data types: message 1200 with BINARY
// selected, the $PKZVINIT sentence with NMEA. The first byte picks the data
// type (bit 0: BINARY), the position format shown (bits 1-2: none, 1, 2 or
// 3); the rest holds latitude, longitude, altitude, speed and direction,
// separated by line feeds. Nothing may crash, hang or read out of bounds;
// and what goes out was read whole: both angles read as angles within
// their ranges, and the message or sentence is whole (its header and
// checksums, or its "$", checksum and line end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "commands/nmea_commands.h"
#include "link/nmea_checksum.h"
#include "tests/support/headless_program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

// The bytes written to the port: one message 1200 (27 words, low byte first)
// with its fixed header and a data checksum that holds.
void requireWholeMessage(const std::vector<std::uint8_t>& bytes) {
  require(bytes.size() == 54);
  std::vector<std::uint16_t> words;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    words.push_back(static_cast<std::uint16_t>(bytes[i] | bytes[i + 1] << 8));
  }
  require(words[0] == 0x81FF && words[1] == 1200 && words[2] == 21 && words[3] == 0x0700 && words[4] == 0x723C);
  std::uint16_t sum = 0;
  for (std::size_t i = 5; i < 26; ++i) sum = static_cast<std::uint16_t>(sum + words[i]);
  require(words[26] == static_cast<std::uint16_t>(0x10000u - sum));
}

// One $PKZVINIT sentence whose checksum holds, ended by CR LF.
void requireWholeSentence(const std::vector<std::uint8_t>& bytes) {
  const std::string text(bytes.begin(), bytes.end());
  require(text.starts_with("$PKZVINIT,") && text.ends_with("\r\n"));
  const std::size_t star = text.find('*');
  require(star != std::string::npos && star + 5 == text.size());
  const std::string_view body = std::string_view(text).substr(1, star - 1);
  require(text.substr(star + 1, 2) == skytally::link::NmeaChecksumText(skytally::link::NmeaXor(body)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  std::vector<std::string> fields(5);
  std::size_t field = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n' && field + 1 < fields.size()) {
      ++field;
    } else {
      fields[field].push_back(static_cast<char>(data[i]));
    }
  }
  // One program for all inputs; each starts running on a fresh, open port.
  static testsupport::HeadlessProgram h;
  skytally::Program& p = h.p();
  h.freshInput();
  const bool binary = (mode & 0x01) != 0;
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[binary ? 1 : 0].setValue(true);
  p.ui.LatLonFormat = static_cast<std::int16_t>((mode >> 1) & 0x03);
  p.gps().RunFlag.setChecked(true);
  (void)p.gps().Comm1.setPortOpen(true);
  auto& nav = p.nav();
  nav.NavInitPosLAT.setText(fields[0]);
  nav.NavInitPosLON.setText(fields[1]);
  nav.NavInitPosALT.setText(fields[2]);
  nav.NavInitVelSpd.setText(fields[3]);
  nav.NavInitVelDir.setText(fields[4]);

  nav.NavInitPosCmd.click();

  const std::vector<std::uint8_t> sent = h.port.written();
  p.gps().RunFlag.setChecked(false);
  if (sent.empty()) return 0;
  const auto latitude = skytally::commands::ReadEntryAngle(fields[0]);
  const auto longitude = skytally::commands::ReadEntryAngle(fields[1]);
  require(latitude && longitude && *latitude >= -90 && *latitude <= 90 && *longitude >= -180 && *longitude <= 180);
  if (binary) {
    requireWholeMessage(sent);
  } else {
    requireWholeSentence(sent);
  }
  return 0;
}
