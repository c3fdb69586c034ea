#include "ui/reset_displays.h"

#include "commands/run_choice.h"
#include "state/program.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"
#include "windows/prodtest_window.h"

namespace skytally::ui {

namespace {

// A test window that is not open is left uncreated: creating it would run
// its set-up, which switches the fixture's relays and addresses the
// multimeter.
void resetTestWindow(Program& p) {
  prodtest::Test* window = p.forms.find<prodtest::Test>();
  if (window == nullptr) return;
  prodtest::Test& t = *window;
  struct Field {
    forms::Label& label;
    bool flagged;  // its background marks a checked result
  };
  auto idle = [](std::initializer_list<Field> fields) {
    for (const Field& f : fields) {
      f.label.setCaption("- - -");
      if (f.flagged) f.label.setBackColor(forms::color::kButtonFace);
    }
  };
  idle({{t.TstDate, true}, {t.TstE3DPE, false}, {t.TstEHPE, false}, {t.TstEHVE, false}, {t.TstETE, false},
        {t.TstEVPE, false}, {t.TstFOM, false}, {t.TstFWrev, true}, {t.TstFWdate, true}, {t.TstPosHgt, true},
        {t.TstPosLat, true}, {t.TstPosLon, true}});
  t.TstProgress.setValue(0);
  idle({{t.TstRateAvg, false}, {t.TstRateCur, false}, {t.TstSetTime, false}, {t.TstSolution, false},
        {t.TstSpeedAvg, false}, {t.TstSpeedCur, true}, {t.TstTime, false}, {t.TstTTFF, true},
        {t.TstNavMode, false}});
  t.TstTimeLog.setCaption("Test Time = 000 sec");
  t.TstSatList.clear();
}

}  // namespace

void ResetViewDisplays(Program& p) {
  // The lists are rebuilt from the decoders' tables: what they hold from
  // before (another run, a receiver since restarted) must not come back as
  // new with the next message.
  p.tables = decode::Tables{};
  NavigationFm& nav = p.nav();
  ShowNavIdle(nav);
  nav.NavRxData.setText("");

  frmOptions& opt = p.options();
  opt.NavPktStats.setCaption("Bad Data Pkts:  * * * *");
  opt.NavHdrPktStats.setCaption("Bad Hdr Pkts:  * * * *");

  SatelliteFm& sat = p.satellites();
  sat.Satellite_List.clear();
  sat.SatGDOP.setCaption("GDOP (Dillution of Precision): * * * *");
  sat.SatMaskAngDisp.setCaption("Mask Angle: * * * *");

  // The column header keeps the protocol it shows.
  p.channels().Channel_List.clear();

  ShowErrorIdle(p.errors());
}

void ResetDisplays(Program& p) {
  for (std::string& v : p.test.TestReport) v.clear();
  resetTestWindow(p);
  ResetViewDisplays(p);
  commands::ClearFileIndications(p);
  p.stats.reset();
}

}  // namespace skytally::ui
