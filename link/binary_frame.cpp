/*
 * Builds native binary messages, computes their checksums and puts them on the wire.
 * buildBinaryMsg returns a finished word list that SendBinaryMsg can write to the serial port or
 * hand to the USB control as hex text.
 */
#include "link/binary_frame.h"

#include <array>
#include <vector>

#include "link/word.h"
#include "state/program.h"
#include "windows/gps.h"

namespace skytally::link {

std::uint16_t ComputeHdrChkSum(std::span<const std::uint16_t> header) {
  // A longer header is cut to four words, so the checksum word itself may be present; a shorter
  // one is summed as it stands.
  return checksumOf(header.first(std::min<std::size_t>(header.size(), 4)));
}

std::uint16_t ComputeDataChkSum(std::span<const std::uint16_t> data) { return checksumOf(data); }

std::string wordText(std::uint16_t w) {
  std::string s(4, '0');
  wordHex(w, s.data());
  return s;
}

std::string wireText(std::uint16_t w) {
  std::string s(4, '0');
  byteHex(static_cast<std::uint8_t>(w & 0xFF), s.data());
  byteHex(static_cast<std::uint8_t>(w >> 8), s.data() + 2);
  return s;
}

void SendBinaryMsg(Program& p, std::span<const std::uint16_t> words) {
  if (p.rs232()) {
    for (std::uint16_t w : words) {
      const std::array<std::uint8_t, 2> bytes{static_cast<std::uint8_t>(w & 0xFF), static_cast<std::uint8_t>(w >> 8)};
      (void)p.gps().Comm1.output(bytes);
    }
    return;
  }
  std::string text;
  text.reserve(words.size() * 4);
  for (std::uint16_t w : words) text += wireText(w);
  (void)p.USB_IO1.setOutputData(text);
}

std::vector<std::uint16_t> buildBinaryMsg(std::uint16_t id, std::uint16_t flags,
                                          std::span<const std::uint16_t> data) {
  std::vector<std::uint16_t> msg{kSyncWord, id, static_cast<std::uint16_t>(data.size()), flags};
  // At this point the list holds just the four words the checksum covers, so this must come before
  // the data goes in.
  msg.push_back(ComputeHdrChkSum(msg));
  msg.insert(msg.end(), data.begin(), data.end());
  if (!data.empty()) msg.push_back(ComputeDataChkSum(data));
  return msg;
}

}  // namespace skytally::link
