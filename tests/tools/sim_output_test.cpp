// What the simulated receiver sends each second, in both protocols, and the
// sky it describes over days.
#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <set>

#include "link/binary_dispatch.h"
#include "tests/tools/sim_support.h"

namespace simtest {
namespace {

// Native messages carry angles as scaled radians, 1e-8 a unit for position and 1e-4 for azimuth
// and elevation, so the binary tests apply the scale first and then this factor to compare in
// degrees.
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// ---------------------------------------------------------------------------
// NMEA

std::string kindOf(const Frame& f) { return fieldsOf(f.sentence).front(); }

// Compares the whole list of kinds in order, so a missing, extra or moved sentence fails as well
// as a damaged one.
TEST(SimNmea, OneSecondIsTheFullSetOfWellFormedSentences) {
  Harness sim(optionsFor(Protocol::Nmea));
  const auto frames = framesOf(sim.runTo(seconds{0}));
  std::vector<std::string> kinds;
  for (const Frame& f : frames) {
    EXPECT_TRUE(f.good) << describe(f);
    kinds.push_back(kindOf(f));
  }
  const Fix fix = sim.receiver.fixAt(startTime());
  // Rounds up to whole groups of four: 8 satellites in view give (8 + 3) / 4 = 2 sentences, 9 give
  // 3.
  const auto groups = static_cast<std::size_t>((fix.visible() + 3) / 4);
  std::vector<std::string> expected{"GPGGA", "GPGSA"};
  expected.insert(expected.end(), groups, "GPGSV");
  for (const char* k : {"GPRMC", "PKZVZCH", "GPVTG"}) expected.emplace_back(k);
  EXPECT_EQ(kinds, expected);
}

// The program's readers split each kind into a fixed number of fields and
// check the checksum over exactly those: a sentence with one field more or
// less fails there.
TEST(SimNmea, EachSentenceHasTheFieldCountOfItsReader) {
  // The counts include the sentence name as field 0. GPGSV has 4 leading fields and 4 groups of 4,
  // which makes 20 even when the last group is partly empty; PKZVZCH has its name and 12 channels
  // of 2 fields, which makes 25.
  const std::map<std::string, std::size_t> counts{{"GPGGA", 15}, {"GPGSA", 18}, {"GPGSV", 20},
                                                  {"GPRMC", 12}, {"PKZVZCH", 25}, {"GPVTG", 9}};
  for (std::uint64_t seed : {1, 2, 3}) {
    const Sky sky(seed, startTime());
    // The step of 97 s shares no factor with 60, so the samples fall on changing seconds and
    // minutes; a day gives 891 of them for each seed.
    for (int s = 0; s < 86400; s += 97) {
      std::vector<Bytes> sentences;
      // Builds the sentences straight from the fix, without a Harness, so no receiver has to be
      // stepped through the day.
      for (const std::string& text : nmeaEpoch(sky.fixAt(startTime() + seconds{s}))) sentences.push_back(textBytes(text));
      for (const Frame& f : framesOf(sentences)) {
        ASSERT_TRUE(f.good) << describe(f);
        const auto fields = fieldsOf(f.sentence);
        ASSERT_EQ(fields.size(), counts.at(fields[0])) << describe(f);
      }
    }
  }
}

TEST(SimNmea, TimeDateAndPositionAreTheSimulatedOnes) {
  Harness sim(optionsFor(Protocol::Nmea));
  const auto frames = framesOf(sim.runTo(seconds{0}));
  const auto gga = fieldsOf(frames.at(0).sentence);
  EXPECT_EQ(gga[1], "102030.00");
  // Latitude is degrees and minutes run together: 33.75 degrees is 33 degrees 45 minutes.
  // Longitude has three digits of degrees, and 0.83 * 60 = 49.8 gives "11749". The comparison
  // stops at whole minutes because the simulated receiver moves a little.
  EXPECT_EQ(gga[2].substr(0, 4), "3345");
  EXPECT_EQ(gga[3], "N");
  EXPECT_EQ(gga[4].substr(0, 5), "11749");
  EXPECT_EQ(gga[5], "W");
  EXPECT_EQ(std::stoi(gga[7]), sim.receiver.fixAt(startTime()).used());
  EXPECT_NEAR(std::stod(gga[9]), 150.0, 2.0);
  // Searched by kind, since the number of GPGSV sentences before it changes with the satellites in
  // view.
  const auto rmc = std::find_if(frames.begin(), frames.end(), [](const Frame& f) { return kindOf(f) == "GPRMC"; });
  ASSERT_NE(rmc, frames.end());
  const auto fields = fieldsOf(rmc->sentence);
  EXPECT_EQ(fields[1], "102030.00");
  EXPECT_EQ(fields[2], "A");
  EXPECT_EQ(fields[9], "050324");
  EXPECT_EQ(fields[11].size(), 1u);  // the reader keeps one character of the last field

  // Takes everything up to second 60 out of the way, so that the next call returns second 61 alone
  // and its first frame is that second's GPGGA: 10:20:30 plus 61 s is 10:21:31.
  sim.runTo(seconds{60});
  const auto later = framesOf(sim.runTo(seconds{61}));
  EXPECT_EQ(fieldsOf(later.at(0).sentence)[1], "102131.00");
}

// Collects the PRNs that three kinds of sentence report for the same second, then requires the
// sets to agree: those in view with those tracked, and those used in GPGSA with those flagged in
// the channel status.
TEST(SimNmea, SatellitesAgreeAcrossGsvGsaAndChannelStatus) {
  Harness sim(optionsFor(Protocol::Nmea));
  const auto frames = framesOf(sim.runTo(seconds{0}));
  std::map<int, int> inView;  // PRN -> C/No
  std::set<int> used, tracked, usedByStatus;
  // The number expected in the next GPGSV. It is compared and then raised, so after the loop it
  // stands one past the last group.
  std::size_t groupTotal = 0, groupNext = 1;
  for (const Frame& f : frames) {
    const auto fields = fieldsOf(f.sentence);
    if (fields[0] == "GPGSV") {
      groupTotal = std::stoul(fields[1]);
      EXPECT_EQ(std::stoul(fields[2]), groupNext++);
      for (std::size_t k = 0; k < 4; ++k) {
        // A last group that is not full is padded with empty fields, which std::stoi would throw
        // on. With 9 satellites the third sentence has one filled group and three empty ones.
        if (fields[4 + 4 * k].empty()) continue;
        const int elevation = std::stoi(fields[5 + 4 * k]), azimuth = std::stoi(fields[6 + 4 * k]);
        EXPECT_TRUE(elevation >= 0 && elevation <= 90) << describe(f);
        EXPECT_TRUE(azimuth >= 0 && azimuth < 360) << describe(f);
        inView[std::stoi(fields[4 + 4 * k])] = std::stoi(fields[7 + 4 * k]);
      }
      // The number in view is repeated in each GPGSV and counts the satellites of the whole set,
      // not of that sentence.
      EXPECT_EQ(std::stoul(fields[3]), 0u + static_cast<unsigned>(sim.receiver.fixAt(startTime()).visible()));
    } else if (fields[0] == "GPGSA") {
      // Fields 3 to 14 are twelve slots for the PRNs used in the fix; unused slots are empty.
      for (std::size_t k = 3; k < 15; ++k)
        if (!fields[k].empty()) used.insert(std::stoi(fields[k]));
    } else if (fields[0] == "PKZVZCH") {
      for (std::size_t c = 0; c < 12; ++c) {
        const int prn = std::stoi(fields[1 + 2 * c]);
        // The status is hexadecimal, hence base 16. Channel c has its PRN at field 1 + 2c and its
        // status at 2 + 2c, so the twelfth channel ends at field 24.
        const int status = std::stoi(fields[2 + 2 * c], nullptr, 16);
        if (prn == 0) continue;
        tracked.insert(prn);
        // Bit 0 of the status marks a satellite used in the fix; this set must come out equal to
        // the one from GPGSA.
        if (status & 1) usedByStatus.insert(prn);
      }
    }
  }
  EXPECT_EQ(groupNext - 1, groupTotal);
  EXPECT_GE(inView.size(), 8u);
  EXPECT_LE(inView.size(), 12u);
  std::set<int> viewPrns;
  for (const auto& [prn, cno] : inView) viewPrns.insert(prn);
  EXPECT_EQ(tracked, viewPrns);
  EXPECT_EQ(used, usedByStatus);
  // Four is the least for a three-dimensional fix: three coordinates and the receiver clock.
  EXPECT_GE(used.size(), 4u);
}

// Left alone, a slow line would fall further behind every second: at 4800
// baud VTG, which the program does not read, is left out; at 9600 there is
// room for everything.
TEST(SimNmea, ASlowLineIsNeverGivenMoreThanItCarriesInASecond) {
  // A minute with twelve satellites in view (the longest seconds) and one
  // with fewer.
  const Sky sky(1, startTime());
  for (bool full : {true, false}) {
    // Steps by whole minutes to one whose first second has twelve in view, or, on the second pass,
    // fewer. The search ends after three days at the latest.
    int from = 0;
    while (from < 3 * 86400 && (sky.fixAt(startTime() + seconds{from}).visible() == 12) != full) from += 60;
    for (int baud : {4800, 9600}) {
      Options o = optionsFor(Protocol::Nmea, 0.0, baud);
      o.start = startTime() + seconds{from};
      Harness sim(o);
      // The offsets given to runTo count from startTime(), not from the start set in the options,
      // so the loop begins at from.
      for (int s = from; s < from + 60; ++s) {
        std::size_t bytes = 0;
        std::set<std::string> kinds;
        for (const Bytes& m : sim.runTo(seconds{s})) {
          bytes += m.size();
          // Takes the five characters after the "$", so PKZVZCH is kept as "PKZVZ", still distinct
          // from the others.
          kinds.insert(std::string(m.begin() + 1, m.begin() + 6));
        }
        // A byte takes ten bits on the line with its start and stop bits, so 4800 baud carries 480
        // bytes a second and 9600 carries 960.
        ASSERT_LE(bytes, static_cast<std::size_t>(baud / 10)) << baud << " baud, second " << s;
        EXPECT_EQ(kinds.contains("GPVTG"), baud > 4800) << baud << " baud, second " << s;
        EXPECT_EQ(kinds.size(), baud > 4800 ? 6u : 5u);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Native binary

std::map<std::uint16_t, Frame> binarySecond(Harness& sim, seconds s) {
  // Keyed by message ID, so a later message replaces an earlier one with the same ID. Call it for
  // one second at a time, with the seconds before it already taken.
  std::map<std::uint16_t, Frame> out;
  for (Frame& f : framesOf(sim.runTo(s))) {
    EXPECT_EQ(f.kind, Frame::Kind::Binary);
    EXPECT_TRUE(f.good) << describe(f);
    // std::move is just a cast here; the frame is moved by the assignment, after f.id has chosen
    // the slot.
    out[f.id] = std::move(f);
  }
  return out;
}

TEST(SimBinary, OneSecondIsFiveGoodMessagesThatFitTheReaders) {
  Harness sim(optionsFor(Protocol::Binary));
  const auto messages = sim.runTo(seconds{0});
  std::vector<std::uint16_t> ids;
  for (const Frame& f : framesOf(messages)) {
    EXPECT_TRUE(f.good) << describe(f);
    ids.push_back(f.id);
    const auto* row = skytally::link::FindBinaryMsgRow(static_cast<std::int16_t>(f.id));
    ASSERT_NE(row, nullptr) << describe(f);
    EXPECT_LE(f.count + 1, row->lastIndex) << describe(f);  // the data and checksum words fit its array
  }
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{1000, 1002, 1003, 1012, 1108}));
  // Framing each message by itself shows one that was split or joined to its neighbour, which the
  // joined stream above would hide.
  for (const Bytes& m : messages) EXPECT_EQ(framesOf({m}).size(), 1u) << "one message, one frame";
}

TEST(SimBinary, NavigationSolutionCarriesTheSimulatedFix) {
  Harness sim(optionsFor(Protocol::Binary));
  const auto second = binarySecond(sim, seconds{0});
  const Frame& m = second.at(1000);
  EXPECT_EQ(word(m, 5) & 1, 0);  // navigating
  EXPECT_EQ(word(m, 6) & 0xFF, 16);
  EXPECT_EQ(word(m, 7), sim.receiver.fixAt(startTime()).used());
  EXPECT_EQ(word(m, 9), 2304);            // GPS week of 2024-03-05
  // Tuesday is two days into the GPS week: 172800 + 36000 + 1200 + 48 = 210048. The 48 is the UTC
  // second 30 plus 18 leap seconds.
  EXPECT_EQ(longWord(m, 10), 210048);     // Tuesday 10:20:48 GPS time
  EXPECT_EQ((std::vector<int>{word(m, 14), word(m, 15), word(m, 16)}), (std::vector<int>{5, 3, 2024}));
  EXPECT_EQ((std::vector<int>{word(m, 17), word(m, 18), word(m, 19)}), (std::vector<int>{10, 20, 30}));
  // 33.75 degrees is 0.58904862 radians, sent as about 58904862.
  EXPECT_NEAR(longWord(m, 22) * 1e-8 * kRadToDeg, 33.75, 0.01);
  EXPECT_NEAR(longWord(m, 24) * 1e-8 * kRadToDeg, -117.83, 0.01);
  EXPECT_NEAR(longWord(m, 26) * 1e-2, 150.0, 2.0);
  EXPECT_NEAR(longWord(m, 29) * 1e-2, 0.5, 0.01);
  // A full circle is 6283.2 milliradians, so a valid course stays below 6284.
  EXPECT_LT(word(m, 31), 6284);  // course in milliradians
  EXPECT_GT(longWord(m, 35), 0);  // EHPE
}

TEST(SimBinary, VisibleSatellitesAreTheTrackedChannels) {
  for (std::uint64_t seed : {1, 7, 42}) {
    Options o = optionsFor(Protocol::Binary);
    o.seed = seed;
    for (seconds s : {seconds{0}, seconds{1800}, seconds{20000}}) {
      o.start = startTime() + s;
      Harness sim(o);
      const auto second = binarySecond(sim, s);
      const Frame& sats = second.at(1003);
      const Frame& chans = second.at(1002);
      const std::size_t n = word(sats, 9);
      EXPECT_GE(n, 8u);
      EXPECT_LE(n, 12u);
      // Nine leading words, then PRN, azimuth and elevation for each satellite; twelve satellites
      // make 45 words.
      EXPECT_EQ(sats.count, 9 + 3 * n);
      EXPECT_GE(word(sats, 4), 100);  // GDOP at least 1
      std::set<int> listed, tracked;
      for (std::size_t i = 1; i <= n; ++i) {
        listed.insert(word(sats, 3 * i + 7));
        // A full circle rounded to 62832 units reads back as about 360.0008 degrees, which is why
        // the limit below is 360.01.
        const double azimuth = word(sats, 3 * i + 8) * 1e-4 * kRadToDeg;
        const double elevation = word(sats, 3 * i + 9) * 1e-4 * kRadToDeg;
        EXPECT_TRUE(azimuth >= 0 && azimuth < 360.01) << azimuth;
        EXPECT_TRUE(elevation >= 0 && elevation <= 90) << elevation;
      }
      for (std::size_t c = 1; c <= 12; ++c) {
        // PRN 0 marks an idle channel. Channel c has its status at word 3c + 7, its PRN at 3c + 8
        // and its C/No at 3c + 9.
        const int prn = word(chans, 3 * c + 8);
        if (prn == 0) continue;
        tracked.insert(prn);
        EXPECT_TRUE(word(chans, 3 * c + 7) & 4) << "channel " << c << " tracks";
        EXPECT_GE(word(chans, 3 * c + 9), 35);
        EXPECT_LE(word(chans, 3 * c + 9), 46);
      }
      EXPECT_EQ(listed, tracked) << "seed " << seed << " at " << s.count();
      // A set drops duplicates, so equal sizes mean that no PRN was listed twice.
      EXPECT_EQ(listed.size(), n);
    }
  }
}

TEST(SimBinary, MaskAngleAndUtcOffset) {
  Harness sim(optionsFor(Protocol::Binary));
  const auto second = binarySecond(sim, seconds{0});
  // 5 degrees is 0.08727 radians, rounded to 87.
  EXPECT_EQ(word(second.at(1012), 7), 87);  // 5 degrees in milliradians
  EXPECT_EQ(word(second.at(1108), 11), 18);
  const std::int32_t ns = longWord(second.at(1108), 12);
  EXPECT_TRUE(ns >= 0 && ns < 1000) << ns;
}

// ---------------------------------------------------------------------------
// The sky over days

TEST(SimSky, EightToTwelveSatellitesCrossTheSkyWhileTheReceiverCirclesSlowly) {
  for (std::uint64_t seed : {1, 2, 99}) {
    const Sky sky(seed, startTime());
    std::set<int> counts;
    std::map<int, std::set<int>> prnsPerChannel;
    // Three days in steps of 37 s, about 7000 fixes a seed, to catch satellites rising, setting
    // and changing channel.
    for (int s = 0; s < 3 * 86400; s += 37) {
      const Fix f = sky.fixAt(startTime() + seconds{s});
      counts.insert(f.visible());
      ASSERT_GE(f.visible(), 8) << "seed " << seed << " at " << s;
      ASSERT_LE(f.visible(), 12) << "seed " << seed << " at " << s;
      std::set<int> prns;
      for (std::size_t c = 0; c < f.channels.size(); ++c) {
        const Channel& ch = f.channels[c];
        if (ch.prn == 0) continue;
        EXPECT_TRUE(prns.insert(ch.prn).second) << "PRN " << ch.prn << " twice";
        EXPECT_TRUE(ch.prn >= 1 && ch.prn <= 32);
        EXPECT_TRUE(ch.elevationDeg >= 0 && ch.elevationDeg <= 90);
        prnsPerChannel[static_cast<int>(c)].insert(ch.prn);
      }
      // Within 200 m of the start, at walking pace.
      EXPECT_NEAR(f.latitudeDeg, 33.75, 0.002);
      // A degree of longitude is shorter here than one of latitude, so the wider tolerance still
      // covers a similar distance: about 280 m against 220 m.
      EXPECT_NEAR(f.longitudeDeg, -117.83, 0.003);
      EXPECT_LT(f.speedMps, 1.0);
    }
    EXPECT_GE(counts.size(), 3u) << "the number in view varies";
    // A channel that was never filled has no entry in the map and is not checked; each that was
    // must have been given to at least two satellites.
    for (const auto& [channel, prns] : prnsPerChannel) EXPECT_GE(prns.size(), 2u) << "channel " << channel;
  }
}

TEST(SimSky, SatellitesMoveAcrossTheSkyFromMinuteToMinute) {
  const Sky sky(5, startTime());
  const Fix a = sky.fixAt(startTime()), b = sky.fixAt(startTime() + seconds{300});
  int moved = 0;
  for (std::size_t c = 0; c < a.channels.size(); ++c) {
    // Skips idle channels and those handed to another satellite within the five minutes, whose
    // change of angle would not be a movement.
    if (a.channels[c].prn == 0 || a.channels[c].prn != b.channels[c].prn) continue;
    const double d = std::abs(a.channels[c].elevationDeg - b.channels[c].elevationDeg) +
                     std::abs(a.channels[c].azimuthDeg - b.channels[c].azimuthDeg);
    if (d > 1.0) ++moved;
  }
  // At least eight are in view, so six leaves room for a satellite that sets or hardly moves.
  EXPECT_GE(moved, 6);
}

}  // namespace
}  // namespace simtest
