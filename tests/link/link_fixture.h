#pragma once
// A program context for the link tests: fakes behind the decoder, record and
// list hooks that log every call, and helpers that build the bytes and
// sentences a receiver sends.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "link/binary_frame.h"
#include "link/nmea_checksum.h"
#include "link/word.h"
#include "state/program.h"
#include "tests/support/program_fixture.h"
#include "ui/gps_form.h"
#include "ui/navigation_fm.h"
#include "ui/options_form.h"

namespace linktest {

using Bytes = std::vector<std::uint8_t>;

// "FF 81 E8 03" -> bytes.
inline Bytes hexBytes(std::string_view text) {
  Bytes out;
  int hi = -1;
  for (char c : text) {
    const int d = skytally::link::hexDigit(c);
    if (d < 0) continue;
    if (hi < 0) {
      hi = d;
    } else {
      out.push_back(static_cast<std::uint8_t>(hi << 4 | d));
      hi = -1;
    }
  }
  return out;
}

inline Bytes wireOf(const std::vector<std::uint16_t>& words) {
  Bytes out;
  for (std::uint16_t w : words) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return out;
}

// A message as a receiver sends it: header, data and the data checksum word
// (0000 for a message without data words).
inline std::vector<std::uint16_t> receivedWords(std::uint16_t id, const std::vector<std::uint16_t>& data,
                                                std::uint16_t flags = 0) {
  auto words = skytally::link::buildBinaryMsg(id, flags, data);
  if (data.empty()) words.push_back(0x0000);
  return words;
}
inline Bytes receivedMessage(std::uint16_t id, const std::vector<std::uint16_t>& data, std::uint16_t flags = 0) {
  return wireOf(receivedWords(id, data, flags));
}

// The hex text of bytes, two upper-case digits each (USB packet text).
inline std::string hexText(const Bytes& bytes) {
  std::string s;
  for (std::uint8_t b : bytes) {
    char c[2];
    skytally::link::byteHex(b, c);
    s.append(c, 2);
  }
  return s;
}

// "$" body "*" checksum CR LF.
inline std::string sentence(std::string_view body) {
  std::string s(1, '$');
  s.append(body).append(1, '*');
  s += skytally::link::NmeaChecksumText(skytally::link::NmeaXor(body));
  return s.append("\r\n");
}

// A word's text as the program shows it; a garbled word shows a "?" first.
inline std::string shown(const skytally::link::Word& w) {
  std::string s = w.valid ? std::string() : std::string(1, '?');
  return s.append(skytally::link::wordText(w.value));
}

// Texts of words 1..n of an array.
inline std::vector<std::string> firstWords(const skytally::link::WordArray& words, int n) {
  std::vector<std::string> out;
  for (int i = 1; i <= n; ++i) out.push_back(i < static_cast<int>(words.size()) ? shown(words[static_cast<std::size_t>(i)]) : "-");
  return out;
}

struct BinaryDecode {
  std::int16_t id;
  skytally::link::WordArray words;
};

struct NmeaDecode {
  std::string kind;
  skytally::decode::NmeaFields fields;
};

class LinkTest : public testsupport::ProgramTest {
 protected:
  // The Keldor routing of the receive loop is off unless a test asks for it.
  explicit LinkTest(skytally::Config config = {.keldorOption = false})
      : testsupport::ProgramTest(config, testsupport::UsbControl::Fake) {
    // The program starts with its main window, which restores the settings.
    p.nav();
    p.hooks.DecodeBinaryMsg = [this](std::int16_t id, skytally::link::WordArray& words) {
      binaryDecodes.push_back({id, words});
    };
    p.hooks.DecodeNMEAMsg = [this](std::string_view kind, skytally::decode::NmeaFields& fields) {
      nmeaDecodes.push_back({std::string(kind), fields});
    };
    p.hooks.RecordItem = [this](std::string_view item) {
      if (item.substr(0, 4) == "81FF" && !record.empty() && record.back() != '\n') record += "\n";
      record += item;
    };
    p.hooks.RecordLine = [this](std::string_view item) {
      p.hooks.RecordItem(item);
      if (item.substr(0, 4) != "81FF") record += "\r\n";
    };
    p.hooks.RecordLineStart = [this](std::string_view item) {
      if (!record.empty() && record.back() != '\n') record += "\n";
      record += item;
    };
    p.hooks.UpdateSatelliteList = [this] { listUpdates.push_back("UpdateSatelliteList"); };
    p.hooks.UpdateChannelList = [this] { listUpdates.push_back("UpdateChannelList"); };
  }

  void useRs232() {
    p.options().IO_Mode[0].setValue(true);
    if (!p.gps().Comm1.portOpen()) {
      ASSERT_TRUE(p.gps().Comm1.setPortOpen(true));
    }
  }
  void useUsb() {
    p.options().IO_Mode[1].setValue(true);
    ASSERT_TRUE(fakeUsb().setPortOpen(true));
  }
  void useBinary() { p.options().GPSDataType[1].setValue(true); }
  void useNmea() { p.options().GPSDataType[0].setValue(true); }

  // Binary data on the serial port: the usual set-up.
  void serialBinary() {
    useRs232();
    useBinary();
  }
  void serialNmea() {
    useRs232();
    useNmea();
  }

  std::string dataStats() { return p.options().NavPktStats.caption(); }
  std::string hdrStats() { return p.options().NavHdrPktStats.caption(); }

  std::vector<BinaryDecode> binaryDecodes;
  std::vector<NmeaDecode> nmeaDecodes;
  std::vector<std::string> listUpdates;
  // What the record sink got: items joined, a new line before each "81FF"
  // item and each line start, CR LF after a line.
  std::string record;
};

}  // namespace linktest
