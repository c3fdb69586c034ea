#include "link/nmea_line.h"

#include <algorithm>
#include <optional>
#include <string>

#include "link/input.h"
#include "link/nmea_dispatch.h"
#include "state/program.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::link {

namespace {

// A "$" inside a sentence begins the next one: the one before lost its line
// end on the line and is dropped, not run into the next. True when it did.
bool keepFromLastStart(std::string& line, std::size_t from) {
  const std::size_t start = line.rfind('$');
  if (start == std::string::npos || start == 0 || start < from) return false;
  line.erase(0, start);
  return true;
}

enum class LineRead { Whole, Dropped, OutOfTime };

// A sentence dropped for the next one's "$" is a stretch of the hunt: events
// run (when the reader does not yield for each character already) and, once
// the pass has spent its time, the sentence begun goes back to the port for
// the next pass to read whole.
bool restartEndsPass(Program& p, const std::string& line, bool yield) {
  if (yield ? !PassMustEnd(p) : !HuntMustEnd(p)) return false;
  PutBackSerialBytes(p, std::string_view(line));
  return true;
}

// Reads characters onto line through the next LF, yielding before each one
// when asked. Dropped when none comes for a while or the line grows too long.
LineRead readThroughLf(Program& p, std::string& line, bool yield) {
  platform::SerialPort& port = p.gps().Comm1;
  for (;;) {
    if (!PassCurrent(p)) return LineRead::Dropped;
    // Nothing runs in a quiet yield, so the characters that wait are taken
    // at once, as many as quiet yields are left, each yield counted.
    const std::size_t room = line.size() <= kMaxNmeaSentence ? kMaxNmeaSentence + 1 - line.size() : 1;
    const std::size_t batch = yield ? std::min<std::size_t>(p.loop.quietYields(), room) : room;
    if (batch > 0) {
      const std::size_t before = line.size();
      const std::size_t taken = port.readThrough('\n', batch, line);
      if (yield) p.loop.skipQuietYields(static_cast<std::uint32_t>(taken));
      const bool restarted = keepFromLastStart(line, before);
      if (taken > 0 && line.back() == '\n') return LineRead::Whole;
      if (taken > 0 && line.size() > kMaxNmeaSentence) return LineRead::Dropped;
      if (restarted && restartEndsPass(p, line, yield)) return LineRead::OutOfTime;
      if (taken == batch) continue;
    }
    // None waits, or the loop looks before the next one: one at a time.
    if (yield) p.loop.doEvents();
    const auto c = readSerialByte(p, kNmeaSilenceMs);
    if (!c) return LineRead::Dropped;
    if (*c == '$' && !line.empty()) {
      line.assign(1, '$');
      if (restartEndsPass(p, line, yield)) return LineRead::OutOfTime;
      continue;
    }
    line.push_back(static_cast<char>(*c));
    if (*c == '\n') return LineRead::Whole;
    if (line.size() > kMaxNmeaSentence) return LineRead::Dropped;
  }
}

bool isGroupSentence(const std::string& line) {
  return line.find("GPGSV") != std::string::npos && line.find('*') != std::string::npos;
}

// A line with nothing on it but its end, as some logs hold between sentences.
bool isBlank(const std::string& line) { return line.find_first_not_of("\r\n") == std::string::npos; }

// The members of a GPGSV group that follow the one in NmeaLine, each into
// its own line, up to the third (later members are not read). A member
// lost on the line leaves its line empty and the group goes on with the next
// one; a sentence that is no later member of the group is the receiver's
// next output: it is held back for a dispatch of its own and the group ends
// there, as it does at a sentence that stalls or runs too long.
void readGsvGroup(Program& p) {
  ReceiveState& rx = p.rx;
  ClearGsvGroupLines(rx);
  const GsvPlace first = GsvPlaceOf(rx.NmeaLine);
  int last = GsvLineOf(first);
  if (last == 0) return;
  GsvGroupLine(rx, last) = rx.NmeaLine;
  const int end = std::min(first.total, kGsvGroupLines);
  // Blank lines between sentences are skipped, a few of them.
  int blanks = 2 * kGsvGroupLines;
  while (last < end) {
    std::string next;
    if (readThroughLf(p, next, false) != LineRead::Whole) return;
    if (isBlank(next) && blanks-- > 0) continue;
    const GsvPlace place = GsvPlaceOf(next);
    if (place.total == first.total && place.number > last && GsvLineOf(place) != 0) {
      last = place.number;
      GsvGroupLine(rx, last) = std::move(next);
      continue;
    }
    if (next.find('$') != std::string::npos) rx.NmeaHeldLine = next.substr(next.find('$'));
    return;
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
    if (readThroughLf(p, rx.NmeaLine, true) != LineRead::Whole) {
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
