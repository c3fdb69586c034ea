// Arbitrary record files through the replay: the file reader, the settings
// file named on the first line (or the one beside it, or none), and every
// line through the framer, the readers, the NMEA dispatcher and the real
// decoders, as File > Run and Play start it. The first byte picks the
// settings file beside the recording; the rest is the file. Nothing may
// crash, hang or read out of bounds, and every replay must end.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/headless_program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  // One program for all inputs (building one is what would take the time);
  // each input starts from fresh state, empty displays and an empty port,
  // and its lines go through the real decoders (reply boxes answered OK).
  static testsupport::HeadlessProgram h;
  skytally::Program& p = h.p();
  h.freshInput();

  const std::filesystem::path dir = p.paths.configDir();
  const std::filesystem::path gps = dir / "fuzz.gps", ini = dir / "fuzz.ini";
  std::ofstream(gps, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  if ((mode & 0x04) != 0) {
    std::ofstream(ini, std::ios::binary | std::ios::trunc)
        << "[GPS]\r\nNMEA_BINARY=" << (mode & 0x01) << "\r\nRS232_USB=" << ((mode >> 1) & 0x01) << "\r\nBAUD=1\r\n";
  } else {
    std::error_code ec;
    std::filesystem::remove(ini, ec);
  }

  h.playRecording(gps.string());
  return 0;
}
