#include "link/nmea_line.h"

#include <algorithm>
#include <optional>
#include <string>

#include "link/input.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::link {

namespace {

// Reads characters onto line through the next LF, yielding before each one
// when asked; false when none comes for a while or the line grows too long.
bool readThroughLf(Program& p, std::string& line, bool yield) {
  platform::SerialPort& port = p.gps().Comm1;
  for (;;) {
    // Nothing runs in a quiet yield, so the characters that wait are taken
    // at once, as many as quiet yields are left, each yield counted.
    const std::size_t room = line.size() <= kMaxNmeaSentence ? kMaxNmeaSentence + 1 - line.size() : 1;
    const std::size_t batch = yield ? std::min<std::size_t>(p.loop.quietYields(), room) : room;
    if (batch > 0) {
      const std::size_t taken = port.readThrough('\n', batch, line);
      if (yield) p.loop.skipQuietYields(static_cast<std::uint32_t>(taken));
      if (taken > 0 && line.back() == '\n') return true;
      if (taken > 0 && line.size() > kMaxNmeaSentence) return false;
      if (taken == batch) continue;
    }
    // None waits, or the loop looks before the next one: one at a time.
    if (yield) p.loop.doEvents();
    const auto c = readSerialByte(p, kNmeaSilenceMs);
    if (!c) return false;
    line.push_back(static_cast<char>(*c));
    if (*c == '\n') return true;
    if (line.size() > kMaxNmeaSentence) return false;
  }
}

// A follow-on sentence of a group that stalls or runs too long is dropped;
// what was complete before it still goes to the dispatcher.
bool readFollowOn(Program& p, std::string& line) {
  if (readThroughLf(p, line, false)) return true;
  line.clear();
  return false;
}

// The numeric value of one character of the line (a digit; anything else 0).
int digitAt(const std::string& line, std::size_t i) {
  if (i >= line.size()) return 0;
  const char c = line[i];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

void readGsvGroup(Program& p) {
  ReceiveState& rx = p.rx;
  const std::string& line = rx.NmeaLine;
  const std::size_t comma = line.find(',');
  const std::size_t at = comma == std::string::npos ? 0 : comma + 1;
  const int total = digitAt(line, at);
  const int number = digitAt(line, at + 2);
  switch (number) {
    case 1:
      rx.NmeaGSV1Line = line;
      rx.NmeaGSV2Line.clear();
      // As a rule the "$" of the next sentence; taken only if it is there.
      if (const auto c = p.gps().Comm1.readByte()) rx.NmeaGSV2Line.push_back(static_cast<char>(*c));
      if (total > 1) {
        if (!readFollowOn(p, rx.NmeaGSV2Line)) return;
        rx.NmeaGSV3Line.assign(1, '\n');
      }
      if (total > 2) readFollowOn(p, rx.NmeaGSV3Line);
      break;
    case 2:
      rx.NmeaGSV2Line = line;
      rx.NmeaGSV3Line.assign(1, '\n');
      readFollowOn(p, rx.NmeaGSV3Line);
      break;
    case 3:
      rx.NmeaGSV3Line = line;
      break;
    default:
      break;
  }
}

}  // namespace

void ReadNmeaLine(Program& p, std::uint8_t ch) {
  ReceiveState& rx = p.rx;
  if (rx.RxState != 1) {
    rx.RxState = 1;
  } else if (ch != '$') {
    rx.SyncWindow.clear();
    for (int k = 2; k <= 5; ++k) rx.HdrWordPart[static_cast<std::size_t>(k)].clear();
  } else {
    rx.RxState = 7;
    rx.NmeaLine.assign(1, '$');
    if (!readThroughLf(p, rx.NmeaLine, true)) {
      rx.RxState = 1;
    } else if (rx.NmeaLine.find("GSV") != std::string::npos && rx.NmeaLine.find('*') != std::string::npos) {
      readGsvGroup(p);
    }
  }
  p.nav().NavRxData.setText(rx.NmeaLine);
}

}  // namespace skytally::link
