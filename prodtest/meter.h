#pragma once
// The supply current of the unit under test, measured on the multimeter at
// GPIB address 22 while the UUT runs on the fixture's external supply.
#include <optional>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::prodtest {

namespace meter {
inline constexpr int kBoard = 0;
inline constexpr std::string_view kAddress = "22";
inline constexpr int kSecondary = 0;
inline constexpr int kTimeout3s = 12;
inline constexpr int kClearedDevice = 10;
inline constexpr std::size_t kReplyLength = 48;
inline constexpr double kLowAmps = 0.015;
inline constexpr double kHighAmps = 0.05;
}  // namespace meter

// The bus put into a known state when the Test window is created; every call
// is made whatever the ones before returned.
void GpibSetup(Program& p);

// The meter's reply read as amperes: its leading number (sign, fraction,
// exponent); no number reads 0. Nothing for a value that is not finite.
std::optional<double> MeterReplyAmps(std::string_view reply);
// Milliamperes as the report shows them ("###.00": 23.40, .50).
std::string MilliampsText(double amps);

// Measures the current: the meter configured and asked, the reply read into
// report value 8 (milliamperes) and checked against 15 to 50 mA; outside the
// limits, or when the library is missing or a bus call fails (ERR in its
// status; value 8 then empty), the test fails, and the first failed call is
// kept for the bench's trouble box with its reason. The meter is returned to
// local, the relays are switched off and 500 ms pass in every case.
void CurrentTest(Program& p);

}  // namespace skytally::prodtest
