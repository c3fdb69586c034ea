/*
 * Plays the counter board: bytes written to offset 0 go through take, which syncs the link and
 * then cuts packets, to handle, which changes the board's state or answers. Depending on
 * answersOnRequest, answers and results wait in held_ and result_ until asked for, or go straight
 * into out_, the queue that reads of offset 0 drain. A refused setting sends nothing back; it
 * leaves a code in boardError, which the host fetches with 0x0C and clears with 0x86.
 */
#include "tests/support/kvt_board_model.h"

#include <cstdlib>

namespace testsupport {

namespace {

std::size_t packetLength(std::uint8_t opcode) {
  if (opcode >= 0xC0) return 5;
  if (opcode >= 0x80) return 2;
  return 1;
}

}  // namespace

void KvtBoardModel::postResult(std::uint32_t whole, std::uint16_t fraction) {
  // Both numbers go low byte first: whole 1000 and fraction 0x8000 give 9, 4, E8, 03, 00, 00, 00,
  // 80, FF, nine bytes as the first one says.
  std::vector<std::uint8_t> block{9,
                                  4,
                                  static_cast<std::uint8_t>(whole),
                                  static_cast<std::uint8_t>(whole >> 8),
                                  static_cast<std::uint8_t>(whole >> 16),
                                  static_cast<std::uint8_t>(whole >> 24),
                                  static_cast<std::uint8_t>(fraction),
                                  static_cast<std::uint8_t>(fraction >> 8),
                                  0xFF};
  if (answersOnRequest) {
    result_ = std::move(block);
  } else {
    result_ = block;
    out_.insert(out_.end(), block.begin(), block.end());
  }
}

std::uint8_t KvtBoardModel::status() {
  std::uint8_t s = 0;
  if (busy_ > 0) {
    s |= 0x01;
    --busy_;
  }
  if (out_.empty()) s |= 0x02;
  if (inSync) s |= 0x04;
  if (!result_) s |= 0x08;
  // stuckClear is applied last, so it wins over stuckSet for a bit in both.
  return static_cast<std::uint8_t>((s | stuckSet) & ~stuckClear);
}

std::uint32_t KvtBoardModel::read(std::uint16_t offset, platform::PortWidth) {
  if (offset == 1) return status();
  if (offset != 0 || out_.empty()) return 0xFF;
  const std::uint8_t b = out_.front();
  out_.pop_front();
  // Here the result's bytes were queued when it was posted, and result_ is kept only for the
  // status bit; it ends once the host has read the queue empty.
  if (!answersOnRequest && out_.empty()) result_.reset();
  return b;
}

void KvtBoardModel::write(std::uint16_t offset, platform::PortWidth, std::uint32_t value) {
  if (offset == 0) take(static_cast<std::uint8_t>(value));
}

void KvtBoardModel::take(std::uint8_t byte) {
  busy_ = busyReadsPerByte;
  if (!inSync) {
    // Other bytes are ignored until the link is in sync. A negative wakesToSync still counts the
    // wakes but never syncs.
    if (byte == 0xFF && ++wakesSeen >= wakesToSync && wakesToSync >= 0) inSync = true;
    return;
  }
  packet_.push_back(byte);
  // The length comes from the opcode, not from finding 0xFF, so a parameter may itself be 0xFF.
  // Opcode 0x8A waits for three bytes: itself, one parameter and the end mark.
  if (packet_.size() < packetLength(packet_.front()) + 1) return;
  if (packet_.back() == 0xFF) {
    packet_.pop_back();
    packets.push_back(packet_);
    handle(packet_);
  } else {
    ++framingErrors;
  }
  packet_.clear();
}

void KvtBoardModel::handle(const std::vector<std::uint8_t>& packet) {
  switch (packet.front()) {
    case 0x1F:
      if (!answersOnRequest) {
        out_.clear();  // a command it does not know
      } else if (held_) {
        // One request delivers one block, and a held response goes before a result, which then
        // waits for the next 0x1F.
        deliver(std::move(*held_));
        held_.reset();
      } else if (result_) {
        deliver(std::move(*result_));
        result_.reset();
      }
      break;
    case 0x0C: respond({boardError}); break;
    case 0x0D: respond({id}); break;
    case 0x12: respond(std::vector<std::uint8_t>(firmware.begin(), firmware.end())); break;
    case 0x16: respond({static_cast<std::uint8_t>(hwRevision)}); break;
    case 0x86: boardError = 0; break;
    case 0x8E: settings = Settings{}; break;
    case 0x82:
    case 0x84:
    case 0x88:
    case 0x8A:
    case 0x8C:
    case 0x92:
    case 0xC2:
    case 0xC4: set(packet); break;
    default: break;
  }
}

void KvtBoardModel::set(const std::vector<std::uint8_t>& packet) {
  constexpr std::uint8_t kOutOfRange = 3;
  constexpr std::uint8_t kNoOscillator = 10;
  constexpr int kMaxMillivolts = 5000;
  constexpr std::uint8_t kTimeInterval = 4;  // the one function modelled
  // The settings of one parameter byte, 0 to the highest value.
  struct ByteSetting {
    std::uint8_t opcode;
    std::uint8_t highest;
    std::uint8_t Settings::*field;
  };
  static constexpr ByteSetting kByteSettings[] = {
      {0x82, 1, &Settings::oscillator}, {0x84, 1, &Settings::pacing}, {0x88, 3, &Settings::impedance},
      {0x8A, 1, &Settings::gate},       {0x92, 3, &Settings::slopes},
  };
  const std::uint8_t opcode = packet[0];
  const std::uint8_t value = packet[1];
  auto refuse = [this](std::uint8_t code) { boardError = code; };
  // Checked before the value is looked at; an empty refuses equals no opcode.
  if (refuses == opcode) return refuse(kOutOfRange);
  for (const ByteSetting& b : kByteSettings) {
    if (b.opcode != opcode) continue;
    if (value > b.highest) return refuse(kOutOfRange);
    if (opcode == 0x82 && value == 1 && !reference) return refuse(kNoOscillator);
    settings.*b.field = value;
    return;
  }
  if (opcode == 0x8C) {
    if (value != kTimeInterval) return refuse(kOutOfRange);
    settings.function = value;
  } else if (opcode == 0xC2) {
    // Signed and low byte first: 0x18, 0xFC is 0xFC18, or -1000 millivolts.
    const auto a = static_cast<std::int16_t>(packet[1] | packet[2] << 8);
    const auto b = static_cast<std::int16_t>(packet[3] | packet[4] << 8);
    // Both levels are checked before either is stored, so a refusal leaves the old pair whole.
    if (std::abs(a) > kMaxMillivolts || std::abs(b) > kMaxMillivolts) return refuse(kOutOfRange);
    settings.levelA = a;
    settings.levelB = b;
  } else if (opcode == 0xC4) {
    // The top byte is widened to unsigned before its shift, which keeps it out of the sign bit of
    // an int.
    const std::uint32_t micros =
        packet[1] | packet[2] << 8 | packet[3] << 16 | static_cast<std::uint32_t>(packet[4]) << 24;
    if (micros == 0) return refuse(kOutOfRange);
    settings.cycleMicros = micros;
  }
}

void KvtBoardModel::respond(const std::vector<std::uint8_t>& payload) {
  std::vector<std::uint8_t> bytes;
  if (nextReply) {
    bytes = std::move(*nextReply);
    nextReply.reset();
  } else {
    // The 2 covers the length byte and the end mark: "2.05" goes out as 6, its four characters,
    // 0xFF.
    bytes.push_back(static_cast<std::uint8_t>(payload.size() + 2));
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    bytes.push_back(0xFF);
  }
  if (answersOnRequest) {
    // There is room for one held response, so a second request replaces an answer not yet fetched.
    held_ = std::move(bytes);
  } else {
    deliver(std::move(bytes));
  }
}

void KvtBoardModel::deliver(std::vector<std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

}  // namespace testsupport
