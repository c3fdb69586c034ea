#pragma once
// The steps both production tests take a unit through once it talks binary:
// a request, the answer flag the decoders raise, and how long to wait.
#include <array>
#include <cstdint>
#include <string_view>

#include "commands/builders.h"
#include "state/prodtest_state.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

using Request = void (*)(Program&);
using Flag = std::int16_t TestState::*;

// One step of the table: its status and number; for the steps that wait for
// an answer, the request sent R times a round, the answer's flag, P polls of
// a second a round and L rounds at most; the stage name set after it (if
// any) and the progress it leaves.
struct Step {
  std::int16_t number;
  std::string_view status;
  Request request;
  Flag flag;  // nullptr: the request goes once and nothing is awaited
  int requests;
  int polls;
  int rounds;
  std::string_view stageAfter;
  int progressAfter;
};

inline void restart(Program& p) { commands::SendMsg1303(p, 1); }

// The decoders check the built-in test's answer at step 3 only, so the BIT
// step runs as step 3 (the restart step after it sends without waiting).
inline constexpr std::array<Step, 9> kSteps{{
    {3, "Test Status: Running BIT...", commands::SendMsg1300, &TestState::TestGotBit, 4, 10, 30, {}, 20},
    {2, "Test Status: Getting OEM Data...", commands::SendMsg1011Query, &TestState::TestGotOem, 4, 5, 30, {}, 30},
    {3, "Test Status: Sending RESTART Command...", restart, nullptr, 1, 0, 0, {}, 40},
    {4, "Test Status: Looking for EPOCH Date...", commands::SendMsg1000Query, &TestState::TestGotEpochDate, 4, 5, 30,
     {}, 50},
    {5, "Test Status: Setting FACTORY TEST mode...", commands::SendMsg1304, nullptr, 1, 0, 0,
     "Factory Test Mode Enable", 50},
    {6, "Test Status: Wait for 3D NAV to get TTFF", commands::SendMsg1000Query, &TestState::TestGot3DNav, 4, 5, 600,
     {}, 70},
    {7, "Test Status: Acquiring SAT's and Testing C/No values...", commands::SendMsg1002Query,
     &TestState::TestGotCNo, 4, 5, 30, "C/No", 80},
    {8, "Test Status: Testing LAT/LON/SPD/ALT/DATE...", commands::SendMsg1000Query, &TestState::TestGotPosition, 4,
     5, 30, {}, 90},
    {9, "Test Status: Testing Frequency Stat Bit...", commands::SendMsg1136Query, &TestState::TestGotFreqStat, 1, 10,
     30, "FREQ Stat Bit", 95},
}};
inline constexpr std::size_t kTtffStep = 5;  // index of the TTFF step
inline constexpr std::size_t kRestartStep = 2;
}  // namespace skytally::prodtest
