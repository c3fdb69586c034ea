// Receive-path throughput: synthetic receiver output through the framers,
// dispatchers and readers, with decoders that do nothing, and both paths with
// the real decoders into the display tables.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
