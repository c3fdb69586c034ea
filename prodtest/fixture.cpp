/*
 * Switches the fixture's relays and takes a unit through power-up: external supply, current
 * measurement, then USB power. PowerUpInitUsb runs the steps in order and calls CheckPowerUp after
 * each, which ends the run if a flag in p.test says failed or halted. Such an end still returns an
 * ok status, so callers must look at the flags too; a failed status means a USB power write
 * failed.
 */
#include "prodtest/fixture.h"

#include <string_view>

#include "link/delay.h"
#include "prodtest/core.h"
#include "prodtest/forms.h"
#include "prodtest/inline_run.h"
#include "prodtest/meter.h"
#include "state/program.h"
#include "ui/receive_timer.h"

namespace skytally::prodtest {

namespace {
using PortWrite = std::int32_t(std::uint16_t, std::int32_t);
}  // namespace

platform::Status WritePort(Program& p, std::uint16_t port, std::int32_t value) {
  auto lmxoutp = p.bench.lumox.function<PortWrite>("lmxoutp");
  if (!lmxoutp) {
    NoteBenchTrouble(p, "Could not switch the fixture relays.", lmxoutp.status());
    return lmxoutp.status();
  }
  (*lmxoutp)(port, value);
  return platform::Status::ok();
}

void PowerUpExt(Program& p) {
  (void)WritePort(p, FixturePort::kControl, FixturePort::kAllOutputs);
  link::Delay(p, 100);
  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  link::Delay(p, 1000);
  (void)WritePort(p, FixturePort::kRelays, FixturePort::kExternalSupply);
  link::Delay(p, 2000);
}

platform::Status PowerUpUsb(Program& p) {
  // Each write replaces the whole relay byte. 5 is binary 101 and the external supply's 2 is 010,
  // so the two share no bit and this write also drops the external supply.
  if (platform::Status st = WritePort(p, FixturePort::kRelays, FixturePort::kUsbPower); !st) return st;
  link::Delay(p, 100);
  if (platform::Status st = WritePort(p, FixturePort::kRelays, FixturePort::kUsbPower); !st) return st;
  link::Delay(p, 5000);
  return platform::Status::ok();
}

bool CheckPowerUp(Program& p) {
  if (!p.test.failedOrHalted()) return false;
  // Every statement runs: the banner shows even when the port write fails.
  (void)WritePort(p, FixturePort::kRelays, FixturePort::kAllOff);
  link::Delay(p, 100);
  (void)ShowVerdict(p);
  (void)ui::CloseUsbPort(p);
  // Cleared only after ShowVerdict has read it. TestFailed stays set, so the caller can still see
  // the failure.
  p.test.TestHalted = 0;
  p.test.TestRunning = 0;
  return true;
}

platform::Status PowerUpInitUsb(Program& p) {
  TestState& t = p.test;
  InlineRun inline_(t);
  t.TestFailed = 0;
  t.TestHalted = 0;
  // The SetStatus calls without a colour leave this one in place until CheckPowerUp or the last
  // step changes it.
  if (t.TestRunning == 1) p.testForm().TstStatus.setBackColor(banner::kUnderWay);

  SetStatus(p, "Test Status: Power Up External Supply...");
  PowerUpExt(p);
  // Names the step just done before the check reads it, so a failure here shows as "TEST FAILED!!
  // - Power Up External".
  t.TestFailList = "Power Up External";
  if (CheckPowerUp(p)) return platform::Status::ok();

  SetStatus(p, "Test Status: Measure UUT Current...");
  CurrentTest(p);
  t.TestFailList = "PS Current Test";
  if (CheckPowerUp(p)) return platform::Status::ok();

  SetStatus(p, "Test Status: Starting UUT...");
  if (platform::Status st = PowerUpUsb(p); !st) return st;
  t.TestFailList = "USB Power Up";
  if (CheckPowerUp(p)) return platform::Status::ok();

  SetStatus(p, "Test Status: Initializing USB...");
  link::Delay(p, 3000);
  t.TestFailList = "Initializing USB";
  if (CheckPowerUp(p)) return platform::Status::ok();

  link::Delay(p, 100);
  SetStatus(p, "Test Status: USB Power Up Completed", banner::kPassed);
  return platform::Status::ok();
}

}  // namespace skytally::prodtest
