/*
 * Checks that a form is made, hidden, when it is first referenced, and that the bus name follows
 * whichever option button is on.
 */
#include <gtest/gtest.h>

#include "prodtest/forms.h"
#include "tests/support/program_fixture.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace {

class ProgramContext : public testsupport::ProgramTest {};

TEST_F(ProgramContext, FormsAreCreatedOnFirstReferenceAndHidden) {
  EXPECT_FALSE(p.forms.isLoaded("Test"));
  // This reference loads the form, so isLoaded had to be asked before it.
  EXPECT_EQ(p.testForm().TstTimeLog.caption(), "Test Time = 000 sec");
  EXPECT_EQ(p.testForm().TstStatus.caption(), "Test Status: Stopped");
  EXPECT_FALSE(p.testForm().visible());
}

TEST_F(ProgramContext, TheBusIsReadFromTheOptionButtons) {
  p.options().IO_Mode[1].setValue(true);
  EXPECT_EQ(p.IoMode(), "USB");
  EXPECT_FALSE(p.rs232());
  p.options().IO_Mode[0].setValue(true);
  EXPECT_EQ(p.IoMode(), "RS232");
}

}  // namespace
