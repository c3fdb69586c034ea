/*
 * Plays a GPIB library with one multimeter on the bus. Each library call first tells the observer
 * its text and then leaves a status, an error and a count, which the caller reads through
 * registered pointers or through the query functions, depending on the build. A measurement query
 * given to Send arms a reply that the next Receive hands out. The script, the registration and the
 * last status live in one shared state, so gpibsim_reset is needed between tests to start afresh.
 */
#include "tests/gpibsim/gpibsim.h"

#include <cstdint>
#include <cstring>
#include <algorithm>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#define GPIBSIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr std::string_view kMeasureQuery = "MEAS:CURR:DC?";
constexpr int kErrorStatus = 0x8000;    // the error bit
constexpr int kTimeoutStatus = 0xC000;  // error and time-out bits
constexpr int kNoListener = 2;          // ENOL
constexpr int kAborted = 6;             // EABO: the I/O timed out

// The default values are the state after a reset: a meter at address 22 that answers, and no error
// scripted. The scripted status and error stay apart from those of the last call, so a failed Send
// or Receive does not change what later calls report.
struct Sim {
  void (*observer)(void*, const char*) = nullptr;
  void* ctx = nullptr;
  std::optional<std::string> reply = std::string("+2.30000000E-02\n");
  // Set by a measurement query and cleared when its reply is handed out, so one query yields one
  // reply.
  bool asked = false;
  int meterAddress = 22;  // -1: switched off
  std::deque<int> registerResults;
  int status = 0;
  int scriptedError = 0;
  int error = 0;  // of the last call
  int last = 0;
  long count = 0;
  int* ibsta = nullptr;
  int* iberr = nullptr;
  int* ibcnt = nullptr;
  long* ibcntl = nullptr;
};

// Built on first use, so a control function can be called as soon as the library is loaded.
Sim& sim() {
  static Sim s;
  return s;
}

// The text is valid only during the callback; an observer that keeps it must copy it.
void tell(const std::string& call) {
  if (sim().observer) sim().observer(sim().ctx, call.c_str());
}

// The status of the call just made, where the caller registered for it.
void report(int status, int error, long count) {
  // The values are stored as well as written through the pointers, because the build without
  // registration has no pointers and reads them back later.
  Sim& s = sim();
  s.count = count;
  s.error = error;
  if (s.ibsta) *s.ibsta = status;
  if (s.iberr) *s.iberr = error;
  if (s.ibcnt) *s.ibcnt = static_cast<int>(count);
  if (s.ibcntl) *s.ibcntl = count;
  s.last = status;
}

// A call that went through: the scripted status.
void finish(long count) { report(sim().status, sim().scriptedError, count); }

// No meter listens at the address (switched off, or set to another one).
bool nobodyAt(std::uint16_t address) {
  // The low byte holds the primary address. The masked value lies between 0 and 255, so a meter
  // address of -1 matches none and the meter counts as switched off.
  if ((address & 0xFF) == sim().meterAddress) return false;
  report(kErrorStatus, kNoListener, 0);
  return true;
}

std::string args(std::initializer_list<long> values) {
  std::string out;
  for (long v : values) {
    if (!out.empty()) out.append(",");
    out.append(std::to_string(v));
  }
  return out;
}

// Pieces appended one by one (GCC's release build warns about chains of +).
std::string text(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece);
  return out;
}

}  // namespace

GPIBSIM_EXPORT void gpibsim_reset(void) { sim() = Sim{}; }

GPIBSIM_EXPORT void gpibsim_set_observer(void (*observer)(void*, const char*), void* ctx) {
  sim().observer = observer;
  sim().ctx = ctx;
}

GPIBSIM_EXPORT void gpibsim_set_reply(const char* reply) {
  // A null pointer means no answer and makes Receive time out, whereas an empty string is an
  // answer of zero bytes.
  sim().reply = reply != nullptr ? std::optional<std::string>(reply) : std::nullopt;
}

GPIBSIM_EXPORT void gpibsim_push_register_result(int result) { sim().registerResults.push_back(result); }

GPIBSIM_EXPORT void gpibsim_set_status(int ibsta, int iberr) {
  sim().status = ibsta;
  sim().scriptedError = iberr;
}

GPIBSIM_EXPORT void gpibsim_set_meter_address(int address) { sim().meterAddress = address; }

GPIBSIM_EXPORT int ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
  tell(text({"ibdev(", args({board, pad, sad, tmo, eot, eos}), ")"}));
  finish(0);
  // 0x10000 + 32 is 65568; its low 16 bits are 32, which is the value such a caller then passes to
  // ibtmo and ibclr.
  return 0x10000 + 32;  // a descriptor the program cuts to 16 bits
}

GPIBSIM_EXPORT int ibtmo(int ud, int tmo) {
  tell(text({"ibtmo(", args({ud, tmo}), ")"}));
  finish(0);
  return 0;
}

GPIBSIM_EXPORT int ibclr(int ud) {
  tell(text({"ibclr(", args({ud}), ")"}));
  finish(0);
  return 0;
}

GPIBSIM_EXPORT void SendIFC(int board) {
  tell(text({"SendIFC(", args({board}), ")"}));
  finish(0);
}

GPIBSIM_EXPORT void DevClear(int board, std::uint16_t address) {
  tell(text({"DevClear(", args({board, address}), ")"}));
  finish(0);
}

GPIBSIM_EXPORT void Send(int board, std::uint16_t address, const void* data, long count, int eot) {
  // The length comes from count, so the data needs no terminating zero.
  const std::string sent(static_cast<const char*>(data), static_cast<std::size_t>(count));
  tell(text({"Send(", args({board, address}), ",\"", sent, "\",", args({count, eot}), ")"}));
  if (nobodyAt(address)) return;
  // Compares only the beginning, so a line end or parameters after the query do not matter. Other
  // commands leave an armed reply as it is.
  if (sent.rfind(kMeasureQuery, 0) == 0) sim().asked = true;
  finish(count);
}

GPIBSIM_EXPORT void Receive(int board, std::uint16_t address, void* buffer, long count, int termination) {
  tell(text({"Receive(", args({board, address, count, termination}), ")"}));
  Sim& s = sim();
  if (nobodyAt(address)) return;
  // A time-out leaves asked set: if a reply is scripted afterwards, the next Receive delivers it
  // without a new query.
  if (!s.asked || !s.reply) {
    report(kTimeoutStatus, kAborted, 0);
    return;
  }
  s.asked = false;
  // A reply longer than the buffer is cut and the rest is lost. No terminating zero is added, so
  // the caller has to use the count: the default reply gives 16 bytes.
  const long n = std::min(count, static_cast<long>(s.reply->size()));
  std::memcpy(buffer, s.reply->data(), static_cast<std::size_t>(n));
  finish(n);
}

GPIBSIM_EXPORT void EnableLocal(int board, const std::uint16_t* addresses) {
  std::string list;
  // The list must end with 0xFFFF, or the loop runs past it. For board 0, {22, 0xFFFF} is told as
  // "EnableLocal(0,22)".
  for (const std::uint16_t* a = addresses; *a != 0xFFFF; ++a) list.append(",").append(std::to_string(*a));
  tell(text({"EnableLocal(", std::to_string(board), list, ")"}));
  finish(0);
}

#ifdef GPIBSIM_REGISTRATION
GPIBSIM_EXPORT int RegisterGpibGlobalsForThread(int* ibsta, int* iberr, int* ibcnt, long* ibcntl) {
  Sim& s = sim();
  int result = 0;
  if (!s.registerResults.empty()) {
    result = s.registerResults.front();
    s.registerResults.pop_front();
  }
  tell(text({"RegisterGpibGlobalsForThread() -> ", std::to_string(result)}));
  // Results 0 and 1 both store the pointers; with another result the earlier ones stay in use. The
  // four variables must outlive the registration, since each later report writes through them.
  if (result == 0 || result == 1) {
    s.ibsta = ibsta;
    s.iberr = iberr;
    s.ibcnt = ibcnt;
    s.ibcntl = ibcntl;
  }
  return result;
}

GPIBSIM_EXPORT int UnregisterGpibGlobalsForThread(void) {
  tell("UnregisterGpibGlobalsForThread()");
  Sim& s = sim();
  s.ibsta = nullptr;
  s.iberr = nullptr;
  s.ibcnt = nullptr;
  s.ibcntl = nullptr;
  return 0;
}
#else
GPIBSIM_EXPORT int ThreadIbsta(void) { return sim().last; }
GPIBSIM_EXPORT int ThreadIberr(void) { return sim().error; }
GPIBSIM_EXPORT long ThreadIbcntl(void) { return sim().count; }
#endif
