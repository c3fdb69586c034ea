// The USB sample application's windows drawn by the Qt front end: the
// window after opening a receiver, and the ID dialog in both modes, to PNGs
// in the build tree.
#include <gtest/gtest.h>

#include <QDir>
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/forms_view.h"
#include "prodtest/sample_main.h"
#include "qt_test_util.h"
#include "tests/support/program_fixture.h"
#include "ui/startup.h"

namespace {

using skytally::prodtest::SampleMain;
using skytally::prodtest::Velmira_ID;

class SampleWindows : public testsupport::ProgramTest {
 protected:
  void SetUp() override {
    view_ = std::make_unique<platform::qt::FormsView>(p.forms);
    skytally::ui::StartProgram(p);
    QDir().mkpath(QString::fromStdString(dir_));
  }
  void TearDown() override { view_.reset(); }

  void shoot(const forms::Form& form, const std::string& name) {
    qttest::settle();
    EXPECT_TRUE(platform::qt::saveFormPng(form, dir_ + "/" + name + ".png")) << name;
  }

  std::unique_ptr<platform::qt::FormsView> view_;
  std::string dir_ = std::string(SKYTALLY_TEST_OUTPUT_DIR) + "/sample";
};

TEST_F(SampleWindows, TheWindowAndItsIdDialog) {
  hid().plugIn("/dev/hidraw0", 0x1240, 0x1000);
  skytally::prodtest::ShowSampleMain(p);
  SampleMain& w = p.forms.get<SampleMain>();
  w.mSetParameters.click();
  Velmira_ID& ids = p.forms.get<Velmira_ID>();
  shoot(ids, "velmira_id_edit");
  ids.OKButton.click();
  w.mOpen.click();
  EXPECT_EQ(w.Status.caption(), "True");
  shoot(w, "sample_main");
  w.mDisplayVelmiraInfo.click();
  shoot(ids, "velmira_id_display");
}

}  // namespace
