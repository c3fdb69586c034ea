/*
 * Expands one list of export names twice, first into typed function pointers and then into the
 * lookups that fill them, so a name added to the list gains both.
 */
#pragma once
// Every export of a counter library build, looked up by name in a loaded
// shared object (kvcnt95 or kvcntnt share one interface).
#include "counterlib/kvcnt.h"
#include "tests/support/shared_object.h"

#define SKYTALLY_KVT_EXPORTS(X)                                                                              \
  X(KVT_CTR_init_drv) X(KVT_CTR_sel) X(KVT_CTR_device_number) X(KVT_CTR_err_hand) X(KVT_CTR_rd_err)          \
  X(KVT_CTR_clr) X(KVT_CTR_rst) X(KVT_CTR_init) X(KVT_CTR_err_to_str) X(KVT_CTR_rd_drvrev) X(KVT_CTR_rd_rev) \
  X(KVT_CTR_osc) X(KVT_CTR_pace) X(KVT_CTR_imp) X(KVT_CTR_gate) X(KVT_CTR_func) X(KVT_CTR_slope)             \
  X(KVT_CTR_trig) X(KVT_CTR_cycle) X(KVT_CTR_timeout) X(KVT_CTR_ready) X(KVT_CTR_rd)                         \
  X(KVT_CTR_send51) X(KVT_CTR_recv51) X(KVT_CTR_recv_bytes) X(KVT_CTR_recv_resp) X(KVT_CTR_hs_delay)         \
  X(KvtOpen) X(KvtClose) X(KvtCloseAll) X(KvtSelect) X(KvtCmd) X(KvtInp) X(KvtInpw) X(KvtOutp) X(KvtOutpw)   \
  X(KvtBlockInp) X(KvtBlockInpw) X(KvtBlockOutp) X(KvtBlockOutpw)                                            \
  X(KvtLastSystemError) X(KvtSetPortIo) X(KvtSetDriverChannel)

namespace testsupport {

// The pointers lead into the loaded object, so they may be called only while it stays loaded.
struct KvtApi {
// The leading :: picks the global declaration, whose signature the pointer takes over; the bare
// name would mean the member itself.
#define SKYTALLY_KVT_MEMBER(name) decltype(&::name) name = nullptr;
  SKYTALLY_KVT_EXPORTS(SKYTALLY_KVT_MEMBER)
#undef SKYTALLY_KVT_MEMBER

  explicit KvtApi(const SharedObject& lib) {
// #name makes the string to look up from the same token, so member and export cannot drift apart.
#define SKYTALLY_KVT_RESOLVE(name) name = lib.fn<decltype(::name)>(#name);
    SKYTALLY_KVT_EXPORTS(SKYTALLY_KVT_RESOLVE)
#undef SKYTALLY_KVT_RESOLVE
  }
};

}  // namespace testsupport
