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

// A "$" inside a sentence begins the next one: the one before lost its line
// end on the line and is dropped, not run into the next.
void keepFromLastStart(std::string& line, std::size_t from) {
  const std::size_t start = line.rfind('$');
  if (start != std::string::npos && start > 0 && start >= from) line.erase(0, start);
}

// Reads characters onto line through the next LF, yielding before each one
// when asked; false when none comes for a while or the line grows too long.
bool readThroughLf(Program& p, std::string& line, bool yield) {
  platform::SerialPort& port = p.gps().Comm1;
  for (;;) {
    if (!PassCurrent(p)) return false;
    // Nothing runs in a quiet yield, so the characters that wait are taken
    // at once, as many as quiet yields are left, each yield counted.
    const std::size_t room = line.size() <= kMaxNmeaSentence ? kMaxNmeaSentence + 1 - line.size() : 1;
    const std::size_t batch = yield ? std::min<std::size_t>(p.loop.quietYields(), room) : room;
    if (batch > 0) {
      const std::size_t before = line.size();
      const std::size_t taken = port.readThrough('\n', batch, line);
      if (yield) p.loop.skipQuietYields(static_cast<std::uint32_t>(taken));
      keepFromLastStart(line, before);
      if (taken > 0 && line.back() == '\n') return true;
      if (taken > 0 && line.size() > kMaxNmeaSentence) return false;
      if (taken == batch) continue;
    }
    // None waits, or the loop looks before the next one: one at a time.
    if (yield) p.loop.doEvents();
    const auto c = readSerialByte(p, kNmeaSilenceMs);
    if (!c) return false;
    if (*c == '$') line.clear();
    line.push_back(static_cast<char>(*c));
    if (*c == '\n') return true;
    if (line.size() > kMaxNmeaSentence) return false;
  }
}

// The numeric value of one character of the line (a digit; anything else 0).
int digitAt(const std::string& line, std::size_t i) {
  if (i >= line.size()) return 0;
  const char c = line[i];
  return c >= '0' && c <= '9' ? c - '0' : 0;
}

// A GPGSV sentence's group total and own number: the single characters one
// and three places after its first comma.
struct GroupPlace {
  int total = 0;
  int number = 0;
};
GroupPlace groupPlaceOf(const std::string& line) {
  const std::size_t comma = line.find(',');
  const std::size_t at = comma == std::string::npos ? 0 : comma + 1;
  return {digitAt(line, at), digitAt(line, at + 2)};
}

bool isGroupSentence(const std::string& line) {
  return line.find("GSV") != std::string::npos && line.find('*') != std::string::npos;
}

// Reads the next sentence into `line` when it is member `number` of a group
// of `total`. Any other whole sentence is the receiver's next output, not a
// member: it is held back for a dispatch of its own. One that stalls or runs
// too long is dropped. False when the group ends here.
bool readMember(Program& p, std::string& line, int total, int number) {
  std::string next;
  if (!readThroughLf(p, next, false)) return false;
  const GroupPlace place = groupPlaceOf(next);
  if (next.find("GPGSV") != std::string::npos && place.total == total && place.number == number) {
    line = std::move(next);
    return true;
  }
  if (next.find('$') != std::string::npos) p.rx.NmeaHeldLine = next.substr(next.find('$'));
  return false;
}

// The members of a GPGSV group that follow the one just read, as many as its
// total announces.
void readGsvGroup(Program& p) {
  ReceiveState& rx = p.rx;
  const std::string& line = rx.NmeaLine;
  const GroupPlace place = groupPlaceOf(line);
  switch (place.number) {
    case 1:
      rx.NmeaGSV1Line = line;
      rx.NmeaGSV2Line.clear();
      if (place.total > 1) {
        if (!readMember(p, rx.NmeaGSV2Line, place.total, 2)) return;
        rx.NmeaGSV3Line.clear();
      }
      if (place.total > 2) readMember(p, rx.NmeaGSV3Line, place.total, 3);
      break;
    case 2:
      rx.NmeaGSV2Line = line;
      rx.NmeaGSV3Line.clear();
      if (place.total > 2) readMember(p, rx.NmeaGSV3Line, place.total, 3);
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
    } else if (isGroupSentence(rx.NmeaLine)) {
      readGsvGroup(p);
    }
  }
  p.nav().NavRxData.setText(rx.NmeaLine);
}

bool TakeHeldNmeaLine(Program& p) {
  ReceiveState& rx = p.rx;
  if (rx.NmeaHeldLine.empty()) return false;
  rx.NmeaLine = std::move(rx.NmeaHeldLine);
  rx.NmeaHeldLine.clear();
  if (isGroupSentence(rx.NmeaLine)) readGsvGroup(p);
  p.nav().NavRxData.setText(rx.NmeaLine);
  return true;
}

}  // namespace skytally::link
