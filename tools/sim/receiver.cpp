/*
 * Plays a GPS receiver in simulated time: advanceTo turns each whole second reached into an epoch,
 * which takes a fix from the sky, encodes it in the protocol now spoken and passes it to send. The
 * other way, receive runs bytes through the framer and gives good frames to handle, which answers
 * them, changes state or switches protocol. Both directions share protocol_, and epochs and
 * replies alike leave through send, where noise may damage them before the sink gets them.
 */
#include "tools/sim/receiver.h"

#include <chrono>
#include <string>
#include <vector>

namespace skytally::sim {

namespace {

using std::chrono::ceil;
using std::chrono::seconds;

double uniform(std::mt19937_64& rng) { return unit(rng()); }

// Gives 0 to n - 1, because uniform stays below 1: with n = 15 a draw of 0.99 gives 14. An n of 0
// also gives 0, so callers rule out empty ranges first.
std::size_t below(std::mt19937_64& rng, std::size_t n) { return static_cast<std::size_t>(uniform(rng) * static_cast<double>(n)); }

std::size_t totalSize(const std::vector<std::string>& sentences) {
  std::size_t n = 0;
  for (const auto& s : sentences) n += s.size();
  return n;
}

}  // namespace

// The noise generator starts from the sky's seed mixed with a constant, so the same options and
// the same sequence of messages bring the same damage again.
Receiver::Receiver(const Options& options, UtcTime start, Sink sink)
    : options_(options),
      sky_(options.seed, start),
      sink_(std::move(sink)),
      protocol_(options.protocol),
      now_(start),
      nextEpoch_(ceil<seconds>(start)),
      rng_(mix(options.seed ^ 0x6E6F697365ull)) {}

// A time before now_ is ignored, so simulated time never runs back. A jump is caught up second by
// second: with the next epoch at 10 and now at 12.5, the epochs 10, 11 and 12 go out in one call.
void Receiver::advanceTo(UtcTime now) {
  if (now < now_) return;
  now_ = now;
  while (nextEpoch_ <= now_) {
    epoch(nextEpoch_);
    nextEpoch_ += seconds{1};
  }
}

Fix Receiver::fixAt(UtcTime t) const {
  const Fix f = sky_.fixAt(t);
  return factoryTest_ ? withEveryChannelTracking(f) : f;
}

UnitState Receiver::unitAt(UtcTime t) const {
  // After a restart at 10.4 with a ttff of 30 the limit is 40.4, so the epoch at 40 still reports
  // acquiring and the one at 41 navigating.
  return UnitState{!acquiringUntil_ || t >= *acquiringUntil_, options_.bitFault};
}

void Receiver::epoch(UtcTime t) {
  ++stats_.epochs;
  const Fix f = fixAt(t);
  if (protocol_ == Protocol::Keldor) {
    keldorEpoch(t, f);
    return;
  }
  if (protocol_ == Protocol::Binary) {
    for (const Words& m : binaryEpoch(f, unitAt(t))) send(wireBytes(m));
    return;
  }
  // A 4800 baud line cannot carry every sentence every second: VTG, which
  // the program does not read, is the one left out.
  const std::size_t perSecond = static_cast<std::size_t>(options_.baud) / 10;
  // At ten bit times per byte, 4800 baud carries 480 bytes a second; a set of exactly 480 still
  // goes out whole.
  auto sentences = nmeaEpoch(f);
  if (totalSize(sentences) > perSecond) sentences = nmeaEpoch(f, false);
  for (const std::string& s : sentences) send(textBytes(s));
}

void Receiver::keldorEpoch(UtcTime t, const Fix& f) {
  const auto s = std::chrono::floor<seconds>(t).time_since_epoch().count();
  // A rate of 0 turns the message off, and that test must come first or the remainder would divide
  // by zero. Rates run on Unix seconds, not from the command: rate 5 sends at seconds divisible by
  // 5.
  if (keldor_.eaRate != 0 && s % keldor_.eaRate == 0) send(keldorEa(f));
  if (keldor_.enRate != 0 && s % keldor_.enRate == 0) send(keldorEn(keldor_, f));
  if (s % kKeldorUnknownEvery == 0) send(keldorUnknown());
}

void Receiver::send(Bytes message) {
  ++stats_.messages;
  if (options_.noise > 0 && message.size() >= 7 && message[0] == '@' && message[1] == '@' &&
      uniform(rng_) < options_.noise) {
    ++stats_.damaged;
    // A 7-byte message has no payload to lose, so it gets the checksum fault instead. In a longer
    // one the erased index runs from 4, after the two letters, to size - 4, just before the
    // checksum.
    if (uniform(rng_) < 0.5 && message.size() > 7) {
      // A payload byte lost: the message is read one byte long.
      message.erase(message.begin() + static_cast<std::ptrdiff_t>(4 + below(rng_, message.size() - 7)));
    } else {
      const std::size_t at = message.size() - 3;  // the checksum
      message[at] = static_cast<std::uint8_t>(message[at] ^ (1 + below(rng_, 255)));
    }
  } else if (options_.noise > 0 && !message.empty() && uniform(rng_) < options_.noise) {
    ++stats_.damaged;
    const bool nmea = message.front() == '$';
    if (uniform(rng_) < 0.5) {
      // A byte the checksums cover (between "$" and "*", or after the sync)
      // and unlike the next one: losing one of two equal bytes is losing the
      // second, and the last byte's successor is the next message's, so
      // losing a last FF would only take the next message's sync.
      const std::size_t from = nmea ? 1 : 2, to = nmea ? message.size() - 5 : message.size() - 1;
      std::vector<std::size_t> at;
      for (std::size_t i = from; i < to; ++i)
        if (message[i] != message[i + 1]) at.push_back(i);
      if (!at.empty()) message.erase(message.begin() + static_cast<std::ptrdiff_t>(at[below(rng_, at.size())]));
    } else if (nmea) {
      // The first checksum digit changes to another hex digit.
      const std::size_t at = message.size() - 4;
      const std::string_view digits = "0123456789ABCDEF";
      const std::size_t was = digits.find(static_cast<char>(message[at]));
      // A shift of 1 to 15 places modulo 16 cannot land on the same digit: 3 shifted by 15 becomes
      // 2.
      message[at] = static_cast<std::uint8_t>(digits[(was + 1 + below(rng_, 15)) % 16]);
    } else {
      // The header checksum (bytes 8, 9) or the data checksum (the last two).
      const bool header = message.size() == 10 || uniform(rng_) < 0.5;
      const std::size_t at = header ? 8 : message.size() - 2;
      message[at] = static_cast<std::uint8_t>(message[at] ^ (1 + below(rng_, 255)));
    }
  }
  if (sink_) sink_(message);
}

void Receiver::receive(std::span<const std::uint8_t> bytes) {
  for (const Frame& f : framer_.push(bytes)) {
    if (!f.good) {
      ++stats_.badInput;
      note("bad frame ignored");
      continue;
    }
    ++stats_.commands;
    handle(f);
  }
}

void Receiver::handle(const Frame& f) {
  if (f.kind == Frame::Kind::Keldor) {
    handleKeldor(f);
    return;
  }
  if (f.kind == Frame::Kind::Nmea) {
    if (f.sentence == kBinarySwitchBody) {
      switchTo(Protocol::Binary, "$PKZVIPRO");
    } else {
      ++stats_.ignored;
      note("sentence ignored: $" + f.sentence);
    }
    return;
  }
  const std::string what = "message " + std::to_string(f.id);
  // Looks at the protocol of the options, not the current one, and must precede the general
  // restart below: a timing unit now speaking binary goes back to @@ and does not start acquiring.
  if (f.id == kRestartId && options_.protocol == Protocol::Keldor) {
    // A timing receiver restarts in its own protocol.
    switchTo(Protocol::Keldor, what);
    return;
  }
  if (f.id == kProtocolSelectId && f.data.size() >= 3) {
    switchTo(f.data[2] == 1 ? Protocol::Nmea : Protocol::Binary, what);
    return;
  }
  if (f.id == kRestartId) {
    acquiringUntil_ = now_ + seconds{options_.ttff};
    note(what + ": restarting, navigating again in " + std::to_string(options_.ttff) + " s");
    return;
  }
  if (f.id == kFactoryTestId) {
    factoryTest_ = true;
    note(what + ": factory test mode");
    return;
  }
  const bool builtInTest = f.id == kBuiltInTestId && f.count > 0;
  if (builtInTest || (f.count == 0 && (f.flags == kQueryFlags || f.flags == kQueryFlagsAlt))) {
    // Queries are answered in the binary protocol only; a receiver talking
    // NMEA does not take them.
    const auto second = std::chrono::floor<seconds>(now_);
    const std::uint16_t asked = builtInTest ? std::uint16_t{1100} : f.id;
    // The time is rounded down so that a reply describes the same instant as the epoch of that
    // second.
    const auto reply =
        protocol_ == Protocol::Binary ? queryReply(asked, fixAt(second), unitAt(second)) : std::nullopt;
    if (reply) {
      ++stats_.replies;
      note("query " + std::to_string(f.id) + " answered");
      send(wireBytes(*reply));
      return;
    }
  }
  ++stats_.ignored;
  note(what + " accepted");
}

void Receiver::handleKeldor(const Frame& f) {
  const std::string what = "@@" + f.letters;
  if (protocol_ != Protocol::Keldor) {
    ++stats_.ignored;
    note(what + " ignored: not speaking @@");
    return;
  }
  const KeldorAnswer a = keldorCommand(keldor_, f.letters[0], f.letters[1], f.payload,
                                       sky_.fixAt(std::chrono::floor<seconds>(now_)));
  if (!a.known) {
    ++stats_.ignored;
    note(what + " ignored");
    return;
  }
  note(what + (a.replies.empty() ? " accepted" : " answered"));
  for (const Bytes& r : a.replies) {
    ++stats_.replies;
    send(r);
  }
  if (a.toBinary) switchTo(Protocol::Binary, what);
}

// A switch to the current protocol is not counted and does not call onSwitch, so output already
// queued survives it. On a real change protocol_ is set before onSwitch runs, so the callback sees
// the new value.
void Receiver::switchTo(Protocol p, std::string_view why) {
  if (p == protocol_) {
    note(std::string(why) + ": protocol unchanged");
    return;
  }
  protocol_ = p;
  ++stats_.switches;
  note(std::string(why) + ": now " + (p == Protocol::Binary ? "binary" : p == Protocol::Keldor ? "@@" : "NMEA"));
  if (onSwitch) onSwitch(p);
}

void Receiver::note(std::string_view text) {
  if (log) log(text);
}

}  // namespace skytally::sim
