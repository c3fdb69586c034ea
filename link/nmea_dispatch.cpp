#include "link/nmea_dispatch.h"

#include <array>
#include <optional>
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

// Steps 2, 6 and 7 of a dispatch: a kind found in the sentence is read when
// it carries a "*"; a good one marks the kind seen.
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

bool holdsGroupLine(const std::string& line) {
  return line.find('*') != npos && line.find("GSV") != npos;
}

// One stored group line; false when it failed its check (it is then emptied).
bool readGroupLine(Program& p, std::string ReceiveState::*line, const NmeaKind& kind, std::size_t pos) {
  // Cut into copies: the line may change in the reader's yields.
  const Cut c = cutAt(p.rx.*line, pos);
  if (!ReadNmeaSentence(p, kind, c.text, c.covered)) {
    (p.rx.*line).clear();
    return false;
  }
  p.rx.*kind.seen = 1;
  return true;
}

// Step 5: the stored GPGSV group lines, each checked and decoded on its own,
// then the lists refreshed once. False when a line failed.
bool readGroupLines(Program& p) {
  ReceiveState& rx = p.rx;
  bool any = false;
  if (const std::size_t p1 = rx.NmeaGSV1Line.find("GPGSV"); p1 != npos) {
    any = true;
    // A group cut short: the first line that is not a whole GPGSV sentence goes.
    if (!holdsGroupLine(rx.NmeaGSV1Line)) {
      rx.NmeaGSV1Line.clear();
    } else if (!holdsGroupLine(rx.NmeaGSV2Line)) {
      rx.NmeaGSV2Line.clear();
    } else if (!holdsGroupLine(rx.NmeaGSV3Line)) {
      rx.NmeaGSV3Line.clear();
    }
    if (!readGroupLine(p, &RS::NmeaGSV1Line, kKinds[kGSV1], p1)) return false;
  }
  if (const std::size_t p2 = rx.NmeaGSV2Line.find("GPGSV"); p2 != npos) {
    any = true;
    if (!readGroupLine(p, &RS::NmeaGSV2Line, kKinds[kGSV2], p2)) return false;
  }
  if (const std::size_t p3 = rx.NmeaGSV3Line.find("GPGSV"); p3 != npos) {
    any = true;
    if (!readGroupLine(p, &RS::NmeaGSV3Line, kKinds[kGSV3], p3)) return false;
  }
  if (any) {
    refreshLists(p);
    rx.NmeaGSV1Line.clear();
    rx.NmeaGSV2Line.clear();
    rx.NmeaGSV3Line.clear();
  }
  return true;
}

// Steps 1 to 7; false when a check failed (the dispatch then closes at once).
bool dispatchKinds(Program& p, const std::string& s) {
  ReceiveState& rx = p.rx;
  for (Kind k : {kGGA, kGSA, kRMC}) {
    if (readKind(p, s, kKinds[k]) == Outcome::Bad) return false;
    p.loop.doEvents();
  }

  // A GPGSV sentence that came alone (USB, replay) takes its place in the group.
  if (s.find("GPGSV,3,1") != npos || s.find("GPGSV,2,1") != npos || s.find("GPGSV,1,1") != npos) {
    rx.NmeaGSV1Line = s;
  } else if (s.find("GPGSV,3,2") != npos || s.find("GPGSV,2,2") != npos) {
    rx.NmeaGSV2Line = s;
  } else if (s.find("GPGSV,3,3") != npos) {
    rx.NmeaGSV3Line = s;
  }
  // A group of one or two has no later sentences to wait for.
  if (rx.NmeaGSV1Line.size() >= 8) {
    const char total = rx.NmeaGSV1Line[7];
    if (total == '2') rx.NmeaSeenGSV3 = 1;
    if (total == '1') rx.NmeaSeenGSV2 = rx.NmeaSeenGSV3 = 1;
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
    // the wire; a line written by hand or by another tool may not (its last
    // field empty, ",M,,*47"): the comma goes only when the line as it stands
    // fails its checksum.
    if (replaying(p) && covered.ends_with(',') && NmeaChecksumText(NmeaXor(covered)) != checksum) {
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
  if (!CountNmeaChkSum(p, checked, checksum)) return false;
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
