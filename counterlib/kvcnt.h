/* libkvcnt95.so / libkvcntnt.so: the counter/timer board library.
 *
 * Both builds export the same functions. kvcnt95 reaches the board's I/O
 * ports itself (only with SKYTALLY_PORTIO=real, never under CI=true, and with
 * CAP_SYS_RAWIO; otherwise every board is "not found"). kvcntnt sends the
 * same work to a kernel driver through the device node of each board number
 * (SKYTALLY_KVTDEV, default /dev/kvtdev%d); no Linux driver for it ships.
 *
 * Board functions (KVT_CTR_...) return the sticky error word: the first
 * non-zero code since it was last cleared (0 = no error). Codes below 100 are
 * the board's own, the rest the library's (see KVT_CTR_err_to_str).
 *
 * The library serves one thread and one current board at a time. */
#ifndef SKYTALLY_KVCNT_H
#define SKYTALLY_KVCNT_H

#include <stdint.h>

#include "platform/hw_backend.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Error codes of the library. */
enum {
  KVT_ERR_RANGE = 102,         /* argument out of range */
  KVT_ERR_SEND = 103,          /* send failed */
  KVT_ERR_NO_RESPONSE = 104,   /* no response */
  KVT_ERR_NOT_FOUND = 105,     /* board not found */
  KVT_ERR_RESPONSE_TYPE = 114, /* wrong response type */
  KVT_ERR_RECEIVE = 115,       /* receive failed */
  KVT_ERR_TIMEOUT = 116,       /* read time-out */
  KVT_ERR_NOT_READY = 120,     /* status never ready */
  KVT_ERR_BAD_END = 122,       /* response not ended by 0xFF */
  KVT_ERR_NO_SYNC = 136,       /* link not in sync */
  KVT_ERR_OLD_FIRMWARE = 137,  /* firmware older than 1.60 */
  KVT_ERR_RECEIVE_TIMEOUT = 1040
};

/* The longest error text with its terminator; KVT_CTR_err_to_str writes at
 * most this many bytes. */
#define KVT_ERR_TEXT_SIZE 26
/* Room a response buffer needs (KVT_CTR_recv51, KVT_CTR_recv_resp). */
#define KVT_RESPONSE_SIZE 25
/* Room for the firmware revision text with its terminator (KVT_CTR_rd_rev):
 * a response carries at most 22 characters. */
#define KVT_REV_TEXT_SIZE 23

/* Opens and identifies boards 0..count-1 (data port base + 4 x board, status
 * port one above), synchronises each link, reads firmware revision, hardware
 * revision and board id, then selects board 0. */
int16_t KVT_CTR_init_drv(uint16_t base, uint16_t count);
/* Makes a board current; 102 when it is not below the count or not open. */
int16_t KVT_CTR_sel(uint16_t board);
/* Maps logical board 0..31 to device number 0..31 (identity until set). */
int16_t KVT_CTR_device_number(uint16_t board, uint16_t device);
/* Stores code in the error word when the word is 0; returns code. */
int16_t KVT_CTR_err_hand(int16_t code);
/* Asks the board for its own error code, records it, returns the word. */
int16_t KVT_CTR_rd_err(void);
/* Clear the error word, then send clear (0x86) or reset (0x90). */
int16_t KVT_CTR_clr(void);
int16_t KVT_CTR_rst(void);
/* Clears the read time-out and the word (old firmware, 137, stays), sends
 * the init command 0x8E. */
int16_t KVT_CTR_init(void);
/* The text of an error code, into text (KVT_ERR_TEXT_SIZE bytes at least). */
int16_t KVT_CTR_err_to_str(int16_t code, char* text);
/* "2.00.01" into text (8 bytes at least). */
int16_t KVT_CTR_rd_drvrev(char* text);
/* The current board's firmware revision text ("2.05", query 0x12) into text
 * (KVT_REV_TEXT_SIZE bytes at least); empty when the query failed. */
int16_t KVT_CTR_rd_rev(char* text);
/* 1 when the board has a result waiting, else 0; does not wait. */
int16_t KVT_CTR_ready(void);
/* Waits for the result (bounded), reads it and stores the measured interval
 * in seconds; 0.0 on any failure. The board's result block is: length 9,
 * function 4 (time interval), whole clock periods (32 bits), the fraction of
 * one (16 bits, 1/65536), both little-endian, 0xFF. */
int16_t KVT_CTR_rd(double* result);

/* The byte link of the current board. A packet is an opcode and its
 * parameters (1 byte for 0x00-0x3F, 2 for 0x80-0xBF, 5 for 0xC0-0xFF); the
 * link appends 0xFF. A response starts with its total length (at most 24,
 * counting itself and the closing 0xFF) and is stored whole. */
int16_t KVT_CTR_send51(uint16_t length, const uint8_t* packet);
int16_t KVT_CTR_recv51(uint8_t* response);
int16_t KVT_CTR_recv_bytes(uint16_t count, uint8_t* bytes);
int16_t KVT_CTR_recv_resp(uint8_t* response);
int16_t KVT_CTR_hs_delay(void);

/* One operation of KvtCmd. kind = flags & 7: 0 read count items into the
 * destination, 1 write count items from the source, 2 poll the port while
 * (value & mask) != 0 (with KVT_OP_UNTIL_SET: while it is 0), the mask taken
 * from the source without advancing it, 3 the same test once: when it holds
 * the list ends. */
typedef struct KvtPortOp {
  uint16_t flags;
  uint16_t port; /* absolute */
  uint16_t count;
} KvtPortOp;
enum {
  KVT_OP_READ = 0,
  KVT_OP_WRITE = 1,
  KVT_OP_POLL = 2,
  KVT_OP_TEST = 3,
  KVT_OP_WORDS = 0x08,    /* 16-bit items, else bytes */
  KVT_OP_AUTOINC = 0x10,  /* the port advances after each item */
  KVT_OP_UNTIL_SET = 0x20 /* polls repeat while (value & mask) == 0 */
};

/* Port layer: boards 0..31. 1 on success, else 0. */
int32_t KvtOpen(uint16_t board, uint16_t port, uint16_t id);
void KvtClose(uint16_t board);
void KvtCloseAll(void);
int32_t KvtSelect(uint16_t board);
/* Runs the list on the current board; bytes stored in dst, or -1. */
int32_t KvtCmd(uint16_t count, const KvtPortOp* ops, const void* src, void* dst);
/* Ports as offsets from the current board's base. A port that cannot be
 * reached reads as all ones; the block calls return the items moved or -1. */
uint8_t KvtInp(uint16_t offset);
uint16_t KvtInpw(uint16_t offset);
void KvtOutp(uint16_t offset, uint8_t value);
void KvtOutpw(uint16_t offset, uint16_t value);
int32_t KvtBlockInp(uint16_t offset, uint8_t* data, uint16_t count);
int32_t KvtBlockInpw(uint16_t offset, uint16_t* data, uint16_t count);
int32_t KvtBlockOutp(uint16_t offset, const uint8_t* data, uint16_t count);
int32_t KvtBlockOutpw(uint16_t offset, const uint16_t* data, uint16_t count);
/* kvcntnt: the system error (errno) of the last failed driver request. */
int32_t KvtLastSystemError(void);

/* Driver control codes of kvcntnt (SkytallyDriverRequest buffers; numbers
 * little-endian):
 *  identify: no input; 12-byte reply: board number, port base, board id,
 *            32 bits each.
 *  command:  the number of operations (16 bits), 3 bytes per operation
 *            (flags, port - base, count 1..255), then the data the operations
 *            take from the source in order (write items, poll masks); the
 *            reply is what the read operations got. A test operation whose
 *            condition holds ends the list there.
 *  send:     the packet with its closing 0xFF, each byte after its status
 *            handshake.
 *  receive:  no input: one response (at most 25 bytes); a 16-bit count:
 *            exactly that many bytes. */
#define KVT_IOCTL_IDENTIFY 0xA028640Cu
#define KVT_IOCTL_COMMAND 0xA0282408u
#define KVT_IOCTL_SEND 0xA0282480u
#define KVT_IOCTL_RECEIVE 0xA0282484u

/* Hands the library another port bus (kvcnt95) or driver channel (kvcntnt):
 * a simulator in tests. The table is copied; NULL goes back to the real one.
 * Each build exports both; the one it does not use is ignored. */
void KvtSetPortIo(const SkytallyPortIoOps* ops);
void KvtSetDriverChannel(const SkytallyDriverOps* ops);

#ifdef __cplusplus
}
#endif

#endif
