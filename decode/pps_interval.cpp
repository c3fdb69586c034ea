/*
 * Polls the counter, lets the helper turn a waiting result into signed nanosecond text, and sends
 * that text or the placeholder to both label and log.
 */
#include "decode/pps_interval.h"

#include <optional>
#include <string>

#include "commands/pps_log.h"
#include "link/delay.h"
#include "platform/numtext.h"
#include "state/program.h"
#include "windows/navigation_fm.h"

namespace skytally::decode {

namespace {

constexpr int kPolls = 2;
constexpr std::int32_t kPollPauseMs = 100;
constexpr double kFoldAbove = 0.5;  // seconds
constexpr double kNsPerSecond = 1e9;

// The reading's text, or nothing when the read failed: a failed read leaves
// 0.0 with an error word, which is no measurement.
std::optional<std::string> readInterval(Program& p) {
  double seconds = 0.0;
  const auto word = p.pps.counter.KVT_CTR_rd(seconds);
  // An error word alongside a nonzero interval still counts as a reading.
  if (!word || (*word != 0 && seconds == 0.0)) return std::nullopt;
  // An interval just short of a second becomes a small negative offset: 0.99999990 s gives -100.00
  // ns; exactly 0.5 stays positive.
  if (seconds > kFoldAbove) seconds -= 1.0;
  return numtext::format(seconds * kNsPerSecond, "###,##0.00");
}

}  // namespace

void LogPpsInterval(Program& p) {
  std::string text = kNoPpsReading;
  for (int poll = 1; poll <= kPolls; ++poll) {
    const auto ready = p.pps.counter.KVT_CTR_ready();
    if (ready && *ready != 0) {
      if (auto reading = readInterval(p)) text = std::move(*reading);
      (void)commands::ShowCounterError(p);
      // Leaves even after a failed read, so the placeholder stands and no second read follows.
      break;
    }
    if (poll < kPolls) link::Delay(p, kPollPauseMs);
  }
  p.nav().LogFileNameStatus.setCaption(text + " nS");
  (void)commands::AppendPpsLogLine(p, p.tables.NavText[15] + "\t" + p.tables.NavText[7] + "\t" + text);
}

}  // namespace skytally::decode
