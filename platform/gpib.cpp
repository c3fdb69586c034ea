/*
 * Forwards each GPIB call to a library export looked up by name, returning the lookup's failure
 * status when there is none. Success means only that the export was called: what happened on the
 * bus is in the library's status variables, which threadStatus reads on the thread that made the
 * call.
 */
#include "platform/gpib.h"

#include <array>

namespace platform {

namespace {
// The library's C prototypes.
using IbdevFn = int(int, int, int, int, int, int);
using IbIntFn = int(int, int);
using IbOneFn = int(int);
using SendIfcFn = void(int);
using DevClearFn = void(int, Addr4882);
using SendFn = void(int, Addr4882, const void*, long, int);
using ReceiveFn = void(int, Addr4882, void*, long, int);
using EnableLocalFn = void(int, const Addr4882*);
using RegisterFn = int(int*, int*, int*, long*);
using UnregisterFn = int();
using ThreadIntFn = int();
using ThreadLongFn = long();

// Registration passes std::int32_t pointers where the prototype takes int*, so the widths must
// match.
static_assert(sizeof(int) == sizeof(std::int32_t));
}  // namespace

Gpib::Gpib(std::string libraryName) : lib_(std::move(libraryName), "SKYTALLY_LIB_GPIB") {}

// A device the library cannot open still gives a successful Result, holding -1.
Result<int> Gpib::ibdev(int board, int pad, int sad, int tmo, int eot, int eos) {
  auto f = fn<IbdevFn>("ibdev");
  if (!f) return f.status();
  return (*f)(board, pad, sad, tmo, eot, eos);
}

Result<int> Gpib::ibtmo(int ud, int tmo) {
  auto f = fn<IbIntFn>("ibtmo");
  if (!f) return f.status();
  return (*f)(ud, tmo);
}

Result<int> Gpib::ibclr(int ud) {
  auto f = fn<IbOneFn>("ibclr");
  if (!f) return f.status();
  return (*f)(ud);
}

Status Gpib::SendIFC(int board) {
  auto f = fn<SendIfcFn>("SendIFC");
  if (!f) return f.status();
  (*f)(board);
  return Status::ok();
}

Status Gpib::DevClear(int board, Addr4882 address) {
  auto f = fn<DevClearFn>("DevClear");
  if (!f) return f.status();
  (*f)(board, address);
  return Status::ok();
}

Status Gpib::Send(int board, Addr4882 address, std::span<const std::uint8_t> data, int eotMode) {
  auto f = fn<SendFn>("Send");
  if (!f) return f.status();
  (*f)(board, address, data.data(), static_cast<long>(data.size()), eotMode);
  return Status::ok();
}

// The received length is not returned; take it from ibcntl before this thread makes another GPIB
// call.
Status Gpib::Receive(int board, Addr4882 address, std::span<std::uint8_t> buffer, int termination) {
  auto f = fn<ReceiveFn>("Receive");
  if (!f) return f.status();
  (*f)(board, address, buffer.data(), static_cast<long>(buffer.size()), termination);
  return Status::ok();
}

Status Gpib::EnableLocal(int board, Addr4882 address) {
  auto f = fn<EnableLocalFn>("EnableLocal");
  if (!f) return f.status();
  // The export reads addresses until kNoAddr, so address 5 goes out as {5, 0xFFFF}; without the
  // end mark it would read past the array.
  const std::array<Addr4882, 2> list{address, kNoAddr};
  (*f)(board, list.data());
  return Status::ok();
}

// The library keeps these pointers and writes through them, so the variables must live until this
// thread unregisters.
Result<int> Gpib::RegisterGpibGlobalsForThread(std::int32_t* ibsta, std::int32_t* iberr, std::int32_t* ibcnt,
                                               long* ibcntl) {
  auto f = fn<RegisterFn>("RegisterGpibGlobalsForThread");
  if (!f) return f.status();
  return (*f)(ibsta, iberr, ibcnt, ibcntl);
}

Result<int> Gpib::UnregisterGpibGlobalsForThread() {
  auto f = fn<UnregisterFn>("UnregisterGpibGlobalsForThread");
  if (!f) return f.status();
  return (*f)();
}

// All three exports are found before one is called, so a library lacking any gives a failure,
// never a partly filled status.
Result<GpibThreadStatus> Gpib::threadStatus() {
  auto sta = fn<ThreadIntFn>("ThreadIbsta");
  if (!sta) return sta.status();
  auto err = fn<ThreadIntFn>("ThreadIberr");
  if (!err) return err.status();
  auto cntl = fn<ThreadLongFn>("ThreadIbcntl");
  if (!cntl) return cntl.status();
  return GpibThreadStatus{(*sta)(), (*err)(), (*cntl)()};
}

}  // namespace platform
