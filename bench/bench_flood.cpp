// Floods behind a box: what a line sent while a box was open, when it sent
// only bytes that begin no message (filler, a stuck line, a device repeating
// the start of a sentence), read from the program's own input once the box
// has closed, on Qt's event loop as the program runs for real (offscreen, no
// windows drawn). For each flood: the longest stretch in which no event was
// served (a 1 ms timer of the program's loop stands for the window's events),
// the longest receive pass and the time to read it all, by the polling
// timer's passes and by the one pass that reads what a lost port left.
//
//   bench_flood [--megabytes N]     (default 8: all the program's input holds)
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "link/receive_loop.h"
#include "platform/fake_hid.h"
#include "platform/memory_serial_port.h"
#include "platform/qt/qt_event_loop.h"
#include "platform/qt/session.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "state/program.h"
#include "tests/support/headless_program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "usbcontrol/usb_io_control.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

enum class Protocol { Nmea, Binary, Keldor };

struct Flood {
  const char* name;
  Protocol protocol;
  std::string unit;  // the flood: this, again and again
  std::string good;  // the message behind it
};

// Message 1000 with two data words.
const std::string kMsg1000("\xFF\x81\xE8\x03\x02\x00\x00\x00\x17\x7A\x34\x12\xCD\xAB\xFF\x41", 16);
const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";

const Flood kFloods[] = {
    {"0xFF", Protocol::Binary, "\xFF", kMsg1000},
    {"@", Protocol::Keldor, "@", std::string("@@Cf\x25\r\n")},
    {"$", Protocol::Nmea, "$", kGga},
    {"$GPGGA,111...", Protocol::Nmea, "$GPGGA,1111111111", kGga},
    {"GSV 3,1 + blank lines", Protocol::Nmea,
     "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n\r\n\r\n", kGga},
    {"bytes of no start", Protocol::Binary, "\x13", kMsg1000},
};

struct Figures {
  double longestGapMs = 0;
  double longestPassMs = 0;
  double totalMs = 0;
  int passes = 0;
  bool readWhole = false;
};

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// The program on Qt's loop; the in-memory port keeps a clock of its own (it
// schedules nothing here).
class FloodProgram {
 public:
  explicit FloodProgram(Protocol protocol)
      : dir_(std::filesystem::temp_directory_path() / ("skytally-bench-flood-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    skytally::Config config;
    config.enterProgramFolder = false;
    config.keldorOption = protocol == Protocol::Keldor;
    program_ = std::make_unique<skytally::Program>(loop, prompts, port, userSettings, platform::Paths(dir_), usb,
                                                   config);
    program_->wire();
    auto& p = *program_;
    p.nav();
    p.options().IO_Mode[0].setValue(true);
    p.options().GPSDataType[protocol == Protocol::Nmea ? 0 : 1].setValue(true);
    (void)p.gps().Comm1.setSettings("19200,n,8,1");
    (void)p.gps().Comm1.setPortOpen(true);
    // The passes are the bench's; the interval is what the timer would have.
    p.nav().Timer1.setEnabled(false);
    p.nav().Timer1.setInterval(350);
    p.rx.KeldorSwitchedToBinary = protocol == Protocol::Keldor ? 0 : 1;
  }
  ~FloodProgram() {
    program_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  FloodProgram(const FloodProgram&) = delete;
  FloodProgram& operator=(const FloodProgram&) = delete;
  skytally::Program& p() { return *program_; }

  platform::qt::QtEventLoop loop;
  platform::VirtualEventLoop portClock;
  testsupport::QuietPrompts prompts;
  platform::MemorySerialPort port{portClock};
  platform::MemoryUserSettings userSettings;
  platform::FakeHid hid;
  skytally::usbcontrol::USB_IO usb{loop, hid};

 private:
  std::filesystem::path dir_;
  std::unique_ptr<skytally::Program> program_;
};

Figures read(const Flood& f, std::size_t bytes, skytally::link::PassEnd end) {
  FloodProgram fp(f.protocol);
  auto& p = fp.p();
  int decodes = 0;
  p.hooks.DecodeBinaryMsg = [&decodes](std::int16_t, skytally::link::WordArray&) { ++decodes; };
  p.hooks.DecodeNMEAMsg = [&decodes](std::string_view kind, skytally::decode::NmeaFields&) {
    if (kind == "GGA") ++decodes;
  };
  p.hooks.DecodeKeldorMsg = [&decodes](std::string_view, skytally::link::KeldorByteArray&) { ++decodes; };
  Bytes input;
  input.reserve(bytes + f.good.size());
  while (input.size() + f.unit.size() + f.good.size() <= bytes) input.insert(input.end(), f.unit.begin(), f.unit.end());
  input.insert(input.end(), f.good.begin(), f.good.end());
  fp.port.arrive(input);

  Figures fig;
  Clock::time_point lastServed = Clock::now();
  const auto served = [&] {
    fig.longestGapMs = std::max(fig.longestGapMs, msSince(lastServed));
    lastServed = Clock::now();
  };
  const platform::TimerId timer = fp.loop.startTimer(1, served);
  const auto start = Clock::now();
  lastServed = start;
  while (fp.port.waiting() > 0 && fig.passes < 1000000) {
    const auto passStart = Clock::now();
    skytally::link::ReceiveLoop(p, end);
    fig.longestPassMs = std::max(fig.longestPassMs, msSince(passStart));
    ++fig.passes;
    // Back in the event loop between the timer's ticks.
    QCoreApplication::processEvents();
  }
  fig.totalMs = msSince(start);
  served();
  fp.loop.stopTimer(timer);
  fig.readWhole = decodes == 1;
  return fig;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = 8;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--megabytes" && i + 1 < argc) {
      megabytes = static_cast<std::size_t>(std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: bench_flood [--megabytes N]\n");
      return 2;
    }
  }
  if (megabytes == 0) megabytes = 8;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::qt::prepareSession();
  static int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const std::size_t bytes = megabytes * 1024 * 1024;
  std::printf("A backlog of %zu MB of each flood, then one good message, on Qt's event loop.\n", megabytes);
  std::printf("%-24s %-11s %16s %14s %10s %8s %s\n", "flood", "passes", "longest no-event", "longest pass",
              "all read", "passes", "message after");
  for (const Flood& f : kFloods) {
    for (const auto end : {skytally::link::PassEnd::Budget, skytally::link::PassEnd::WhenEmpty}) {
      const Figures fig = read(f, bytes, end);
      std::printf("%-24s %-11s %13.1f ms %11.1f ms %7.0f ms %8d %s\n", f.name,
                  end == skytally::link::PassEnd::Budget ? "timer" : "port lost", fig.longestGapMs,
                  fig.longestPassMs, fig.totalMs, fig.passes, fig.readWhole ? "read" : "LOST");
    }
  }
  return 0;
}
