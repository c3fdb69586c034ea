// The program's hooks lead to the NMEA decoder and the list updates.
#include <gtest/gtest.h>

#include "tests/decode/decode_support.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/views.h"

namespace skytally::decode {
namespace {

// Goes through p.hooks instead of calling the decoder directly, so a hook that is unset or leads
// elsewhere fails here even when the decoder's own tests pass.
class NmeaWiringTest : public testsupport::ProgramTest {};

TEST_F(NmeaWiringTest, HooksReachTheDecoderAndTheLists) {
  // ASSERT ends the test before an unset hook could be called.
  ASSERT_TRUE(p.hooks.DecodeNMEAMsg);
  ASSERT_TRUE(p.hooks.UpdateSatelliteList);
  ASSERT_TRUE(p.hooks.UpdateChannelList);
  const std::string gsv = "$GPGSV,1,1,02,07,40,083,46,12,17,308,41,,,,,,,,*00";
  NmeaFields fields = testsupport::SplitNmea(gsv, 20);
  p.hooks.DecodeNMEAMsg("GSV1", fields);
  EXPECT_EQ(p.nav().NavTotSatVisible.caption(), "Total Satellites Visible: 2");
  const std::string zch = "$PKZVZCH,12,F,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0,00,0*00";
  fields = testsupport::SplitNmea(zch, 25);
  p.hooks.DecodeNMEAMsg("ZCH", fields);
  p.hooks.UpdateSatelliteList();
  p.hooks.UpdateChannelList();
  EXPECT_EQ(p.satellites().Satellite_List.items(),
            (std::vector<std::string>{"7\t40\t83\t\t46", "12\t17\t308\t\t41"}));
  // The 41 in the channel row comes from satellite 12 in the GSV sentence, so both sentences must
  // be decoded before the lists are updated.
  EXPECT_EQ(p.channels().Channel_List.items(), std::vector<std::string>{"12\tY\tY\tY\t\tY\t       41"});
}

}  // namespace
}  // namespace skytally::decode
