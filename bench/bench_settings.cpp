// Start-up with a large settings file: the main window's whole load (its
// windows made, every setting read and applied) on a file of about 10 MB whose
// last section holds the bus, and, for comparison, the same keys read one by
// one as single reads do. Reports the time and how far the process's peak
// resident memory rose over what it was once the file was made (run one
// benchmark per process, with --benchmark_filter, for a peak of its own).
// Also the check a new recording makes of its settings file's owners in a
// folder of 5,000 files (--files N for another count), none of which owns it:
// the first line of every file is read.
//
//   bench_settings [--megabytes N] [--files N] [benchmark options]
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/record.h"
#include "commands/settings_ini.h"
#include "platform/fake_hid.h"
#include "platform/memory_serial_port.h"
#include "platform/user_settings.h"
#include "platform/virtual_event_loop.h"
#include "state/program.h"
#include "tests/support/headless_program.h"
#include "ui/options_form.h"
#include "ui/startup.h"
#include "usbcontrol/usb_io_control.h"

namespace {

int gMegabytes = 10;
int gFiles = 5000;
// The process's peak before any benchmark ran (the file already made); a
// benchmark's function runs several times, so its own start is no baseline.
double gBaselineMb = 0;
// Where the bus stands in the load's order.
constexpr std::size_t kModeAt = 15;

double peakRssMb() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

// The program's own keys first, then other tools' sections of the size asked
// for, then the bus: a load reads to the end of the file.
std::filesystem::path makeSettingsFolder() {
  const auto dir = std::filesystem::temp_directory_path() / ("skytally-bench-settings-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream f(platform::Paths(dir).settingsIni(), std::ios::binary | std::ios::trunc);
  f << "[GPS]\r\nINIT_UTC_OF=-8\r\nINIT_UTC_MI=30\r\nINIT_UTC_HR=12\r\nINIT_UTC_DY=18\r\nINIT_UTC_MO=9\r\n"
       "INIT_UTC_YR=2000\r\nINIT_LAT=33d 30m 0s\r\nINIT_LON=-117d 45m 30s\r\nINIT_ALT=150\r\nINIT_SPD=0\r\n"
       "INIT_DIR=0\r\nSAT_MASK_ANG=5\r\nERR_EHPE=50\r\nERR_EVPE=75\r\n[UNITS]\r\nLATLON=3\r\n"
       "[BAUD]\r\nRATE=19200,n,8,1\r\n[DATA]\r\nTYPE=BINARY\r\n";
  const std::uintmax_t target = static_cast<std::uintmax_t>(gMegabytes) * 1024 * 1024;
  std::uintmax_t written = 0;
  for (int section = 0; written < target; ++section) {
    std::string block = "[TOOL" + std::to_string(section) + "]\r\n";
    for (int key = 0; key < 50; ++key) {
      block += "SETTING_" + std::to_string(key) + "=value of setting " + std::to_string(key) + " in tool " +
               std::to_string(section) + "\r\n";
    }
    f << block;
    written += block.size();
  }
  f << "[SERIAL]\r\nMODE=RS232\r\n";
  return dir;
}

const std::filesystem::path& settingsFolder() {
  static const std::filesystem::path dir = makeSettingsFolder();
  return dir;
}

// The whole start-up of the main window on that file: a fresh program each time.
void BM_StartUpWithLargeSettings(benchmark::State& state) {
  const std::filesystem::path& dir = settingsFolder();
  bool loaded = true;
  for (auto _ : state) {
    platform::VirtualEventLoop loop;
    testsupport::QuietPrompts prompts;
    platform::MemorySerialPort port{loop};
    platform::MemoryUserSettings userSettings;
    platform::FakeHid hid;
    skytally::usbcontrol::USB_IO usb{loop, hid};
    skytally::Config config;
    config.enterProgramFolder = false;
    auto p = std::make_unique<skytally::Program>(loop, prompts, port, userSettings, platform::Paths(dir), usb, config);
    p->wire();
    skytally::ui::StartProgram(*p);
    loaded = loaded && p->options().IO_Mode[0].value() && p->options().BaudRate[2].value();
    p.reset();
  }
  if (!loaded) state.SkipWithError("the settings were not applied");
  state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(platform::Paths(dir).settingsIni())) /
                              (1024.0 * 1024.0);
  state.counters["peak_rss_rise_MB"] = peakRssMb() - gBaselineMb;
}
BENCHMARK(BM_StartUpWithLargeSettings)->Unit(benchmark::kMillisecond);

// The load's keys read from the large file by `read` (the program it is
// given reads that file), the bus among them.
template <class Read>
void readKeys(benchmark::State& state, Read read) {
  testsupport::HeadlessProgram h;
  skytally::Program& p = h.p();
  p.paths = platform::Paths(settingsFolder());
  std::vector<std::string> values;
  for (auto _ : state) values = read(p);
  if (values.at(kModeAt) != "RS232") state.SkipWithError("the bus was not read");
  state.counters["peak_rss_rise_MB"] = peakRssMb() - gBaselineMb;
}

// One key at a time, each a read of the whole file.
void BM_EachKeyReadAlone(benchmark::State& state) {
  readKeys(state, [](skytally::Program& p) {
    std::vector<std::string> values;
    for (const skytally::commands::IniKey& key : skytally::commands::kMainWindowLoadOrder) {
      values.push_back(skytally::commands::ReadIniValue(p, key));
    }
    return values;
  });
}
BENCHMARK(BM_EachKeyReadAlone)->Unit(benchmark::kMillisecond);

// All of them from one read of the file.
void BM_AllKeysReadOnce(benchmark::State& state) {
  readKeys(state, [](skytally::Program& p) {
    return skytally::commands::ReadIniValues(p, skytally::commands::kMainWindowLoadOrder);
  });
}
BENCHMARK(BM_AllKeysReadOnce)->Unit(benchmark::kMillisecond);

// A folder of gFiles files: recordings with settings files of their own,
// notes, binary data and files with a first line longer than a recording's.
std::filesystem::path makeDataFolder() {
  const auto dir = std::filesystem::temp_directory_path() / ("skytally-bench-data-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (int i = 0, made = 0; made < gFiles; ++i, ++made) {
    const std::filesystem::path stem = dir / ("f" + std::to_string(i));
    std::ofstream f(stem.string() + std::array{".gps", ".txt", ".bin", ".log"}[static_cast<std::size_t>(i % 4)],
                    std::ios::binary);
    switch (i % 4) {
      case 0:
        f << stem.string() << ".ini\r\n81FF03E8000200007A171234ABCD41FF\r\n";
        std::ofstream(stem.string() + ".ini", std::ios::binary) << "[GPS]\r\nNMEA_BINARY=1\r\n";
        ++made;
        break;
      case 1: f << "notes of the bench\r\n"; break;
      case 2: f << std::string("\xFF\x81\xE8\x03\x02\x00", 6) << std::string(2048, '\x55'); break;
      default: f << std::string(8192, '-') << "\r\n"; break;
    }
  }
  return dir;
}

const std::filesystem::path& dataFolder() {
  static const std::filesystem::path dir = makeDataFolder();
  return dir;
}

// Who owns the settings file of a new recording in that folder: nobody.
void BM_SettingsFileOwnersInAFolder(benchmark::State& state) {
  const std::filesystem::path& dir = dataFolder();
  bool owned = false;
  for (auto _ : state) {
    owned = owned || skytally::commands::SettingsFileOwner(dir / "new.ini", dir / "new.gps").has_value();
  }
  if (owned) state.SkipWithError("a file that is no owner was taken for one");
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  state.counters["files"] = static_cast<double>(files);
}
BENCHMARK(BM_SettingsFileOwnersInAFolder)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--megabytes") == 0 && i + 1 < argc) {
      gMegabytes = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--files") == 0 && i + 1 < argc) {
      gFiles = std::atoi(argv[++i]);
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  (void)settingsFolder();
  gBaselineMb = peakRssMb();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(settingsFolder(), ec);
  std::filesystem::remove_all(dataFolder(), ec);
  return 0;
}
