/* Backends of the hardware libraries (kvcnt95, kvcntnt, lumox), as plain C so
 * that a test, a simulator or another program can hand its own port bus or
 * driver channel to a loaded library (KvtSetPortIo, KvtSetDriverChannel,
 * lmxSetPortIo). Each callback gets the table's ctx first. The library copies
 * the table; ctx must outlive its use. */
#ifndef SKYTALLY_HW_BACKEND_H
#define SKYTALLY_HW_BACKEND_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* x86 port I/O. width is 1, 2 or 4 (byte, word, doubleword). Each call returns
 * 0 on success or an errno value (EPERM when the process may not reach the
 * port); a failed read leaves *value alone. */
typedef struct SkytallyPortIoOps {
  void* ctx;
  /* Asks for access to count ports from first on; 0 when granted. */
  int (*acquire)(void* ctx, unsigned short first, unsigned count);
  int (*in)(void* ctx, unsigned short port, int width, unsigned* value);
  int (*out)(void* ctx, unsigned short port, int width, unsigned value);
} SkytallyPortIoOps;

/* The counter board's kernel-driver channel: a device per board number, and
 * control requests with an input and an output buffer. */
typedef struct SkytallyDriverOps {
  void* ctx;
  /* A handle (0 or more) for board number index, or a negative errno. */
  int (*open)(void* ctx, int index);
  /* 0, or the errno of the failed request; *returned = bytes put in out. */
  int (*control)(void* ctx, int handle, unsigned code, const void* in, unsigned inLen, void* out,
                 unsigned outLen, unsigned* returned);
  void (*close)(void* ctx, int handle);
} SkytallyDriverOps;

/* What the real channel passes as the argument of ioctl(fd, code, &request)
 * on the device node: the buffers as addresses and lengths; the driver sets
 * returned. */
typedef struct SkytallyDriverRequest {
  uint64_t in;
  uint64_t out;
  uint32_t inLen;
  uint32_t outLen;
  uint32_t returned;
  uint32_t reserved;
} SkytallyDriverRequest;

#ifdef __cplusplus
}
#endif

#endif
