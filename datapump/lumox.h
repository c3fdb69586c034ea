/* liblumox.so: the datapump hardware library.
 *
 * Datapumps: up to two, each loaded with a bit-definition file and driven
 * through the bit-controller library, which is loaded per datapump from
 * libquillmod.so (or the file SKYTALLY_LIB_QUILLMOD names). Errors are
 * appended as lines to the error log named at the last load; the two fatal
 * lookups also go to the notifier (stderr unless lmxSetHooks sets one).
 *
 * Port and bit helpers: stateless, callable from any thread at any time, also
 * before any datapump is loaded.
 *
 * Port access goes to the hardware only when the environment asks for it
 * (SKYTALLY_PORTIO=real, never under CI=true) and the process holds
 * CAP_SYS_RAWIO; otherwise writes are dropped and reads give all ones.
 * lmxSetPortIo hands the library another port bus instead (a simulator in
 * tests). */
#ifndef SKYTALLY_LUMOX_H
#define SKYTALLY_LUMOX_H

#include <stdint.h>

#include "platform/hw_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the low 8 bits of value to the port; returns that byte. */
int32_t lmxoutp(uint16_t port, int32_t value);
/* One byte from the port, zero-extended. */
int32_t lmxinp(uint16_t port);
/* Writes value to the port as one doubleword; returns it. */
uint32_t lmxoutpd(uint16_t port, uint32_t value);
/* One doubleword from the port. */
uint32_t lmxinpd(uint16_t port);

/* count 1..16 shifts left (16 bits kept), -16..0 shifts right (logical);
 * any other count gives 0. */
uint16_t lmxBitShiftW(uint16_t value, int32_t count);
/* count 1..31 shifts left, -31..0 shifts right (logical); any other count,
 * 32 and -32 included, gives 0. */
uint32_t lmxBitShiftDW(uint32_t value, int32_t count);
uint32_t lmxHIb(uint32_t value); /* bits 8..15 */
uint32_t lmxLOb(uint32_t value); /* bits 0..7 */
uint32_t lmxHIw(uint32_t value); /* bits 16..31 */
uint32_t lmxLOw(uint32_t value); /* bits 0..15 */

/* The library's entry point: does nothing, reports success. */
int32_t DllMain(void* module, uint32_t reason, void* reserved);

/* Routes the library's port access through ops (copied; ops->ctx must stay
 * valid while in use). NULL goes back to the environment's choice. Meant for
 * set-up, before other threads use the library. */
void lmxSetPortIo(const SkytallyPortIoOps* ops);

/* Datapump functions: id 0 or 1 from HAL_Load; success 1, failure 0. */
int16_t HAL_Load(uint16_t hwType, uint16_t dpType, const char* bitDefFile, const char* errorLog); /* -1: failed */
int32_t HAL_Unload(uint16_t id);
int32_t HAL_SetBaseAddr(uint16_t id, uint32_t base);
int32_t HAL_GetBit(uint16_t id, uint16_t bit);
int32_t HAL_SetBit(uint16_t id, uint16_t bit, uint32_t value);
int32_t HAL_GetReg(uint16_t id, uint16_t reg);
int32_t HAL_SetReg(uint16_t id, uint16_t reg, uint32_t value);
/* 0xFFFF when the name is not defined (after telling the notifier). */
uint16_t HAL_GetBitTableIndex(uint16_t id, const char* name);
/* name: 18 bytes at least; mask as written in the file. */
int32_t HAL_GetBitTableInfo(uint16_t id, uint16_t bit, char* name, uint16_t* reg, uint32_t* mask);
int32_t HAL_PowerOnReset(uint16_t id);
int32_t HAL_OffHook(uint16_t id);
int32_t HAL_OnHook(uint16_t id);
int32_t HAL_Rtc_Install(uint16_t id);
int32_t HAL_Rtc_Uninstall(uint16_t id);

/* What a bit-controller library exports (BC_Initialize, BC_Uninitialize,
 * BC_SetBaseAddr, BC_GetBit, BC_SetBit, TB_ReadPort, TB_WritePort,
 * BC_Rtc_Install, BC_Rtc_Uninstall), each of this type: the datapump id, then
 * up to three arguments (integers, or for BC_Initialize the error-log path and
 * the datapump's context as pointers). A missing function reads as 0. */
typedef int32_t (*LmxBitControllerFn)(uint32_t id, intptr_t a, intptr_t b, intptr_t c);

/* The notifier for the two fatal lookups, the millisecond tick count and the
 * sleep the library uses; NULL members keep the defaults (stderr,
 * CLOCK_MONOTONIC, nanosleep), NULL restores all three. */
typedef struct LmxHooks {
  void* ctx;
  void (*notify)(void* ctx, const char* caption, const char* text);
  uint32_t (*tickMs)(void* ctx);
  void (*sleepMs)(void* ctx, uint32_t ms);
} LmxHooks;
void lmxSetHooks(const LmxHooks* hooks);

#ifdef __cplusplus
}
#endif

#endif
