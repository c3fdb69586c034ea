#pragma once
// The test fixture's relays on an 8255-type output port at I/O base 0x280,
// written through the datapump library's port write, and the power-up runs
// of the Test window that drive them.
#include <cstdint>

#include "platform/status.h"

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

namespace FixturePort {
inline constexpr std::uint16_t kControl = 643;  // 0x283: the 8255's mode register
inline constexpr std::uint16_t kRelays = 642;   // 0x282: one byte of relays
inline constexpr std::int32_t kAllOutputs = 0x80;  // mode 0, every port an output
inline constexpr std::int32_t kAllOff = 0;
inline constexpr std::int32_t kExternalSupply = 2;
inline constexpr std::int32_t kUsbPower = 5;
}  // namespace FixturePort

// One byte to a port through lmxoutp of liblumox.so, bound at the first call.
// A missing library or export fails the write (the next one tries again).
platform::Status WritePort(Program& p, std::uint16_t port, std::int32_t value);

// The UUT on the fixture's external supply: the port programmed, all relays
// off, then the supply relay; 3100 ms in all. Every write is tried and every
// wait kept, whatever the library says.
void PowerUpExt(Program& p);
// The UUT on USB power (the value written twice, 100 ms apart), then 5000 ms
// for it to start. Stops at a failed write and returns it.
platform::Status PowerUpUsb(Program& p);
// The whole power-up on its own: external supply, supply current, USB power,
// with a check after each that ends in the failure banner. Returns the
// failure of the USB power-up, if any.
platform::Status PowerUpInitUsb(Program& p);

// "Failed or halted": the end of a power-up run on the Test window (relays
// off, banner, USB link closed, test flags cleared). True when it ran.
bool CheckPowerUp(Program& p);

}  // namespace skytally::prodtest
