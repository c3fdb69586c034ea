/* liblumox.so: the datapump hardware library.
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

#ifdef __cplusplus
}
#endif

#endif
