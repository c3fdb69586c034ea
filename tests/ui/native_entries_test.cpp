// The entries that send native binary messages (View > "&Error Terms", the
// mask angle, the thresholds; with the Keldor option also Set Pos+Vel and Set
// UTC) follow what the program reads, whichever path changes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "commands/nmea_commands.h"
#include "tests/ui/live_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

namespace {

using livetest::LiveTest;

constexpr const char* kAllOn = "ErrorTerms MaskEntry MaskSet Thresholds EHPE EVPE PosVel UTC";
constexpr const char* kNmea = "PosVel UTC";
constexpr const char* kAllOff = "";

class NativeEntries : public LiveTest {
 protected:
  explicit NativeEntries(bool keldor = false) : LiveTest(keldor) {}

  // The names of the entries that are enabled, in a fixed order.
  std::string enabledEntries() {
    skytally::ui::NavigationFm& nav = p.nav();
    skytally::ui::SatelliteFm& sat = p.satellites();
    skytally::ui::ErrorFm& err = p.errors();
    const std::pair<const char*, bool> entries[] = {
        {"ErrorTerms", nav.MnuWindowType[2].enabled()}, {"MaskEntry", sat.SatMaskAngEntry.enabled()},
        {"MaskSet", sat.SatMaskAngSet.enabled()},       {"Thresholds", err.ErrThresholdCmd.enabled()},
        {"EHPE", err.ErrEHPE_Entry.enabled()},          {"EVPE", err.ErrEVPE_Entry.enabled()},
        {"PosVel", nav.NavInitPosCmd.enabled()},        {"UTC", nav.NavUTCCmd.enabled()}};
    std::string text;
    for (const auto& [name, enabled] : entries) {
      if (!enabled) continue;
      if (!text.empty()) text += ' ';
      text += name;
    }
    return text;
  }

  // An NMEA sentence read by the running program: the error window's
  // entries go grey with its "n/a" texts.
  void receiveNmea() {
    port().arrive(livetest::kGga);
    loop().advance(p.nav().Timer1.interval());
  }
};

// --- NMEA to binary and back, by every path that changes the data type ---

struct PathCase {
  const char* name;
  std::function<void(skytally::Program&)> change;
};

void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

class ToBinary : public NativeEntries, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ToBinary, BringsBackEveryNativeEntryAndTheThresholdsGoOut) {
  startRunning("NMEA");
  receiveNmea();
  ASSERT_FALSE(p.errors().ErrEHPE_Entry.enabled());
  ASSERT_EQ(enabledEntries(), kNmea);

  GetParam().change(p);
  EXPECT_EQ(enabledEntries(), kAllOn);
  EXPECT_EQ(p.errors().ErrEHPE_Entry.backColor(), forms::color::kWindowBackground);

  // Set Thresholds takes what is typed into the fields.
  p.errors().ErrEHPE_Entry.setText("50");
  p.errors().ErrEVPE_Entry.setText("75");
  port().clearOutputs();
  p.errors().ErrThresholdCmd.click();
  EXPECT_TRUE(prompts().log().empty()) << prompts().log().front().text;
  EXPECT_EQ(idsSent(), std::vector<int>{1217});
}

// The paths to a data type (0 NMEA, 1 BINARY).
PathCase setRcvr(int type) {
  return {"SetRcvr", [type](skytally::Program& p) { p.nav().MnuSetRcvr[type].click(); }};
}
PathCase optionsButton(int type) {
  return {"OptionsButton", [type](skytally::Program& p) { p.options().GPSDataType[type].click(); }};
}
PathCase optionsOk(int type) {
  return {"OptionsOk", [type](skytally::Program& p) {
            p.options().GPSDataType[type].click();
            p.options().cmdOK.click();
          }};
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ToBinary,
    ::testing::Values(setRcvr(1), optionsButton(1), optionsOk(1),
                      PathCase{"SetBinaryMode", [](skytally::Program& p) { skytally::commands::SetBinaryMode(p); }}),
    [](const auto& info) { return std::string(info.param.name); });

class ToNmea : public NativeEntries, public ::testing::WithParamInterface<PathCase> {};

TEST_P(ToNmea, TurnsOffEveryNativeEntry) {
  startRunning("BINARY");
  ASSERT_EQ(enabledEntries(), kAllOn);
  GetParam().change(p);
  EXPECT_EQ(enabledEntries(), kNmea);
  EXPECT_EQ(p.errors().ErrEHPE_Entry.backColor(), forms::color::kGrey);
}

INSTANTIATE_TEST_SUITE_P(Paths, ToNmea, ::testing::Values(setRcvr(0), optionsButton(0), optionsOk(0)),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(NativeEntries, AtStartNmeaLeavesThemOff) {
  startWith("NMEA", "RS232");
  EXPECT_EQ(enabledEntries(), kNmea);
}

TEST_F(NativeEntries, AtStartBinaryHasThemAll) {
  startWith("BINARY", "RS232");
  EXPECT_EQ(enabledEntries(), kAllOn);
}

// --- the Keldor "@@" protocol ---

class KeldorNativeEntries : public NativeEntries {
 protected:
  KeldorNativeEntries() : NativeEntries(true) {}
  void switchToNative() { p.nav().mnuKeldorType[16].click(); }
  void switchToKeldor() { p.nav().mnuMessageType[12].click(); }
};

// A binary run of the Keldor build reads "@@" until "Wb" switches the
// receiver: nothing that sends a native message can be pressed meanwhile.
TEST_F(KeldorNativeEntries, AreOffWhileTheRunReadsAtAtAndComeBackAfterWb) {
  startRunning("BINARY");
  EXPECT_EQ(enabledEntries(), kAllOff);
  switchToNative();
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
  EXPECT_EQ(enabledEntries(), kAllOn);
}

TEST_F(KeldorNativeEntries, TheSwitchToAtAtTurnsThemOffAndWbBringsThemBack) {
  startRunning("BINARY");
  switchToNative();
  switchToKeldor();
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 0);
  EXPECT_EQ(enabledEntries(), kAllOff);
  switchToNative();
  EXPECT_EQ(enabledEntries(), kAllOn);
}

// "@@" is read on the serial port only; over USB the Keldor build reads
// native messages.
TEST_F(KeldorNativeEntries, FollowTheBus) {
  startWith("BINARY", "USB");
  EXPECT_EQ(enabledEntries(), kAllOn);
  p.options().IO_Mode[0].click();
  EXPECT_EQ(enabledEntries(), kAllOff);
}

TEST_F(KeldorNativeEntries, InNmeaTheSentencesStayAtHand) {
  startRunning("NMEA");
  EXPECT_EQ(enabledEntries(), kNmea);
}

// A window closed with its close box comes back as designed; shown again
// while the program reads "@@" its Set stays off.
TEST_F(KeldorNativeEntries, AWindowMadeAfreshFollowsToo) {
  startRunning("BINARY");
  ASSERT_TRUE(p.forms.closeBox("SatelliteFm"));
  p.nav().MnuWindowType[0].click();
  EXPECT_FALSE(p.satellites().SatMaskAngSet.enabled());
  EXPECT_TRUE(p.satellites().visible());
}

}  // namespace
