// A recording replayed with an arbitrary settings file, as File > Run and
// Play start it: the settings file named on the recording's first line (or
// the one beside it) read key by key into the UTC labels and their up-down
// controls, the entries and the data type, bus and speed buttons, then the
// recording's lines read in the data type and on the bus restored. The
// first byte picks where the settings file lies (bit 0: named on the first
// line, else beside the recording) and what the recording holds (bits 1-2:
// a sentence, a serial binary line, a USB binary line, all three); the rest
// is the settings file. Nothing may crash, hang or read out of bounds, and
// every replay must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "link/binary_frame.h"
#include "tests/support/headless_program.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

// Message 1012 with three data words as each bus's recording holds it: on
// RS232 every word high byte first, on USB the body as it came off the wire.
std::string binaryLine(bool usb) {
  const std::vector<std::uint16_t> data{0x0001, 0x0002, 0x0003};
  const std::vector<std::uint16_t> words = skytally::link::buildBinaryMsg(1012, 0, data);
  std::string line;
  for (std::size_t i = 0; i < words.size(); ++i) {
    line += usb && i >= 5 ? skytally::link::wireText(words[i]) : skytally::link::wordText(words[i]);
  }
  return line;
}

const char* const kSentence = "$GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000,*5D";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  // One program for all inputs (building one is what would take the time);
  // each input starts from fresh state and the same settings, and its lines
  // go through the real decoders (reply boxes answered OK).
  static testsupport::HeadlessProgram h;
  skytally::Program& p = h.p();
  h.freshInput();
  auto& options = p.options();
  options.GPSDataType[0].setValue(true);
  options.IO_Mode[0].setValue(true);
  options.BaudRate[1].setValue(true);

  const std::filesystem::path dir = p.paths.configDir();
  const std::filesystem::path gps = dir / "fuzz.gps";
  const std::filesystem::path beside = dir / "fuzz.ini", named = dir / "named.ini";
  std::error_code ec;
  std::filesystem::remove(beside, ec);
  std::filesystem::remove(named, ec);
  const bool onFirstLine = (mode & 0x01) != 0;
  std::ofstream(onFirstLine ? named : beside, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  {
    std::ofstream out(gps, std::ios::binary | std::ios::trunc);
    out << (onFirstLine ? named.string() : std::string("./nowhere/fuzz.ini")) << "\r\n";
    const int holds = (mode >> 1) & 0x03;
    if (holds == 0 || holds == 3) out << kSentence << "\r\n";
    if (holds == 1 || holds == 3) out << binaryLine(false) << "\r\n";
    if (holds == 2 || holds == 3) out << binaryLine(true) << "\r\n";
  }

  h.playRecording(gps.string());
  if (p.rec.replaying() || p.nav().LogFileNameStatus.caption() != "EOF") std::abort();
  return 0;
}
