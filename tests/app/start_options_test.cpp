// The command line's windows: --sample and --test open the sample
// application and the production test window beside the main window, whose
// menu items to them stay disabled; anything else is reported, not used.
#include <gtest/gtest.h>

#include "app/start_options.h"
#include "prodtest/forms.h"
#include "prodtest/sample_main.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/startup.h"

namespace {

TEST(StartOptions, KnownArgumentsAreTakenOthersKeptAsUnknown) {
  const char* argv[] = {"orvanta", "--test", "--tset", "--sample", "-x"};
  const skytally::StartOptions o = skytally::ParseStartOptions(5, argv);
  EXPECT_TRUE(o.test);
  EXPECT_TRUE(o.sample);
  EXPECT_EQ(o.unknown, (std::vector<std::string>{"--tset", "-x"}));
  const char* none[] = {"orvanta"};
  const skytally::StartOptions plain = skytally::ParseStartOptions(1, none);
  EXPECT_FALSE(plain.test);
  EXPECT_FALSE(plain.sample);
  EXPECT_TRUE(plain.unknown.empty());
}

class StartWindows : public testsupport::ProgramTest {};

TEST_F(StartWindows, TestAndSampleOpenBesideTheMainWindow) {
  skytally::ui::StartProgram(p);
  const char* argv[] = {"orvanta", "--sample", "--test"};
  skytally::OpenStartWindows(p, skytally::ParseStartOptions(3, argv));
  EXPECT_TRUE(p.nav().visible());
  EXPECT_TRUE(p.testForm().visible());
  EXPECT_TRUE(p.forms.get<skytally::prodtest::SampleMain>().visible());
  // The main window's ways there stay as designed.
  EXPECT_FALSE(p.nav().mnuFileType[1].enabled());
  EXPECT_FALSE(p.nav().MnuWindowType[3].enabled());
  EXPECT_EQ(p.testForm().TstStatus.caption(), "Test Status: Stopped");
}

TEST_F(StartWindows, WithoutOptionsOnlyTheMainWindowShows) {
  skytally::ui::StartProgram(p);
  skytally::OpenStartWindows(p, {});
  EXPECT_TRUE(p.nav().visible());
  EXPECT_FALSE(p.forms.isLoaded("Test") && p.testForm().visible());
  EXPECT_FALSE(p.forms.get<skytally::prodtest::SampleMain>().visible());
}

}  // namespace
