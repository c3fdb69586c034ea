#include "ui/replay_controls.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/replay.h"
#include "commands/run_choice.h"
#include "state/program.h"
#include "ui/navigation_fm.h"

namespace skytally::ui {

namespace {

constexpr std::string_view kEof = "EOF";
constexpr std::string_view kClickFileRun = "Click FILE-RUN";
constexpr std::int32_t kStepMs = 100;
// SpeedUp acts down to this delay, SlowDown up to the other: 100 ms to 31.2 s.
constexpr std::int32_t kSpeedUpFrom = 200;
constexpr std::int32_t kSlowDownUpTo = 31100;

enum class Guard { Acts, Refused };

Guard guard(Program& p, bool play) {
  forms::Label& status = p.nav().LogFileNameStatus;
  const std::string caption = status.caption();
  if (caption == kEof || caption == kClickFileRun) {
    // The file just played is chosen again ("Click FILE-RUN"), whichever
    // button said so: File > Run replays it from its start.
    if (caption == kEof) commands::ChooseReplayAgain(p);
    if (!(play && caption == kEof)) p.prompts.beep();
    return Guard::Refused;
  }
  // Without a replay to steer the buttons change nothing (and never leave a
  // file chosen for replay behind a recording's back).
  if (!p.rec.replaying()) {
    p.prompts.beep();
    return Guard::Refused;
  }
  return Guard::Acts;
}

void showReplayText(Program& p) { p.nav().LogFileNameStatus.setCaption(commands::ReplayStatusText(p)); }

}  // namespace

void NavReplayControl_SlowDown(Program& p) {
  if (guard(p, false) == Guard::Refused) return;
  if (p.rec.ReplayStepDelay > kSlowDownUpTo) return;
  p.rec.ReplayStepDelay += kStepMs;
  showReplayText(p);
}

void NavReplayControl_SpeedUp(Program& p) {
  if (guard(p, false) == Guard::Refused) return;
  if (p.rec.ReplayStepDelay < kSpeedUpFrom) return;
  p.rec.ReplayStepDelay -= kStepMs;
  showReplayText(p);
}

void NavReplayControl_Play(Program& p) {
  if (guard(p, true) == Guard::Refused) return;
  p.rec.ReplayPlay = 1;
  p.rec.ReplayPause = 0;
  p.rec.ReplayStop = 0;
  showReplayText(p);
}

void NavReplayControl_Pause(Program& p) {
  if (guard(p, false) == Guard::Refused) return;
  p.rec.ReplayPause = 1;
  p.nav().LogFileNameStatus.setCaption("PAUSED...");
}

void NavReplayControl_Stop(Program& p) {
  if (guard(p, false) == Guard::Refused) return;
  p.rec.ReplayStop = 1;
  p.rec.ReplayPause = 0;
  p.rec.ReplayPlay = 0;
  commands::ReplayBarStopped(p);
}

void NavReplayControl_Click(Program& p, forms::ReplayBar::Button button) {
  using B = forms::ReplayBar::Button;
  switch (button) {
    case B::SlowDown: NavReplayControl_SlowDown(p); break;
    case B::SpeedUp: NavReplayControl_SpeedUp(p); break;
    case B::Play: NavReplayControl_Play(p); break;
    case B::Pause: NavReplayControl_Pause(p); break;
    case B::Stop: NavReplayControl_Stop(p); break;
  }
}

}  // namespace skytally::ui
