// Arbitrary input reports through the USB control's receive pass: the first
// byte picks the data type (and whether it flips between reports); then each
// report is a sequence byte followed by as many data bytes as its low four
// bits count, or fewer where the input ends (a report shorter than its
// count). Every event must hold a whole sentence or a whole packet; nothing
// may crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/fake_hid.h"
#include "platform/virtual_event_loop.h"
#include "usbcontrol/reassembly.h"
#include "usbcontrol/usb_io_control.h"

namespace {

bool upperHex(const std::string& s) {
  for (char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
  }
  return true;
}

void check(bool ok) {
  if (!ok) std::abort();
}

void checkEvent(const std::string& type, const std::string& text, std::int16_t count) {
  if (type == "NMEA") {
    check(text.size() >= 2 && text.front() == '$' && text.back() == '\n');
    check(text.size() <= skytally::usbcontrol::SentenceDecoder::kMaxSentence);
    return;
  }
  // Five header words, count + 1 words of body, then "FF81".
  const std::size_t words = static_cast<std::size_t>(static_cast<std::uint16_t>(count)) + 1;
  check(text.size() == 20 + words * 4 + 4);
  check(upperHex(text));
  check(text.starts_with("81FF") && text.ends_with("FF81"));
  std::vector<std::string> header(6);
  for (std::size_t i = 1; i <= 5; ++i) header[i] = text.substr((i - 1) * 4, 4);
  check(!skytally::usbcontrol::HdrChkSumMismatch(header));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::uint8_t mode = data[0];
  platform::VirtualEventLoop loop;
  platform::FakeHid hid;
  platform::FakeHidDevice& device = hid.plugIn("/dev/hidraw0", 0x1240, 0x1000);
  skytally::usbcontrol::USB_IO usb(loop, hid);
  usb.InputBufferDataEvent = [](std::string& type, std::string& text, std::int16_t&, std::int16_t& count) {
    checkEvent(type, text, count);
  };
  (void)usb.setVendorID(1240);
  (void)usb.setProductID(1000);
  (void)usb.setPortOpen(true);
  bool binary = (mode & 0x01) != 0;
  const bool flip = (mode & 0x02) != 0;

  std::size_t reports = 0;
  std::size_t i = 1;
  while (i < size) {
    const std::uint8_t seq = data[i++];
    const std::size_t want = seq & 0x0F;
    const std::size_t n = want < size - i ? want : size - i;
    std::vector<std::uint8_t> report{0, seq};
    report.insert(report.end(), data + i, data + i + n);
    i += n;
    (void)usb.setDataType(binary ? "BINARY" : "NMEA");
    device.queueInput(std::move(report));
    usb.CheckVelmiraUSB();
    ++reports;
    check(device.outputs().size() == reports + 1);
    check(device.outputs().back()[1] == 6 && device.outputs().back()[2] == seq);
    if (flip) binary = !binary;
  }
  return 0;
}
