// The serial-number and date entry switches a timing receiver to the native
// protocol: with the program's own wiring "Wb01" really goes out on the
// serial port, between message 1304 and message 1338, before the receive
// loop is told to read native messages.
#include <gtest/gtest.h>

#include <vector>

#include "commands/builders.h"
#include "tests/commands/command_fixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class KeldorSwitch : public testsupport::CommandTest {
 protected:
  KeldorSwitch() : CommandTest(skytally::Config{.keldorOption = true}) {}
};

TEST_F(KeldorSwitch, SerialAndDateSendsWb01ThroughTheProgramsWiring) {
  useRs232();
  prompts().answerInput("305419896").answerInput("12/25/03");
  // The receiver navigates twenty seconds on.
  loop().callAfter(20000, [this] { p.nav().NavStat.setCaption("NavStatus: NAV (G)"); });
  std::vector<std::size_t> writtenWhenSwitched;
  loop().callAfter(8500, [this, &writtenWhenSwitched] {
    // Half a second after the switch: 1304 (14 bytes) and "Wb01" (8) are out.
    writtenWhenSwitched.push_back(port().written().size());
    EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
  });
  skytally::commands::SetSerialAndDate(p);

  const Bytes written = port().written();
  // 1304, "Wb01", then the 22 words of 1338.
  ASSERT_EQ(written.size(), 14u + 8u + 44u);
  EXPECT_EQ(Bytes(written.begin() + 22, written.begin() + 26), (Bytes{0xFF, 0x81, 0x3A, 0x05}));
  EXPECT_EQ(Bytes(written.begin() + 14, written.begin() + 22),
            (Bytes{0x40, 0x40, 0x57, 0x62, 0x01, 0x34, 0x0D, 0x0A}));
  EXPECT_EQ(writtenWhenSwitched, std::vector<std::size_t>{22});
  EXPECT_EQ(p.rx.KeldorSwitchedToBinary, 1);
}

}  // namespace
