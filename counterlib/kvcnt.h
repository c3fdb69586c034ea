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

/* The requests of the board's byte link (KVT_CTR_send51 below), each sent
 * with its closing 0xFF. Queries are one byte; from firmware 1.60 on the
 * board holds its response until asked for it with 0x1F.
 *
 *   request                   parameters                   response payload
 *   0x0C error                -                            the board's error code
 *   0x0D board id             -                            the id (1, 2: its clock)
 *   0x12 firmware revision    -                            text, "2.05"
 *   0x16 hardware revision    -                            a letter
 *   0x1F response, please     -                            the held response or result
 *   0x82 oscillator           source                       none
 *   0x84 pacing               mode                         none
 *   0x86 clear                0x00                         none
 *   0x88 input impedance      input bits                   none
 *   0x8A gate                 mode                         none
 *   0x8C function             function                     none
 *   0x8E init                 0x00                         none
 *   0x90 reset                0x00                         none
 *   0x92 slopes               input bits                   none
 *   0xC2 trigger levels       A, B: millivolts, signed     none
 *                             16 bits each, little-endian
 *   0xC4 cycle time           microseconds, 32 bits,       none
 *                             little-endian
 *
 * The board checks every setting: a value it does not know it refuses with
 * its own error 3 ("Data out of range"), the external oscillator without a
 * reference with 10 ("No oscillator"); KVT_CTR_rd_err reads it. */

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

/* Settings of the current board: each sends its request (table above) and
 * returns the word; an argument outside its range gives 102 and sends
 * nothing. */
enum {
  KVT_OSC_INTERNAL = 0,        /* the board's own time base */
  KVT_OSC_EXTERNAL = 1,        /* a 10 MHz reference on the board's input */
  KVT_PACE_ON_READ = 0,        /* a measurement is armed once the last result is read */
  KVT_PACE_CYCLE = 1,          /* one is armed every cycle time; a new result
                                  replaces one not yet read */
  KVT_INPUT_A = 0x01,          /* input bits of impedance and slopes */
  KVT_INPUT_B = 0x02,
  KVT_GATE_OPEN = 0,           /* every start edge may begin a measurement */
  KVT_GATE_INPUT = 1,          /* only while the gate input is high */
  KVT_FUNC_TIME_INTERVAL = 4   /* from an edge on input A to the next on input B */
};
/* source: KVT_OSC_INTERNAL or KVT_OSC_EXTERNAL. */
int16_t KVT_CTR_osc(uint16_t source);
/* mode: KVT_PACE_ON_READ or KVT_PACE_CYCLE. */
int16_t KVT_CTR_pace(uint16_t mode);
/* inputs: the inputs terminated with 50 ohm (KVT_INPUT_A, KVT_INPUT_B); the
 * others are 1 Mohm. */
int16_t KVT_CTR_imp(uint16_t inputs);
/* mode: KVT_GATE_OPEN or KVT_GATE_INPUT. */
int16_t KVT_CTR_gate(uint16_t mode);
/* function: KVT_FUNC_TIME_INTERVAL, the one KVT_CTR_rd reads out. */
int16_t KVT_CTR_func(uint16_t function);
/* inputs: the inputs that trigger on the falling edge (KVT_INPUT_A,
 * KVT_INPUT_B); the others on the rising edge. */
int16_t KVT_CTR_slope(uint16_t inputs);
/* Trigger levels of inputs A and B in volts, -5.0 to +5.0 each; sent to the
 * nearest millivolt. */
int16_t KVT_CTR_trig(double levelA, double levelB);
/* Cycle time in seconds, 1e-6 to 4294.967295; sent to the nearest
 * microsecond. */
int16_t KVT_CTR_cycle(double seconds);
/* The current board's read time-out in seconds, 0 to 3600 (0: none, the
 * default and after KVT_CTR_init). No request is sent: KVT_CTR_rd keeps it. */
int16_t KVT_CTR_timeout(double seconds);

/* 1 when the board has a result waiting, else 0; does not wait. */
int16_t KVT_CTR_ready(void);
/* Waits for the result, reads it and stores the measured interval in
 * seconds; 0.0 on any failure. With a read time-out set, the wait ends after
 * that time with 116; without one, after a fixed number of status reads with
 * 104. The board's result block is: length 9, function 4 (time interval),
 * whole clock periods (32 bits), the fraction of one (16 bits, 1/65536), both
 * little-endian, 0xFF. */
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
