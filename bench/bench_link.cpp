// Receive-path throughput: synthetic receiver output through the framers,
// dispatchers and readers, with decoders that do nothing, and both paths with
// the real decoders into the display tables; and whole streams (what the
// simulated receiver sends, or a file given on the command line) through the
// serial receive loop on the virtual and on the Qt event loop, each compared
// with a loop that only reads the stream.
//
//   bench_link [--file F --protocol binary|nmea] [--seconds N] [benchmark options]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "bench/streams.h"
#include "link/binary_frame.h"
#include "link/binary_framers.h"
#include "link/nmea_checksum.h"
#include "link/nmea_dispatch.h"
#include "link/receive_loop.h"
#include "tests/support/headless_program.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"
#include "ui/views.h"

#ifdef SKYTALLY_BENCH_QT
#include <QApplication>

#include "platform/qt/qt_event_loop.h"
#include "platform/qt/session.h"
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Decoders, record sink and lists that do nothing.
void quiet(skytally::Program& p) {
  p.hooks.DecodeBinaryMsg = [](std::int16_t, skytally::link::WordArray&) {};
  p.hooks.DecodeNMEAMsg = [](std::string_view, skytally::decode::NmeaFields&) {};
  p.hooks.UpdateSatelliteList = [] {};
  p.hooks.UpdateChannelList = [] {};
  p.hooks.RecordItem = nullptr;
  p.hooks.RecordLine = nullptr;
}

void serial(testsupport::HeadlessProgram& h, bool binary) {
  auto& p = h.p();
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[binary ? 1 : 0].setValue(true);
  (void)p.gps().Comm1.setPortOpen(true);
  quiet(p);
}

// Throughput figures, or an error when the stream was not handled as it should be.
void report(benchmark::State& state, std::int64_t bytes, std::int64_t items, const char* unit, bool allGood) {
  if (!allGood) state.SkipWithError("a message was lost or failed its check");
  state.SetBytesProcessed(bytes);
  state.counters[unit] = benchmark::Counter(static_cast<double>(items), benchmark::Counter::kIsRate);
}

Bytes wire(const std::vector<std::uint16_t>& words) {
  Bytes out;
  for (std::uint16_t w : words) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return out;
}

// Navigation, channel and visible-satellite messages of their usual sizes.
std::vector<Bytes> binaryMessages() {
  std::vector<Bytes> msgs;
  for (auto [id, count] : {std::pair<std::uint16_t, int>{1000, 54}, {1002, 50}, {1003, 50}}) {
    std::vector<std::uint16_t> data;
    for (int i = 0; i < count; ++i) data.push_back(static_cast<std::uint16_t>(id * 31 + i * 257));
    msgs.push_back(wire(skytally::link::buildBinaryMsg(id, 0, data)));
  }
  return msgs;
}

// The push framer takes each header byte; the readers take the body from the port.
void BM_PushFramerBinary(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  serial(h, true);
  auto& p = h.p();
  const auto msgs = binaryMessages();
  std::int64_t bytes = 0;
  std::int64_t messages = 0;
  for (auto _ : state) {
    for (const Bytes& m : msgs) {
      h.port.arrive(std::span<const std::uint8_t>(m).subspan(10));
      for (std::size_t i = 0; i < 10; ++i) skytally::link::ProcessBinaryByte(p, m[i]);
      bytes += static_cast<std::int64_t>(m.size());
      ++messages;
    }
  }
  report(state, bytes, messages, "msgs/s", p.stats.GoodDataPkts == messages);
}
BENCHMARK(BM_PushFramerBinary);

// The whole serial path: the receive loop, the pull framer and the readers.
void BM_ReceiveLoopBinary(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  serial(h, true);
  auto& p = h.p();
  Bytes stream;
  for (const Bytes& m : binaryMessages()) stream.insert(stream.end(), m.begin(), m.end());
  std::int64_t messages = 0;
  for (auto _ : state) {
    h.port.arrive(stream);
    skytally::link::ReceiveLoop(p);
    messages += 3;
  }
  report(state, static_cast<std::int64_t>(state.iterations() * stream.size()), messages, "msgs/s",
         p.stats.GoodDataPkts == messages);
}
BENCHMARK(BM_ReceiveLoopBinary);

std::string sentence(const std::string& body) {
  return "$" + body + "*" + skytally::link::NmeaChecksumText(skytally::link::NmeaXor(body)) + "\r\n";
}

// One second of a receiver's NMEA output.
std::vector<std::string> nmeaSecond() {
  return {sentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,"),
          sentence("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1"),
          sentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
          sentence("GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00"),
          sentence("GPGSV,3,2,11,14,25,170,00,16,57,208,39,18,67,296,40,19,40,246,00"),
          sentence("GPGSV,3,3,11,22,42,067,42,24,14,311,43,27,05,244,00,,,,"),
          sentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K")};
}

// Whole sentences into the dispatcher, as the USB and replay paths hand them.
void BM_DispatchNmea(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  serial(h, false);
  auto& p = h.p();
  const auto second = nmeaSecond();
  std::int64_t bytes = 0;
  std::int64_t sentences = 0;
  for (auto _ : state) {
    for (const std::string& s : second) {
      skytally::link::DispatchNmeaSentence(p, s);
      bytes += static_cast<std::int64_t>(s.size());
      ++sentences;
    }
  }
  report(state, bytes, sentences, "sentences/s", p.stats.DataPktStats.BadCount == 0);
}
BENCHMARK(BM_DispatchNmea);

// The serial path: the line reader (a GPGSV group in one go) and the dispatcher,
// one sentence or group a pass as the receiver's output arrives.
void BM_ReceiveLoopNmea(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  serial(h, false);
  auto& p = h.p();
  const auto second = nmeaSecond();
  const std::vector<std::string> arrivals{second[0], second[1], second[2], second[3] + second[4] + second[5],
                                          second[6]};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& a : arrivals) {
      h.port.arrive(a);
      skytally::link::ReceiveLoop(p);
      bytes += static_cast<std::int64_t>(a.size());
    }
  }
  report(state, bytes, static_cast<std::int64_t>(state.iterations() * second.size()), "sentences/s",
         p.stats.DataPktStats.BadCount == 0);
}
BENCHMARK(BM_ReceiveLoopNmea);

// The same second with the real decoders: the display tables, the satellite
// and channel lists and the labels of the forms model (no windows drawn).
std::vector<std::string> nmeaSecondWithChannels() {
  auto second = nmeaSecond();
  second.push_back(sentence("PKZVZCH,16,F,18,F,22,F,24,F,14,7,19,7,03,3,04,1,06,1,13,1,27,1,00,0"));
  return second;
}

skytally::Program& decoding(testsupport::HeadlessProgram& h) {
  auto& p = h.p();
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[0].setValue(true);
  (void)p.gps().Comm1.setPortOpen(true);
  p.hooks.RecordItem = nullptr;
  p.hooks.RecordLine = nullptr;
  p.ui.LatLonFormat = 3;
  return p;
}

bool displaysFilled(skytally::Program& p) {
  return p.nav().NavTotSatVisible.caption() == "Total Satellites Visible: 11" &&
         p.satellites().Satellite_List.listCount() == 11 && p.channels().Channel_List.listCount() == 11 &&
         p.stats.DataPktStats.BadCount == 0;
}

// Whole sentences, as the USB and replay paths hand them: the lists are
// refreshed after every GSV and channel-status sentence.
void BM_DispatchNmeaDecoded(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  auto& p = decoding(h);
  const auto second = nmeaSecondWithChannels();
  std::int64_t bytes = 0;
  std::int64_t sentences = 0;
  for (auto _ : state) {
    for (const std::string& s : second) {
      skytally::link::DispatchNmeaSentence(p, s);
      bytes += static_cast<std::int64_t>(s.size());
      ++sentences;
    }
  }
  if (!displaysFilled(p)) state.SkipWithError("the displays were not filled");
  state.SetBytesProcessed(bytes);
  state.counters["sentences/s"] = benchmark::Counter(static_cast<double>(sentences), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DispatchNmeaDecoded);

// The serial path with the real decoders, one sentence or GPGSV group a pass.
void BM_ReceiveLoopNmeaDecoded(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  auto& p = decoding(h);
  const auto s = nmeaSecondWithChannels();
  const std::vector<std::string> arrivals{s[0], s[1], s[2], s[3] + s[4] + s[5], s[6], s[7]};
  std::int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& a : arrivals) {
      h.port.arrive(a);
      skytally::link::ReceiveLoop(p);
      bytes += static_cast<std::int64_t>(a.size());
    }
  }
  if (!displaysFilled(p)) state.SkipWithError("the displays were not filled");
  state.SetBytesProcessed(bytes);
  state.counters["sentences/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * s.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveLoopNmeaDecoded);

// One second of a receiver's native output, as a receiver in the sky sends it:
// navigation solution, channel summary and visible satellites (nine tracked),
// the satellites moved on by `second`.
Bytes binarySecond(int second) {
  constexpr double kPi = 3.14159265358979;
  const auto tenThousandths = [&](double degrees) {
    return static_cast<std::uint16_t>(std::lround(degrees * 2 * kPi / 360 * 1e4));
  };
  const auto put32 = [](std::vector<std::uint16_t>& d, std::size_t k, std::int32_t v) {
    d[k - 1] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) & 0xFFFF);
    d[k] = static_cast<std::uint16_t>(static_cast<std::uint32_t>(v) >> 16);
  };
  constexpr std::uint16_t kPrns[9] = {17, 5, 24, 9, 12, 120, 30, 2, 21};
  Bytes out;
  const auto add = [&](std::uint16_t id, const std::vector<std::uint16_t>& data) {
    const Bytes m = wire(skytally::link::buildBinaryMsg(id, 0, data));
    out.insert(out.end(), m.begin(), m.end());
  };

  std::vector<std::uint16_t> nav(47);
  nav[5] = 0x0010;  // word 6: NAV (G)
  nav[6] = 8;
  nav[8] = 1061;
  put32(nav, 10, 332340 + second);
  nav[13] = 18;
  nav[14] = 6;
  nav[15] = 2000;
  nav[16] = 18;
  nav[17] = static_cast<std::uint16_t>(second / 60 % 60);
  nav[18] = static_cast<std::uint16_t>(second % 60);
  put32(nav, 22, 58490347);
  put32(nav, 24, -205492000);
  put32(nav, 26, 12345);
  put32(nav, 29, 150);
  nav[30] = 1571;
  put32(nav, 35, 450);
  put32(nav, 37, 720);
  put32(nav, 39, 50);
  put32(nav, 42, -1234);
  put32(nav, 46, 300);
  add(1000, nav);

  std::vector<std::uint16_t> channels(45);
  for (std::size_t i = 1; i <= 12; ++i) {
    channels[3 * i + 6] = i <= 9 ? 0x000F : 0x0000;
    channels[3 * i + 7] = i <= 9 ? kPrns[i - 1] : 0;
    channels[3 * i + 8] = i <= 9 ? static_cast<std::uint16_t>(36 + i) : 0;
  }
  add(1002, channels);

  std::vector<std::uint16_t> satellites(36);
  satellites[3] = 185;
  satellites[8] = 9;
  for (std::size_t i = 1; i <= 9; ++i) {
    satellites[3 * i + 6] = kPrns[i - 1];
    satellites[3 * i + 7] = tenThousandths(std::fmod(40.0 * static_cast<double>(i) + second / 240.0, 360.0));
    satellites[3 * i + 8] = tenThousandths(5.0 + 9.0 * static_cast<double>(i) - 3.0 * std::sin(second / 3600.0));
  }
  add(1003, satellites);
  return out;
}

// The serial path with the real binary decoder: the display tables, the
// satellite and channel lists, the sky plot and the labels of the forms model
// (no windows drawn). A minute of output, one second a pass.
void BM_ReceiveLoopBinaryDecoded(benchmark::State& state) {
  testsupport::HeadlessProgram h;
  auto& p = h.p();
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[1].setValue(true);
  (void)p.gps().Comm1.setPortOpen(true);
  p.hooks.RecordItem = nullptr;
  p.hooks.RecordLine = nullptr;
  p.ui.LatLonFormat = 3;
  std::vector<Bytes> minute;
  for (int second = 0; second < 60; ++second) minute.push_back(binarySecond(second * 60));
  std::int64_t bytes = 0;
  std::int64_t messages = 0;
  std::size_t next = 0;
  for (auto _ : state) {
    const Bytes& second = minute[next];
    next = (next + 1) % minute.size();
    h.port.arrive(second);
    skytally::link::ReceiveLoop(p);
    bytes += static_cast<std::int64_t>(second.size());
    messages += 3;
  }
  const bool filled = p.nav().NavStat.caption() == "NavStatus: NAV (G)" &&
                      p.satellites().Satellite_List.listCount() == 9 && p.channels().Channel_List.listCount() == 9;
  if (p.stats.GoodDataPkts != messages || !filled) state.SkipWithError("the displays were not filled");
  state.SetBytesProcessed(bytes);
  state.counters["msgs/s"] = benchmark::Counter(static_cast<double>(messages), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ReceiveLoopBinaryDecoded);

// ---- whole streams ------------------------------------------------------------

// The serial settings a stream's path runs with; without the decoders a
// message goes through the framers, the readers and the checks only.
void serialPath(skytally::Program& p, bool binary, bool decoded) {
  p.options().IO_Mode[0].setValue(true);
  p.options().GPSDataType[binary ? 1 : 0].setValue(true);
  (void)p.gps().Comm1.setPortOpen(true);
  p.hooks.RecordItem = nullptr;
  p.hooks.RecordLine = nullptr;
  p.ui.LatLonFormat = 3;
  if (!decoded) quiet(p);
}

// A serial port over a stream that is all there is: each receive pass finds
// its piece waiting, and a reader that wants a byte when none waits (the
// rest of a GPGSV group the cut put in the next piece) gets the next piece
// at once, as the receiver's next output; the line's time is not the
// program's, so no pass waits on silence. Past the stream's end nothing
// comes (the stream is cut so that no reader asks for more, see
// trimToWhatIsRead).
class StreamPort final : public platform::SerialPort {
 public:
  StreamPort(platform::VirtualEventLoop& clock, const bench::Stream& s) : port_(clock), s_(s) {}

  // The stream from its start again.
  void rewind() { next_ = 0; }
  // The next piece arrives, unless a reader has taken it already.
  void nextPiece() {
    if (next_ < s_.pieces.size()) arriveNext();
  }
  // A reader asked for a byte past the stream's end.
  bool wantedPastEnd() const { return wantedPastEnd_; }

  platform::Status setCommPort(int number) override { return port_.setCommPort(number); }
  int commPort() const override { return port_.commPort(); }
  platform::Status setSettings(std::string_view settings) override { return port_.setSettings(settings); }
  std::string settings() const override { return port_.settings(); }
  platform::Status setPortOpen(bool open) override {
    const bool was = port_.portOpen();
    platform::Status st = port_.setPortOpen(open);
    if (port_.portOpen() != was) noteOpenChange();
    return st;
  }
  bool portOpen() const override { return port_.portOpen(); }
  platform::Status setInputMode(platform::InputMode mode) override { return port_.setInputMode(mode); }
  platform::InputMode inputMode() const override { return port_.inputMode(); }
  platform::Result<int> inBufferCount() override { return port_.inBufferCount(); }
  platform::Status clearInput() override { return port_.clearInput(); }
  std::optional<std::uint8_t> readByte() override {
    if (auto b = port_.readByte()) return b;
    if (next_ == s_.pieces.size()) {
      wantedPastEnd_ = true;
      return std::nullopt;
    }
    arriveNext();
    return port_.readByte();
  }
  std::size_t readThrough(std::uint8_t stop, std::size_t max, std::string& out) override {
    return port_.readThrough(stop, max, out);
  }
  std::size_t readBytes(std::span<std::uint8_t> out) override { return port_.readBytes(out); }
  void putBack(std::span<const std::uint8_t> bytes) override { port_.putBack(bytes); }
  platform::Status output(std::span<const std::uint8_t> bytes) override { return port_.output(bytes); }
  using SerialPort::output;
  int commEvent() override { return port_.commEvent(); }
  void takeWaiting() override { port_.takeWaiting(); }
  std::size_t takeOverflowCount() override { return port_.takeOverflowCount(); }
  int readyHandle() const override { return port_.readyHandle(); }

 private:
  void arriveNext() {
    const auto& piece = s_.pieces[next_++];
    port_.arrive(std::span<const std::uint8_t>(s_.bytes).subspan(piece.begin, piece.end - piece.begin));
  }

  platform::MemorySerialPort port_;
  const bench::Stream& s_;
  std::size_t next_ = 0;
  bool wantedPastEnd_ = false;
};

// The program on an event loop with no windows drawn, reading a stream.
class StreamProgram {
 public:
  StreamProgram(platform::EventLoop& loop, platform::VirtualEventLoop& portClock, const bench::Stream& s)
      : port(portClock, s),
        usb(loop, hid),
        dir_(std::filesystem::temp_directory_path() / ("skytally-bench-" + std::to_string(::getpid()))) {
    std::filesystem::create_directories(dir_);
    skytally::Config config;
    config.enterProgramFolder = false;
    program_ = std::make_unique<skytally::Program>(loop, prompts, port, userSettings, platform::Paths(dir_), usb,
                                                   config);
    program_->wire();
    program_->nav();
  }
  ~StreamProgram() {
    program_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  StreamProgram(const StreamProgram&) = delete;
  StreamProgram& operator=(const StreamProgram&) = delete;
  skytally::Program& p() { return *program_; }

  testsupport::QuietPrompts prompts;
  StreamPort port;
  platform::MemoryUserSettings userSettings;
  platform::FakeHid hid;
  skytally::usbcontrol::USB_IO usb;

 private:
  std::filesystem::path dir_;
  std::unique_ptr<skytally::Program> program_;
};

// On the virtual loop the port keeps the program's time.
struct VirtualProgram {
  explicit VirtualProgram(const bench::Stream& s) : program(loop, loop, s) {}
  platform::VirtualEventLoop loop;
  StreamProgram program;
};

// One pass per piece, as the polling timer meets the stream.
void readStream(skytally::Program& p, StreamPort& port, const bench::Stream& s) {
  port.rewind();
  for (std::size_t i = 0; i < s.pieces.size(); ++i) {
    port.nextPiece();
    skytally::link::ReceiveLoop(p);
  }
}

// The whole stream through the receive loop; a clean stream must pass every check.
void feed(benchmark::State& state, skytally::Program& p, StreamPort& port, const bench::Stream& s, bool clean) {
  for (auto _ : state) readStream(p, port, s);
  const auto& stats = p.stats;
  const bool allRead = !s.binary || stats.GoodDataPkts == state.iterations() * s.messages;
  if (clean && (stats.DataPktStats.BadCount != 0 || stats.HdrPktStats.BadCount != 0 || stats.GoodDataPkts == 0 ||
                !allRead)) {
    state.SkipWithError("a message of the clean stream was lost or failed its check");
  }
  if (port.wantedPastEnd()) state.SkipWithError("a reader waited past the stream's end");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
  state.counters["msgs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * s.messages), benchmark::Counter::kIsRate);
}

void referenceLoop(benchmark::State& state, const bench::Stream& s) {
  for (auto _ : state) benchmark::DoNotOptimize(s.binary ? bench::sumOfWords(s.bytes) : bench::lineEnds(s.bytes));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.bytes.size()));
  state.counters["msgs/s"] =
      benchmark::Counter(static_cast<double>(state.iterations() * s.messages), benchmark::Counter::kIsRate);
}

void virtualLoop(benchmark::State& state, const bench::Stream& s, bool decoded, bool clean) {
  VirtualProgram v(s);
  serialPath(v.program.p(), s.binary, decoded);
  feed(state, v.program.p(), v.program.port, s, clean);
}

// A capture that ends inside what a reader takes in one go (a GPGSV group
// whose last members it cut off) would leave that reader waiting for bytes
// that never come: the stream ends before such pieces. Each piece is one
// message.
void trimToWhatIsRead(bench::Stream& s) {
  while (!s.pieces.empty()) {
    VirtualProgram v(s);
    serialPath(v.program.p(), s.binary, false);
    readStream(v.program.p(), v.program.port, s);
    if (!v.program.port.wantedPastEnd()) return;
    s.bytes.resize(s.pieces.back().begin);
    s.pieces.pop_back();
    --s.messages;
  }
}

#ifdef SKYTALLY_BENCH_QT
// The program on Qt's event loop, as it runs for real; the in-memory port
// keeps a clock of its own (it schedules nothing here).
struct QtProgram {
  explicit QtProgram(const bench::Stream& s) : program(loop, portClock, s) {}
  platform::VirtualEventLoop portClock;
  platform::qt::QtEventLoop loop;
  StreamProgram program;
};

void qtLoop(benchmark::State& state, const bench::Stream& s, bool decoded, bool clean) {
  QtProgram q(s);
  serialPath(q.program.p(), s.binary, decoded);
  feed(state, q.program.p(), q.program.port, s, clean);
}
#endif

// Prints, after the usual table, each stream's paths as rates and as ratios
// to the stream's reference loop, so that figures compare across machines.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      // With repetitions the median stands for the run.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const std::string name = r.run_name.function_name;
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      const auto bytes = r.counters.find("bytes_per_second");
      const auto msgs = r.counters.find("msgs/s");
      if (bytes == r.counters.end() || msgs == r.counters.end()) continue;
      const std::string stream = name.substr(0, slash);
      if (!streams_.count(stream)) order_.push_back(stream);
      auto& rates = streams_[stream];
      const std::string path = name.substr(slash + 1);
      const Rate rate{path, bytes->second.value, msgs->second.value};
      const auto same = std::find_if(rates.begin(), rates.end(), [&](const Rate& x) { return x.path == path; });
      if (same == rates.end()) {
        rates.push_back(rate);
      } else {
        *same = rate;
      }
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    if (streams_.empty()) return;
    std::printf("\nWhole streams: rates, and ratio = rate / the reference loop's rate\n");
    std::printf("%-12s %-17s %12s %14s %10s\n", "stream", "path", "MB/s", "msgs/s", "ratio");
    for (const std::string& stream : order_) {
      const auto& rates = streams_[stream];
      const Rate* ref = find(rates, "reference");
      for (const Rate& rate : rates) {
        const double ratio = ref == nullptr ? 0.0 : rate.bytes / ref->bytes;
        std::printf("%-12s %-17s %12.2f %14.0f %10.5f\n", stream.c_str(), rate.path.c_str(), rate.bytes / 1e6,
                    rate.msgs, ratio);
      }
      for (const std::string path : {"framing", "full"}) {
        const Rate* v = find(rates, path + "/virtual");
        const Rate* q = find(rates, path + "/qt");
        if (v != nullptr && q != nullptr) {
          std::printf("%-12s %-17s the Qt loop takes %.3fx the time of the virtual loop\n", stream.c_str(),
                      path.c_str(), v->bytes / q->bytes);
        }
      }
    }
  }

 private:
  struct Rate {
    std::string path;
    double bytes;
    double msgs;
  };
  static const Rate* find(const std::vector<Rate>& rates, const std::string& path) {
    const auto it = std::find_if(rates.begin(), rates.end(), [&](const Rate& r) { return r.path == path; });
    return it == rates.end() ? nullptr : &*it;
  }
  std::map<std::string, std::vector<Rate>> streams_;
  std::vector<std::string> order_;
};

struct Args {
  std::string file;
  bool binary = true;
  bool protocolGiven = false;
  int seconds = 600;
  bool filterGiven = false;
};

std::deque<bench::Stream> streams;

void registerStream(const bench::Stream& s, bool qt) {
  const bool clean = s.name != "file";
  const auto add = [&s](const std::string& path, auto fn) {
    benchmark::RegisterBenchmark((s.name + "/" + path).c_str(), fn)->UseRealTime()->Unit(benchmark::kMillisecond);
  };
  add("reference", [&s](benchmark::State& st) { referenceLoop(st, s); });
  add("framing/virtual", [&s, clean](benchmark::State& st) { virtualLoop(st, s, false, clean); });
  add("full/virtual", [&s, clean](benchmark::State& st) { virtualLoop(st, s, true, clean); });
#ifdef SKYTALLY_BENCH_QT
  if (qt) {
    add("framing/qt", [&s, clean](benchmark::State& st) { qtLoop(st, s, false, clean); });
    add("full/qt", [&s, clean](benchmark::State& st) { qtLoop(st, s, true, clean); });
  }
#else
  (void)qt;
#endif
}

bool parseArgs(int argc, char** argv, Args& a, std::vector<char*>& rest) {
  rest.push_back(argv[0]);
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--file" && hasValue) {
      a.file = argv[++i];
    } else if (arg == "--protocol" && hasValue) {
      const std::string_view v = argv[++i];
      if (v != "binary" && v != "nmea") return false;
      a.binary = v == "binary";
      a.protocolGiven = true;
    } else if (arg == "--seconds" && hasValue) {
      a.seconds = std::atoi(argv[++i]);
      if (a.seconds <= 0) return false;
    } else {
      if (arg.starts_with("--benchmark_filter")) a.filterGiven = true;
      rest.push_back(argv[i]);
    }
  }
  return a.file.empty() || a.protocolGiven;
}

}  // namespace

int main(int argc, char** argv) {
  Args args;
  std::vector<char*> rest;
  if (!parseArgs(argc, argv, args, rest)) {
    std::fprintf(stderr,
                 "usage: bench_link [--file F --protocol binary|nmea] [--seconds N] [benchmark options]\n"
                 "  --file F        time the receive paths on the received bytes in F\n"
                 "  --protocol P    what F holds: binary (native messages) or nmea\n"
                 "  --seconds N     length of the simulated receiver's streams (default 600)\n");
    return 2;
  }
#ifdef SKYTALLY_BENCH_QT
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  platform::qt::prepareSession();
  static int qtArgc = 1;
  QApplication app(qtArgc, argv);
  const bool qt = true;
#else
  const bool qt = false;
#endif
  static char fileFilter[] = "--benchmark_filter=^file/";
  if (!args.file.empty()) {
    streams.push_back(bench::fileStream(args.file, args.binary));
    trimToWhatIsRead(streams.back());
    if (streams.back().bytes.empty()) {
      std::fprintf(stderr, "bench_link: %s: no bytes to read\n", args.file.c_str());
      return 1;
    }
    // Only the file, unless a filter says otherwise.
    if (!args.filterGiven) rest.push_back(fileFilter);
  } else {
    streams.push_back(bench::simStream(true, args.seconds));
    streams.push_back(bench::simStream(false, args.seconds));
    for (auto& s : streams) trimToWhatIsRead(s);
  }
  for (const auto& s : streams) {
    std::printf("%s: %zu bytes, %lld %s, %zu receive passes\n", s.name.c_str(), s.bytes.size(),
                static_cast<long long>(s.messages), s.binary ? "messages" : "sentences", s.pieces.size());
    registerStream(s, qt);
  }
  int n = static_cast<int>(rest.size());
  benchmark::Initialize(&n, rest.data());
  if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
