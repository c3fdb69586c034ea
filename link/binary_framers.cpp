#include "link/binary_framers.h"

#include <array>
#include <optional>
#include <span>

#include "link/binary_dispatch.h"
#include "link/binary_frame.h"
#include "link/input.h"
#include "link/word.h"
#include "link/pkt_stats.h"
#include "state/program.h"
#include "windows/navigation_fm.h"
#include "windows/options.h"

namespace skytally::link {

namespace {

void clearParts(ReceiveState& rx, int upTo) {
  for (int k = 2; k <= upTo; ++k) rx.HdrWordPart[static_cast<std::size_t>(k)].clear();
}

void clearHdrWords(ReceiveState& rx) {
  for (int k = 1; k <= 5; ++k) rx.HdrWords[static_cast<std::size_t>(k)].clear();
}

// A serial word's text, high byte first.
void wordTextOf(std::uint16_t value, std::string& text) {
  char digits[4];
  wordHex(value, digits);
  text.assign(digits, 4);
}

// Signed reading of a header word (ID and count).
std::int16_t signedWord(const std::string& text) { return static_cast<std::int16_t>(wordOfText(text).value); }

// Shows the accepted header on the main window (live input only).
void showHeader(Program& p, bool colour) {
  if (replaying(p)) return;
  auto& box = p.nav().NavRxData;
  if (colour) box.setForeColor(forms::color::kBlack);
  box.setText(HeaderText(p.rx));
}

// Header words 1..4 against header word 5 (texts, compared exactly).
bool hdrChkSumGood(const std::array<std::string, 6>& hdrWords) {
  std::uint16_t sum = 0;
  for (int i = 1; i <= 4; ++i) sum = static_cast<std::uint16_t>(sum + wordOfText(hdrWords[i]).value);
  return wordText(static_cast<std::uint16_t>(0x10000u - sum)) == hdrWords[5];
}

// The verdict goes to the receive state the header was framed in; the
// counts are the program's.
void countHdr(Program& p, ReceiveState& rx, bool good) {
  rx.HdrBad = good ? 0 : 1;
  CountPacket(p.stats.HdrPktStats, !good);
  p.options().NavHdrPktStats.setCaption(PktStatsText(p.stats.HdrPktStats, kHdrStatsPrefix));
}

void dispatchAndReset(Program& p) {
  DispatchBinaryMsg(p, p.rx.RxMsgId, p.rx.RxWordCount);
  p.rx.RxState = 1;
  clearHdrWords(p.rx);
}

}  // namespace

std::string HeaderText(const ReceiveState& rx) {
  std::string s;
  for (int k = 1; k <= 5; ++k) s += rx.HdrWords[static_cast<std::size_t>(k)];
  return s;
}

bool PushHeaderByte(ReceiveState& rx, std::string_view byteText) {
  char padded[2] = {'0', '0'};
  if (byteText.size() < 2) {
    if (!byteText.empty()) padded[1] = byteText[0];
    byteText = std::string_view(padded, byteText.empty() ? 1 : 2);
  }
  const int state = rx.RxState;
  if (state == 1) {
    if (byteText == "FF") {
      rx.SyncWindow = "FF";
      return false;
    }
    if (byteText == "81") {
      // Only "was the last of FF and 81 an FF" matters; keep the window short.
      if (rx.SyncWindow.size() > 2) rx.SyncWindow.erase(0, rx.SyncWindow.size() - 2);
      rx.SyncWindow += "81";
      if (rx.SyncWindow == "FF81") {
        rx.HdrWords[1] = "81FF";
        rx.RxState = 2;
        rx.SyncWindow.clear();
      }
    }
    clearParts(rx, 5);
    return false;
  }
  if (state >= 2 && state <= 5) {
    std::string& part = rx.HdrWordPart[static_cast<std::size_t>(state)];
    part += byteText;
    if (part.size() < 4) return false;
    if (part.size() > 4) {
      // A byte text longer than two characters: start hunting again.
      if (state < 5) {
        part.clear();
      } else {
        rx.SyncWindow.clear();
        clearParts(rx, 5);
      }
      rx.RxState = 1;
      return false;
    }
    std::string& word = rx.HdrWords[static_cast<std::size_t>(state)];
    word = swapHalves(part);
    if (state == 2) rx.RxMsgId = signedWord(word);
    if (state == 3) rx.RxWordCount = signedWord(word);
    if (state < 5) {
      rx.RxState = static_cast<std::int16_t>(state + 1);
      return false;
    }
    return true;
  }
  // In a body (6), after an NMEA sentence (7) or anything stray: drop the byte.
  rx.SyncWindow.clear();
  clearParts(rx, 4);
  rx.RxState = 1;
  return false;
}

void CountHdrPacket(Program& p, bool good) { countHdr(p, p.rx, good); }

void CheckHdrChkSum(Program& p, const std::array<std::string, 6>& hdrWords) {
  CountHdrPacket(p, hdrChkSumGood(hdrWords));
}

void CheckHdrChkSum(Program& p, const std::array<std::uint16_t, 6>& hdrValues) {
  CountHdrPacket(p, ComputeHdrChkSum(std::span(hdrValues).subspan(1)) == hdrValues[5]);
}

void ProcessBinaryByte(Program& p, std::string_view byteText, BinarySource source) {
  ReceiveState& rx = receiveStateOf(p, source);
  if (!PushHeaderByte(rx, byteText)) return;
  countHdr(p, rx, hdrChkSumGood(rx.HdrWords));
  if (rx.HdrBad == 1) {
    // The bytes after its FF 81 are hunted through again: a start may lie
    // among them. Eight bytes cannot complete another header.
    rx.RxState = 1;
    rx.SyncWindow.clear();
    const std::array<std::string, 6> words = rx.HdrWords;
    for (int k = 2; k <= 5; ++k) {
      const std::string& w = words[static_cast<std::size_t>(k)];
      if (w.size() != 4) continue;
      (void)PushHeaderByte(rx, std::string_view(w).substr(2, 2));
      (void)PushHeaderByte(rx, std::string_view(w).substr(0, 2));
    }
    return;
  }
  rx.RxState = 6;
  const bool ownUsb = source == BinarySource::OwnUsb;
  if (!ownUsb && p.rs232()) {
    showHeader(p, true);
  } else {
    rx.UsbRxHex = HeaderText(rx);
    if (ownUsb || !replaying(p)) {
      // The USB caller appends the body, cuts the header off and dispatches.
      p.nav().NavRxData.setText(rx.UsbRxHex);
      return;
    }
  }
  dispatchAndReset(p);
}

void ProcessBinaryByte(Program& p, std::uint8_t byte, BinarySource source) {
  char text[2];
  byteHex(byte, text);
  ProcessBinaryByte(p, std::string_view(text, 2), source);
}

void ReadBinaryPacket(Program& p, std::uint8_t byte) {
  ReceiveState& rx = p.rx;
  clearHdrWords(rx);
  if (rx.RxState != 1) {
    rx.SyncWindow.clear();
    rx.RxState = 1;
    return;
  }
  if (byte != 0xFF) return;
  // The sync partner must follow; a lone FF at the end of what arrived waits
  // for it. Another FF may itself be the start (FF FF 81). A run of them
  // begins nothing: at the end of the pass's time its last FF goes back, to
  // start the next pass where this one stopped.
  std::optional<std::uint8_t> partner = readSerialByte(p);
  while (partner && *partner == 0xFF) {
    if (HuntMustEnd(p)) {
      PutBackSerialBytes(p, std::span(&*partner, 1));
      rx.SyncWindow.clear();
      return;
    }
    partner = readSerialByte(p);
  }
  rx.SyncWindow.clear();
  if (!partner || *partner != 0x81) return;
  rx.HdrWords[1] = "81FF";
  WordSource input(p, BinarySource::Selected, 4);
  // The words as numbers while they all come off the serial port.
  std::array<std::uint16_t, 6> values{0, kSyncWord};
  bool numbers = input.serial();
  const auto put = [&](int i, const TakenWord& w) {
    const auto at = static_cast<std::size_t>(i);
    if (w.from == TakenWord::From::Serial) {
      values[at] = w.value;
      wordTextOf(w.value, rx.HdrWords[at]);
    } else {
      rx.HdrWords[at] = w.chars();
      numbers = false;
    }
  };
  int i = 2;
  if (const auto quiet = input.quietWords()) {
    for (const std::uint16_t value : *quiet) put(i++, TakenWord{.value = value});
  }
  for (; i <= 5; ++i) {
    const auto w = input.next();
    if (!w) {
      // The header stopped arriving: it counts as the bad header it is, and
      // what came of it is hunted through again. Cut by the end of its run,
      // it is none of the next run's.
      if (PassCurrent(p)) {
        CountHdrPacket(p, false);
        input.putBack();
      }
      clearHdrWords(rx);
      return;
    }
    put(i, *w);
  }
  rx.RxMsgId = signedWord(rx.HdrWords[2]);
  rx.RxWordCount = signedWord(rx.HdrWords[3]);
  if (numbers) {
    CheckHdrChkSum(p, values);
  } else {
    CheckHdrChkSum(p, rx.HdrWords);
  }
  if (rx.HdrBad == 1) {
    // The bytes after its FF 81 go back to the hunt: the next message may
    // start among them.
    input.putBack();
    rx.RxState = 1;
    clearHdrWords(rx);
    return;
  }
  rx.RxState = 6;
  if (!p.rs232()) {
    // USB chosen meanwhile: leave the header for the USB reader, as the push framer does.
    rx.UsbRxHex = HeaderText(rx);
    p.nav().NavRxData.setText(rx.UsbRxHex);
    return;
  }
  showHeader(p, true);
  dispatchAndReset(p);
}

}  // namespace skytally::link
