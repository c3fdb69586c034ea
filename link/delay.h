#pragma once
#include <cstdint>

namespace skytally {
struct Program;
}

namespace skytally::link {

// Lets pending events run once, then waits until at least ms milliseconds
// have passed on the millisecond clock (across its wrap), letting events and
// timer ticks run meanwhile; while a production test runs it then shows the
// elapsed test time on the Test window.
void Delay(Program& p, std::int32_t ms);

}  // namespace skytally::link
