// The program's USB Run end to end: the real USB control on a fake HID bus
// where the simulated receiver is plugged in as a USB receiver of the family,
// the real decoders and windows, in virtual time. File > Run opens and powers
// the receiver and polls it; within seconds the main window shows the
// simulated time and position and the satellite list fills; Stop powers it
// off and closes it. The binary case switches the receiver to the native
// protocol as Set Rcvr does. Pictures of the live main window go to the
// build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "commands/nmea_commands.h"
#include "platform/qt/forms_view.h"
#include "qt_test_util.h"
#include "tests/support/program_fixture.h"
#include "tests/support/usb_receiver.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "ui/views.h"

namespace {

namespace sim = skytally::sim;

// Virtual time; far more than the few seconds it takes.
constexpr std::uint32_t kLiveWithinMs = 30000;

struct UsbCase {
  const char* name;
  const char* dataType;  // selected at start
  bool switchToBinary;   // Set Rcvr > Binary once the receiver talks
  const char* date;      // the NMEA date carries two year digits
};

class UsbEndToEnd : public testsupport::ProgramTest, public ::testing::WithParamInterface<UsbCase> {
 protected:
  void SetUp() override {
    std::ofstream(p.paths.settingsIni(), std::ios::binary)
        << "[COM]\r\nPORT= 1\r\n[BAUD]\r\nRATE=9600,n,8,1\r\n[DATA]\r\nTYPE=" << GetParam().dataType
        << "\r\n[SERIAL]\r\nMODE=USB\r\n[UNITS]\r\nLATLON=1\r\n";
    sim::Options options;  // powers up talking NMEA, as the receivers do
    options.start = sim::parseUtc("2024-03-05T10:20:30");
    receiver_ = std::make_unique<testsupport::UsbReceiver>(hid(), loop(), options, *options.start);
    view_ = std::make_unique<platform::qt::FormsView>(p.forms);
    skytally::ui::StartProgram(p);
    qttest::settle();
    // The Keldor build listens for the timing receiver's protocol at start;
    // this receiver speaks the native one.
    p.rx.KeldorSwitchedToBinary = 1;
    QDir().mkpath(QString::fromStdString(dir_));
  }
  void TearDown() override { view_.reset(); }

  bool live() {
    skytally::ui::NavigationFm& nav = p.nav();
    return nav.NavTimeOfDay.caption() != "UTC Time:  * * * *" && nav.NavLat.caption() != "Latitude:  * * * *" &&
           nav.NavUTCDate.caption() != "UTC Date:  * * * *" && p.satellites().Satellite_List.listCount() >= 8;
  }

  static double numberAfterColon(const std::string& text) { return std::atof(text.substr(text.find(':') + 1).c_str()); }

  std::unique_ptr<testsupport::UsbReceiver> receiver_;
  std::unique_ptr<platform::qt::FormsView> view_;
  std::string dir_ = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/usb";
};

TEST_P(UsbEndToEnd, RunShowsTheReceiverLiveAndStopPowersItOff) {
  bool wasLive = false;
  bool binaryWhileLive = false;
  std::uint64_t liveAt = 0;
  // Checks the displays every half second of the run, inside the control's
  // polling loop; once live, takes the picture and chooses Stop.
  std::function<void()> watch = [&] {
    if (GetParam().switchToBinary && p.binaryData() == false && p.nav().NavTimeOfDay.caption() != "UTC Time:  * * * *" &&
        receiver_->receiver() != nullptr && receiver_->receiver()->protocol() == sim::Protocol::Nmea) {
      // Set Rcvr > Binary: the switch sentence, the control's data type.
      skytally::commands::SetBinaryMode(p);
      p.satellites().Satellite_List.clear();
    }
    const bool wantBinary = GetParam().switchToBinary;
    if (live() && (!wantBinary || (receiver_->receiver()->protocol() == sim::Protocol::Binary &&
                                   p.nav().NavUTCDate.caption() == std::string("UTC Date:  ") + GetParam().date))) {
      wasLive = true;
      liveAt = loop().elapsed();
      binaryWhileLive = p.binaryData();
      qttest::settle();
      EXPECT_TRUE(platform::qt::saveFormPng(p.nav(), dir_ + "/main_" + GetParam().name + ".png"));
      p.nav().MnuFileTypeRun[0].click();  // Stop
      return;
    }
    if (loop().elapsed() < kLiveWithinMs) {
      loop().callAfter(500, watch);
    } else {
      p.nav().MnuFileTypeRun[0].click();  // never live: Stop, so the Run returns
    }
  };
  loop().callAfter(500, watch);

  p.nav().MnuFileTypeRun[0].click();  // Run: returns when Stop ends the polling

  ASSERT_TRUE(wasLive) << p.nav().NavTimeOfDay.caption() << " / " << p.nav().NavLat.caption() << " / "
                       << p.satellites().Satellite_List.listCount() << " satellites";
  EXPECT_LT(liveAt, kLiveWithinMs);
  EXPECT_EQ(binaryWhileLive, GetParam().switchToBinary);
  skytally::ui::NavigationFm& nav = p.nav();
  EXPECT_TRUE(nav.NavTimeOfDay.caption().starts_with("UTC Time:  10:2")) << nav.NavTimeOfDay.caption();
  EXPECT_EQ(nav.NavUTCDate.caption(), std::string("UTC Date:  ") + GetParam().date);
  const std::string lat = nav.NavLat.caption(), lon = nav.NavLon.caption();
  EXPECT_NEAR(std::abs(numberAfterColon(lat)), 33.5, 0.5) << lat;
  EXPECT_TRUE(lat.ends_with(" N")) << lat;
  EXPECT_NEAR(std::abs(numberAfterColon(lon)), 117.5, 0.5) << lon;
  EXPECT_TRUE(lon.ends_with(" W")) << lon;
  EXPECT_GT(p.stats.GoodDataPkts, 0);

  // Stopped: powered on at Run, off at Stop, the device closed.
  EXPECT_FALSE(p.running());
  EXPECT_EQ(nav.MnuFileTypeRun[0].caption(), "&Run");
  EXPECT_FALSE(realUsb().portOpen());
  EXPECT_FALSE(realUsb().enabled());
  EXPECT_EQ(receiver_->powerCommands(), (std::vector<std::uint8_t>{255, 0}));
  EXPECT_FALSE(receiver_->powered());
  EXPECT_EQ(receiver_->device().openHandles(), 0);
  EXPECT_GT(receiver_->reportsSent(), 20u);
  EXPECT_EQ(receiver_->repeats(), 0u);
  EXPECT_TRUE(prompts().log().empty());
}

INSTANTIATE_TEST_SUITE_P(Protocols, UsbEndToEnd,
                         ::testing::Values(UsbCase{"nmea", "NMEA", false, "03-05-24"},
                                           UsbCase{"binary", "BINARY", true, "03-05-2024"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
