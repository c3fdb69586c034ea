/*
 * Connects the program under test to simulated hardware and logs what it does there. BenchTest
 * hands benchConfig to ProgramTest, SetUp routes port access to bus_ and meter calls to gpibCalls,
 * and TearDown takes both hooks out again. Both logs take their times from the test's loop, so
 * they can be compared directly. StatusRecorder and OnStatus observe the forms: one logs captions
 * and progress, the other runs an action at a chosen caption. A derived fixture that overrides
 * SetUp has to call this one first.
 */
#pragma once
// A program on a simulated bench: the real liblumox.so writing to a simulated
// port bus (the fixture's relay latch at 0x280) and the simulated multimeter
// as the GPIB library, both logging with the virtual time of the test.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "datapump/lumox.h"
#include "prodtest/fixture.h"
#include "state/program.h"
#include "tests/gpibsim/gpibsim.h"
#include "tests/support/program_fixture.h"
#include "tests/support/sim_bus.h"

namespace prodtesting {

// Time is part of the comparison, so a right value at the wrong moment fails too.
struct Write {
  std::uint64_t ms;
  std::uint16_t port;
  std::uint32_t value;
  bool operator==(const Write&) const = default;
};
// Found by gtest through argument-dependent lookup, so it has to stay in the namespace of Write.
// Ports print in decimal: 0x282 appears as 642.
inline void PrintTo(const Write& w, std::ostream* os) { *os << "(" << w.ms << ", " << w.port << ", " << w.value << ")"; }

struct GpibCall {
  std::uint64_t ms;
  std::string call;
  bool operator==(const GpibCall&) const = default;
};
inline void PrintTo(const GpibCall& c, std::ostream* os) { *os << "(" << c.ms << ", " << c.call << ")"; }

enum class Meter { WithRegistration, ThreadQueries, Missing };

inline skytally::Config benchConfig(Meter meter, bool lumox = true) {
  skytally::Config c;
  // Paths that don't exist make loading fail in the ordinary way, so the program's own handling of
  // an absent library is exercised.
  c.lumoxLibrary = lumox ? SKYTALLY_LUMOX_PATH : "/nonexistent/liblumox.so";
  c.gpibLibrary = meter == Meter::WithRegistration ? SKYTALLY_GPIBSIM_PATH
                  : meter == Meter::ThreadQueries ? SKYTALLY_GPIBSIM_PLAIN_PATH
                                                  : "/nonexistent/libgpib.so.0";
  return c;
}

// The Test window's status captions (with their back colours) and progress
// values as they are set, repeats included.
class StatusRecorder : public forms::Observer {
 public:
  struct Status {
    std::string text;
    forms::Color back;
    bool operator==(const Status&) const = default;
  };
  void controlChanged(forms::Control& c, forms::Prop prop) override {
    if (c.form().name() != "Test") return;
    // A caption opens an entry with the colour of that moment, and a later colour change amends
    // the last entry, so caption then colour gives one entry with the final colour. A colour set
    // ahead of its caption also lands on the entry before it; with no entry yet it is dropped.
    if (c.name() == "TstStatus" && prop == forms::Prop::Caption) statuses.push_back({c.caption(), c.backColor()});
    if (c.name() == "TstStatus" && prop == forms::Prop::BackColor && !statuses.empty()) statuses.back().back = c.backColor();
    if (c.name() == "TstProgress" && prop == forms::Prop::Value) {
      progress.push_back(static_cast<forms::ProgressBar&>(c).value());
    }
  }
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& s : statuses) out.push_back(s.text);
    return out;
  }
  std::vector<Status> statuses;
  std::vector<int> progress;
};

// Runs fn once, the first time the Test window's status shows `text`, while
// it lives.
class OnStatus : public forms::Observer {
 public:
  // The forms keep this object's address, which is why copying is deleted and the destructor
  // unregisters. The program has to outlive it.
  OnStatus(skytally::Program& p, std::string text, std::function<void()> fn)
      : p_(p), text_(std::move(text)), fn_(std::move(fn)) {
    p_.forms.addObserver(this);
  }
  ~OnStatus() override { p_.forms.removeObserver(this); }
  OnStatus(const OnStatus&) = delete;
  OnStatus& operator=(const OnStatus&) = delete;
  void controlChanged(forms::Control& c, forms::Prop prop) override {
    if (done_ || prop != forms::Prop::Caption || c.name() != "TstStatus" || c.caption() != text_) return;
    // Set before the call, because fn_ may itself change the caption and lead back here.
    done_ = true;
    fn_();
  }
  bool done() const { return done_; }

 private:
  skytally::Program& p_;
  std::string text_;
  std::function<void()> fn_;
  bool done_ = false;
};

class BenchTest : public testsupport::ProgramTest {
 protected:
  // The configuration is needed while the base is constructed, so the choices go through
  // benchConfig; the copies kept here tell SetUp which simulators to connect.
  explicit BenchTest(Meter meter = Meter::WithRegistration, bool lumox = true,
                     testsupport::UsbControl usb = testsupport::UsbControl::Fake)
      : ProgramTest(benchConfig(meter, lumox), usb), meterKind_(meter), lumox_(lumox) {}

  void SetUp() override {
    // Four ports from 0x280 are 640 to 643 in decimal, the form in which tests name relay port 642
    // and control port 643.
    bus_.attach(0x280, 4, latch_);
    bus_.setClock([this] { return loop().elapsed(); });
    if (lumox_) {
      // Looked up through the program's own library object, so the port functions set here serve
      // the program's writes.
      auto setPortIo = p.bench.lumox.function<decltype(lmxSetPortIo)>("lmxSetPortIo");
      ASSERT_TRUE(setPortIo) << setPortIo.status().message;
      (*setPortIo)(bus_.ops());
      setPortIo_ = *setPortIo;
    }
    if (meterKind_ != Meter::Missing) {
      const char* path = meterKind_ == Meter::WithRegistration ? SKYTALLY_GPIBSIM_PATH : SKYTALLY_GPIBSIM_PLAIN_PATH;
      // Opening a path already loaded in this process gives the same copy, so settings made
      // through this handle reach the program's calls as well.
      meterLib_ = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
      ASSERT_NE(meterLib_, nullptr) << ::dlerror();
      // The reset comes before the observer, so state left by an earlier test is gone when logging
      // starts.
      meterFn<decltype(gpibsim_reset)>("gpibsim_reset")();
      meterFn<decltype(gpibsim_set_observer)>("gpibsim_set_observer")(&BenchTest::observe, this);
    }
  }

  // Records the Test window's statuses from now on.
  StatusRecorder& recordStatuses() {
    // Registering twice would log each change twice; a further call returns the same recorder with
    // its entries.
    if (!recording_) {
      p.forms.addObserver(&recorder_);
      recording_ = true;
    }
    return recorder_;
  }

  // The libraries may stay loaded after this test, so their pointers into this fixture are
  // withdrawn while it still exists. The observer goes before dlclose because the lookup needs the
  // handle.
  void TearDown() override {
    if (recording_) p.forms.removeObserver(&recorder_);
    if (setPortIo_) setPortIo_(nullptr);
    if (meterLib_) {
      meterFn<decltype(gpibsim_set_observer)>("gpibsim_set_observer")(nullptr, nullptr);
      ::dlclose(meterLib_);
    }
  }

  template <class Fn>
  Fn* meterFn(const char* name) {
    // The caller's decltype supplies the signature, since dlsym returns an untyped pointer. Needs
    // an open meterLib_, so the helpers below are not for Meter::Missing.
    return reinterpret_cast<Fn*>(::dlsym(meterLib_, name));
  }
  void meterReplies(const char* reply) { meterFn<decltype(gpibsim_set_reply)>("gpibsim_set_reply")(reply); }
  void registerResult(int r) { meterFn<decltype(gpibsim_push_register_result)>("gpibsim_push_register_result")(r); }
  // The meter at another primary address; -1: switched off.
  void meterAt(int address) { meterFn<decltype(gpibsim_set_meter_address)>("gpibsim_set_meter_address")(address); }
  // What the library reports after every call that goes through.
  void busStatus(int ibsta, int iberr) { meterFn<decltype(gpibsim_set_status)>("gpibsim_set_status")(ibsta, iberr); }

  // The relay and control port writes since the start (or the last clear).
  std::vector<Write> writes() const {
    std::vector<Write> out;
    for (const auto& a : bus_.writes()) out.push_back({a.timeMs, a.port, a.value});
    return out;
  }
  void clearLogs() {
    bus_.clearLog();
    gpibCalls.clear();
  }
  std::uint32_t relays() const { return latch_.value(2); }
  std::vector<std::string> callsOnly() const {
    std::vector<std::string> out;
    for (const auto& c : gpibCalls) out.push_back(c.call);
    return out;
  }

  std::vector<GpibCall> gpibCalls;

 private:
  // Static because the library takes a plain function pointer; ctx brings the fixture back. The
  // text is copied, so it need not outlive the call.
  static void observe(void* ctx, const char* call) {
    auto* self = static_cast<BenchTest*>(ctx);
    self->gpibCalls.push_back({self->loop().elapsed(), call});
  }

  Meter meterKind_;
  bool lumox_;
  testsupport::SimBus bus_;
  testsupport::LatchDevice latch_{4};
  void (*setPortIo_)(const SkytallyPortIoOps*) = nullptr;
  void* meterLib_ = nullptr;
  StatusRecorder recorder_;
  bool recording_ = false;
};

}  // namespace prodtesting
