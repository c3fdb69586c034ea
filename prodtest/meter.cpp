/*
 * Measures the unit's supply current over GPIB and records it, in milliamperes, in the test
 * report. GpibSetup prepares the bus once, reporting nothing; CurrentTest then configures the
 * meter, asks for a reading and receives it, with a wait after each command. Its calls all run
 * even if an early one fails, and only the first failure is kept, because that is the one worth
 * showing. The relays are off when it returns, so the next step has to switch power on again.
 */
#include "prodtest/meter.h"

#include <cmath>

#include "link/delay.h"
#include "platform/numtext.h"
#include "prodtest/core.h"
#include "prodtest/fixture.h"
#include "prodtest/forms.h"
#include "state/program.h"

namespace skytally::prodtest {

namespace {

constexpr std::string_view kConfigure = "CONF:CURR:DC 500MA";
constexpr std::string_view kMeasure = "MEAS:CURR:DC? 100MA";
constexpr int kEndWithEoi = 1;
constexpr int kTermination = 1;
// The slot that the log's CURRENT column reads.
constexpr std::size_t kCurrentSlot = 8;

int address() { return static_cast<int>(numtext::leadingNumber(meter::kAddress)); }

void keepFirst(platform::Status& first, platform::Status st) {
  if (!st && first) first = std::move(st);
}

// A call the library could not make, or one it reports as failed (a meter
// switched off or at another address answers no call at all).
platform::Status checked(const platform::Vbib32& bus, platform::Status made, std::string_view call) {
  // A call that was never made has no bus status of its own, so callStatus is asked only after one
  // that was.
  if (!made) return made;
  return bus.callStatus(call);
}

std::string sendCall(std::string_view text) {
  std::string call = "Send \"";
  call.append(text).append("\" to address ").append(meter::kAddress);
  return call;
}

}  // namespace

void GpibSetup(Program& p) {
  platform::Vbib32& bus = p.bench.vbib;
  std::int16_t device = 0;
  (void)bus.ibtmo(meter::kBoard, meter::kTimeout3s);
  // The descriptor is not kept: the exchange uses board calls with the address.
  (void)bus.ibdev(meter::kBoard, address(), meter::kSecondary, meter::kTimeout3s, 1, 0, device);
  (void)bus.ibclr(meter::kBoard);
  (void)bus.SendIFC(meter::kBoard);
  (void)bus.DevClear(meter::kBoard, meter::kClearedDevice);
}

std::optional<double> MeterReplyAmps(std::string_view reply) {
  const double amps = numtext::leadingNumberWithExponent(reply);
  if (!std::isfinite(amps)) return std::nullopt;
  return amps;
}

std::string MilliampsText(double amps) { return numtext::format(amps * 1000, "###.00"); }

void CurrentTest(Program& p) {
  platform::Vbib32& bus = p.bench.vbib;
  Test& window = p.testForm();
  window.setMousePointer(forms::MousePointer::Hourglass);
  // Starts as blanks: a buffer left untouched holds no number, reads as 0 A and so falls below the
  // lower limit.
  std::string reply(meter::kReplyLength, ' ');

  platform::Status failed;
  keepFirst(failed, checked(bus, bus.Send(meter::kBoard, address(), kConfigure, kEndWithEoi), sendCall(kConfigure)));
  link::Delay(p, 1000);
  keepFirst(failed, checked(bus, bus.Send(meter::kBoard, address(), kMeasure, kEndWithEoi), sendCall(kMeasure)));
  link::Delay(p, 1000);
  keepFirst(failed, checked(bus, bus.Receive(meter::kBoard, address(), reply, kTermination),
                            std::string("Receive from address ").append(meter::kAddress)));
  (void)bus.EnableLocal(meter::kBoard, address());

  // A Status is true when ok, so despite its name this tests that no call has failed. A reply of
  // "2.34E-02" then gives 0.0234 A, shown as 23.40 and within the limits.
  const std::optional<double> amps = failed ? MeterReplyAmps(reply) : std::nullopt;
  std::string& shown = p.test.TestReport[kCurrentSlot];
  if (amps) {
    shown = MilliampsText(*amps);
    // Both limits pass. The flag is only ever set here, so an earlier failure survives a good
    // reading, and a value outside the limits still appears in the report.
    if (!(*amps >= meter::kLowAmps && *amps <= meter::kHighAmps)) p.test.TestFailed = 1;
  } else {
    // No measurement is no pass.
    shown.clear();
    p.test.TestFailed = 1;
    // If the calls all succeeded but the reply was not finite, the status is ok and no trouble is
    // kept; the test fails all the same.
    NoteBenchTrouble(p, "Could not read the multimeter.", failed);
  }

  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  link::Delay(p, 500);
  p.testForm().setMousePointer(forms::MousePointer::Default);
}

}  // namespace skytally::prodtest
