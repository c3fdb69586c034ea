#pragma once
// The program started from a settings file, with the scripted USB control,
// for the tests of live operation: Run and Stop, the receive timer, the USB
// data event and the Com, File and Help menus.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/binary_frame.h"
#include "link/nmea_checksum.h"
#include "tests/ui/ui_fixture.h"
#include "ui/navigation_fm.h"

namespace livetest {

// A whole sentence with its checksum and CR LF.
inline std::string sentence(std::string_view body) {
  const std::string checksum = skytally::link::NmeaChecksumText(skytally::link::NmeaXor(body));
  std::string text(1, '$');
  return text.append(body).append(1, '*').append(checksum).append("\r\n");
}

inline const std::string kGga =
    sentence("GPGGA,102030.00,3345.0000,N,11749.8000,W,1,08,1.0,150.0,M,-33.0,M,,0000");

// A binary packet as the USB control delivers it: the five header words
// high byte first ("81FF..."), the data words and checksum as they came (low
// byte first), then the next packet's sync "FF81".
inline std::string usbPacket(std::uint16_t id, const std::vector<std::uint16_t>& data) {
  const std::vector<std::uint16_t> words = skytally::link::buildBinaryMsg(id, 0, data);
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    text += i < 5 ? skytally::link::wordText(words[i]) : skytally::link::wireText(words[i]);
  }
  return text + "FF81";
}

class LiveTest : public uitest::UiTest {
 protected:
  explicit LiveTest(bool keldor = false)
      : UiTest(skytally::Config{.keldorOption = keldor}, testsupport::UsbControl::Fake) {}

  // Starts the program with this data type ("NMEA"/"BINARY") and bus
  // ("RS232"/"USB") stored, port COM1 at 9600 baud.
  void startWith(std::string_view type, std::string_view mode) {
    writeIni("[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=9600,n,8,1\r\n[DATA]\r\nTYPE=" + std::string(type) +
             "\r\n[SERIAL]\r\nMODE=" + std::string(mode) + "\r\n");
    start();
    port().clearJournal();
    port().clearOutputs();
    fakeUsb().clearJournal();
  }

  // File > Run (or Stop).
  void clickRun() { p.nav().MnuFileTypeRun[0].click(); }

  // Running on RS232 with this data type, what the start wrote to the port
  // (its output enables) and its journal cleared.
  void startRunning(std::string_view type = "BINARY") {
    startWith(type, "RS232");
    clickRun();
    port().clearOutputs();
    port().clearJournal();
  }

  // IDs of the binary messages written to the serial port, in order.
  std::vector<int> idsSent() {
    const auto words = wordsSent();
    std::vector<int> ids;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
      if (words[i] == skytally::link::kSyncWord) ids.push_back(words[i + 1]);
    }
    return ids;
  }

  std::vector<std::string> usbJournal() { return fakeUsb().journal(); }
};

}  // namespace livetest
