#include "link/nmea_dispatch.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "link/input.h"
#include "link/nmea_checksum.h"
#include "state/program.h"
#include "windows/error_fm.h"
#include "windows/gps.h"
#include "windows/navigation_fm.h"

namespace skytally::link {

namespace {

using Last = NmeaKind::LastField;
using RS = ReceiveState;
using TS = prodtest::TestState;

enum Kind : std::size_t { kGGA, kGSA, kRMC, kGSV1, kGSV2, kGSV3, kZCH, kBIT, kRID };

constexpr std::array<NmeaKind, 9> kKinds{{
    {"GPGGA", "GGA", 15, Last::Whole, &RS::NmeaGGAFields, &RS::NmeaSeenGGA, nullptr},
    {"GPGSA", "GSA", 18, Last::Whole, &RS::NmeaGSAFields, &RS::NmeaSeenGSA, nullptr},
    {"GPRMC", "RMC", 12, Last::LastChar, &RS::NmeaRMCFields, &RS::NmeaSeenRMC, nullptr},
    {"GPGSV", "GSV1", 20, Last::Whole, &RS::NmeaGSV1Fields, &RS::NmeaSeenGSV1, &TS::TestGotGsv1},
    {"GPGSV", "GSV2", 20, Last::Whole, &RS::NmeaGSV2Fields, &RS::NmeaSeenGSV2, &TS::TestGotGsv2},
    {"GPGSV", "GSV3", 20, Last::Whole, &RS::NmeaGSV3Fields, &RS::NmeaSeenGSV3, &TS::TestGotGsv3},
    {"PKZVZCH", "ZCH", 25, Last::Whole, &RS::NmeaZCHFields, &RS::NmeaSeenZCH, nullptr},
    {"PKZVBIT", "BIT", 12, Last::LastFive, &RS::NmeaBITFields, nullptr, nullptr},
    {"PKZVRID", "RID", 6, Last::Empty, &RS::NmeaRIDFields, nullptr, nullptr},
}};

constexpr auto npos = std::string_view::npos;

std::string_view lastField(std::string_view piece, Last rule) {
  switch (rule) {
    case Last::Whole: return piece;
    case Last::LastChar: return piece.substr(piece.empty() ? 0 : piece.size() - 1);
    case Last::LastFive: return piece.substr(piece.size() > 5 ? piece.size() - 5 : 0);
    case Last::Empty: return {};
  }
  return piece;
}

// Calls f for each comma-separated piece of text.
template <class F>
void forEachPiece(std::string_view text, F&& f) {
  for (;;) {
    const std::size_t c = text.find(',');
    f(text.substr(0, c));
    if (c == npos) return;
    text.remove_prefix(c + 1);
  }
}

// A sentence cut for its reader: from the address field through the two
// characters after the first "*", and the characters its checksum covers.
struct Cut {
  std::string text;
  std::string covered;
};

Cut cutAt(const std::string& s, std::size_t pos) {
  Cut c;
  if (pos > s.size()) return c;
  const std::size_t star = s.find('*', pos);
  c.text = s.substr(pos, star == npos ? npos : star - pos + 3);
  const std::size_t dollar = pos == 0 ? npos : s.rfind('$', pos - 1);
  const std::size_t from = dollar == npos ? pos : dollar + 1;
  c.covered = s.substr(from, (star == npos ? s.size() : star) - from);
  return c;
}

enum class Outcome { Absent, NotRead, Good, Bad };

// The reader of one kind (GGA, GSA, RMC, ZCH, BIT, RID): a kind found in
// the sentence is read when it carries a "*"; a good one marks the kind seen.
Outcome readKind(Program& p, const std::string& s, const NmeaKind& kind) {
  const std::size_t pos = s.find(kind.address);
  if (pos == npos) return Outcome::Absent;
  if (s.find('*', pos) == npos) return Outcome::NotRead;
  const Cut c = cutAt(s, pos);
  if (!ReadNmeaSentence(p, kind, c.text, c.covered)) return Outcome::Bad;
  if (kind.seen != nullptr) p.rx.*kind.seen = 1;
  return Outcome::Good;
}

// The satellite and channel lists, after the sentences that fill them.
void refreshLists(Program& p) {
  if (p.hooks.UpdateSatelliteList) p.hooks.UpdateSatelliteList();
  if (p.hooks.UpdateChannelList) p.hooks.UpdateChannelList();
}

// The satellites-in-view group: its lines, each member checked and decoded
// on its own, in order (one that fails costs only itself), then the lists
// refreshed once. The lines are this dispatch's: taken out first, so that
// they are empty on every way out and a member is never read twice. False
// when one failed.
bool readGroupLines(Program& p) {
  bool any = false;
  bool good = true;
  std::array<std::string, kGsvGroupLines> lines;
  for (int n = 1; n <= kGsvGroupLines; ++n) {
    lines[static_cast<std::size_t>(n - 1)] = std::exchange(GsvGroupLine(p.rx, n), {});
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t pos = lines[i].find("GPGSV");
    // As for every kind, a member without its "*" is not read: it has no
    // checksum, and its text would run on through its line end.
    if (pos == npos || lines[i].find('*', pos) == npos) continue;
    any = true;
    const NmeaKind& kind = kKinds[kGSV1 + i];
    const Cut c = cutAt(lines[i], pos);
    if (ReadNmeaSentence(p, kind, c.text, c.covered)) {
      p.rx.*kind.seen = 1;
    } else {
      good = false;
    }
  }
  if (any) refreshLists(p);
  return good;
}

// Each kind the sentence holds, in order: GGA, GSA, RMC, the GPGSV group,
// ZCH, then BIT (during a test) or RID. False when a check failed (the
// dispatch then closes at once).
bool dispatchKinds(Program& p, const std::string& s) {
  ReceiveState& rx = p.rx;
  for (Kind k : {kGGA, kGSA, kRMC}) {
    if (readKind(p, s, kKinds[k]) == Outcome::Bad) return false;
    p.loop.doEvents();
  }

  // A GPGSV sentence that came alone (USB, replay) takes its place in the
  // group by its own number, whatever the group's size.
  if (s.find("GPGSV") != npos) {
    if (const int line = GsvLineOf(GsvPlaceOf(s)); line != 0) GsvGroupLine(rx, line) = s;
  }
  // A group of one or two has no later sentences to wait for.
  if (!rx.NmeaGSV1Line.empty()) {
    const int total = GsvPlaceOf(rx.NmeaGSV1Line).total;
    if (total == 2) rx.NmeaSeenGSV3 = 1;
    if (total == 1) rx.NmeaSeenGSV2 = rx.NmeaSeenGSV3 = 1;
  }
  p.loop.doEvents();
  if (!readGroupLines(p)) return false;
  p.loop.doEvents();

  // GPVTG and "INIT" sentences are recognised and left alone.
  if (s.find("PKZVZCH") != npos) {
    if (readKind(p, s, kKinds[kZCH]) == Outcome::Bad) return false;
    refreshLists(p);
  }
  p.loop.doEvents();

  // Built-in-test answers matter only to a running production test.
  if (s.find("PKZVBIT") != npos && p.test.TestRunning == 1) {
    return readKind(p, s, kKinds[kBIT]) != Outcome::Bad;
  }
  return readKind(p, s, kKinds[kRID]) != Outcome::Bad;
}

}  // namespace

std::span<const NmeaKind> NmeaKindTable() { return kKinds; }

GsvPlace GsvPlaceOf(std::string_view sentence) {
  GsvPlace place;
  const std::size_t at = sentence.find("GPGSV,");
  if (at == npos) return place;
  std::string_view rest = sentence.substr(at + 6);
  // A field of more digits than a group can count is no number either.
  const auto field = [&rest] {
    const std::size_t end = std::min(rest.find(','), rest.size());
    const std::string_view digits = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    if (digits.empty() || digits.size() > 2) return 0;
    int n = 0;
    for (const char c : digits) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    return n;
  };
  place.total = field();
  place.number = field();
  return place;
}

int GsvLineOf(const GsvPlace& place) {
  return place.number >= 1 && place.number <= std::min(place.total, kGsvGroupLines) ? place.number : 0;
}

std::string& GsvGroupLine(ReceiveState& rx, int line) {
  switch (line) {
    case 1: return rx.NmeaGSV1Line;
    case 2: return rx.NmeaGSV2Line;
    default: return rx.NmeaGSV3Line;
  }
}

void ClearGsvGroupLines(ReceiveState& rx) {
  for (int n = 1; n <= kGsvGroupLines; ++n) GsvGroupLine(rx, n).clear();
}

const NmeaKind* FindNmeaKind(std::string_view name) {
  for (const auto& k : kKinds) {
    if (k.name == name) return &k;
  }
  return nullptr;
}

void SplitNmeaFields(std::string_view body, const NmeaKind& kind, decode::NmeaFields& out) {
  const int count = kind.count;
  out.assign(static_cast<std::size_t>(count) + 2, std::string());
  int n = 0;
  forEachPiece(body, [&](std::string_view piece) {
    if (++n <= count) out[static_cast<std::size_t>(n)] = piece;
  });
  if (n == count) out[static_cast<std::size_t>(count)] = lastField(out[static_cast<std::size_t>(count)], kind.last);
}

bool ReadNmeaSentence(Program& p, const NmeaKind& kind, std::string_view text, std::string_view covered) {
  const int count = kind.count;
  decode::NmeaFields fields;
  std::string checked;
  // A replayed line that begins with "$" is a whole sentence whatever data
  // type its recording names (a recording can span a switch of protocol);
  // only recordings of old hold a sentence as bare items with BINARY named.
  const bool bareItems = replaying(p) && p.binaryData() && !p.rec.ReplayBuffer.starts_with('$');
  if (!bareItems) {
    // The sentence as received, or as a recording holds it.
    const std::size_t star = text.find('*');
    std::string_view body = text.substr(0, star);
    const std::string_view checksum = star == npos ? std::string_view() : text.substr(star + 1, 2);
    // A recorded sentence carries one comma more before "*" than it had on
    // the wire: it goes, always. (Read as it stands, a sentence that lost a
    // comma on the line would pass on replay the check it failed live: the
    // two commas cancel in its checksum.)
    if (replaying(p) && covered.ends_with(',')) {
      if (body.ends_with(',')) body.remove_suffix(1);
      covered.remove_suffix(1);
    }
    SplitNmeaFields(body, kind, fields);
    fields[static_cast<std::size_t>(count) + 1] = checksum;
    // Items are taken one at a time, letting events run before each, and the
    // check yields once more. A Stop in any of these ends the sentence unread.
    p.loop.doEvents(static_cast<std::uint32_t>(count + 2));
    if (!MessageCurrent(p)) return false;
    // The record holds the sentence as received, so that it replays with the
    // verdict it got live.
    bool first = true;
    forEachPiece(covered, [&](std::string_view piece) {
      RecordReceivedItem(p, piece, ItemForm::Sentence, first, false);
      first = false;
    });
    RecordReceivedItem(p, checksum, ItemForm::Sentence, false, true);
    checked = covered;
  } else {
    // A recording made with BINARY selected holds bare items, four characters each.
    fields.assign(static_cast<std::size_t>(count) + 2, std::string());
    for (int i = 1; i <= count + 1; ++i) {
      p.loop.doEvents();
      fields[static_cast<std::size_t>(i)] = takeReplayItem(p);
      RecordReceivedItem(p, fields[static_cast<std::size_t>(i)], ItemForm::Sentence, i == 1, i == count + 1);
    }
    for (int i = 1; i <= count; ++i) {
      if (i > 1) checked += ',';
      checked += fields[static_cast<std::size_t>(i)];
    }
    p.loop.doEvents();
    if (!MessageCurrent(p)) return false;
  }
  const std::string checksum = fields[static_cast<std::size_t>(count) + 1];
  p.rx.*kind.fields = std::move(fields);
  if (!CheckNmeaChkSum(p, checked, checksum)) return false;
  if (p.hooks.DecodeNMEAMsg) p.hooks.DecodeNMEAMsg(kind.name, p.rx.*kind.fields);
  if (kind.testFlag != nullptr && p.test.TestRunning == 1) p.test.*kind.testFlag = 1;
  return true;
}

void DispatchNmeaSentence(Program& p, std::string_view sentence) {
  // A copy: the caller's text (NmeaLine, a USB buffer) may change in the yields.
  const std::string s(sentence);
  MessageScope message(p, std::string());
  p.nav().dataRx.setBackColor(forms::color::kGreen);
  p.loop.doEvents();
  // What waits behind the sentence is the receiver's next output, read in
  // its turn; a failed check leaves DataBad at 1 until the next check.
  dispatchKinds(p, s);
  // A group's lines are read by the dispatch they came with, or not at all.
  ClearGsvGroupLines(p.rx);
  p.loop.doEvents();
  if (!p.binaryData()) ShowNmeaNotAvailable(p);
}

namespace {

// After every sentence these captions are as they stand already: compared
// before a text is made for them.
void showCaption(forms::Control& c, std::string_view caption) {
  if (c.caption() != caption) c.setCaption(std::string(caption));
}

}  // namespace

void ShowNmeaNotAvailable(Program& p) {
  showCaption(p.nav().NavWeek, "GPS Week: n/a");
  // The error window shows them once it is open; the receive path does not open it.
  ui::ErrorFm* err = p.forms.find<ui::ErrorFm>();
  if (err == nullptr) return;
  showCaption(err->ErrEHPE_Disp, "EHPE (Expected Horizontal Position Error): n/a");
  showCaption(err->ErrEVPE_Disp, "EVPE (Expected Vertical Position Error): n/a");
  showCaption(err->ErrETE_Disp, "ETE (Expected Time Error): n/a");
  showCaption(err->ErrCB_Disp, "CB (Clock Bias): n/a");
  showCaption(err->ErrCD_Disp, "CD (Clock Drift): n/a");
  for (forms::TextBox* entry : {&err->ErrEHPE_Entry, &err->ErrEVPE_Entry}) {
    entry->setEnabled(false);
    entry->setBackColor(forms::color::kGrey);
  }
}

}  // namespace skytally::link
