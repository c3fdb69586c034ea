#pragma once
// Where the framers and readers take their next byte, word or item: the
// serial port, the USB packet text or the line being replayed; and the record
// of what they took.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/word.h"
#include "state/receive_state.h"

namespace skytally {
struct Program;
}

namespace skytally::link {

// Replayed input is read only while a replay runs; with a file merely
// chosen the live input is read.
bool replaying(Program& p);

// Where a binary message's header and words come from: the input the
// program's settings select (the serial port or the USB packet text, the
// replayed line while a replay runs), or the USB packet text whatever they
// select (the sample application's own USB path, which never touches the
// main window's serial port).
enum class BinarySource { Selected, OwnUsb };

// The receive state a source's binary messages are framed, read and checked
// in: the program's shared one, or the sample application's own.
ReceiveState& receiveStateOf(Program& p, BinarySource source);

// --- what a message belongs to ---

// The run (every start and end of a live run or a replay counts) and the
// serial port's opening: a Stop, a Run, or a port that a handler reopened
// inside a yield, begins another, and what was read before is no part of it.
std::uint64_t LinkEpoch(Program& p);

// Whether the serial receive pass running is still in its own run and port
// opening (true outside a pass). Once it is not, serial reads give nothing
// and the pass ends.
bool PassCurrent(Program& p);

// A message, for as long as it is dispatched: the run it came in (unless
// it is the sample application's own), the recording open when it began,
// its header text. The context of a message that was being dispatched
// around it (a handler ran inside its yields) comes back at the end.
class MessageScope {
 public:
  MessageScope(Program& p, std::string header, BinarySource source = BinarySource::Selected);
  ~MessageScope();
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;

 private:
  Program& p_;
  std::optional<MessageContext> outer_;
};

// Whether the serial receive pass running has spent its time (never for a
// pass that runs until nothing waits, nor outside a pass).
bool PassTimeSpent(Program& p);

// Whether the serial receive pass running must end now: it has spent its
// time, or a handler stopped or started a run or reopened the port.
bool PassMustEnd(Program& p);

// One byte a hunt passed over (it begins no message): events run, then
// PassMustEnd. The hunt then gives back what it holds
// of a start and returns, so that the pass ends as it does between messages
// and the next one goes on from the same place. Whatever the line sends, a
// pass ends in its time and events are served while it hunts.
bool HuntMustEnd(Program& p);

// Whether the message being dispatched is still in its run (true outside a
// dispatch). Once it is not, nothing more of it is recorded, counted or
// decoded.
bool MessageCurrent(Program& p);

// Whether the message being dispatched goes into a recording: the one that
// was open when it began is still open (a message begun before a recording
// opened is not the recording's). Readers ask before they build the text.
bool MessageRecorded(Program& p);

// Records the message being dispatched, whole, when MessageRecorded: its
// header text at the start of a line, then its body (the words' texts as
// the recording holds them).
void RecordMessage(Program& p, std::string_view body);

// How long a reader waits for a byte that has not arrived yet: a few
// character times at the port's speed plus 100 ms.
std::uint32_t serialByteWaitMs(Program& p);

// The next byte from the serial port. When none is waiting it waits for one,
// letting events run, up to waitMs (by default serialByteWaitMs); nullopt when
// none came, the port is closed or the pass is no longer current. A byte is
// never made up.
std::optional<std::uint8_t> readSerialByte(Program& p);
std::optional<std::uint8_t> readSerialByte(Program& p, std::uint32_t waitMs);

// Gives bytes a framer took back to the serial port, to be hunted through
// again (a start of the next message may lie in a message that failed),
// while the pass is current.
void PutBackSerialBytes(Program& p, std::span<const std::uint8_t> bytes);
// The same for characters of a sentence taken as text.
void PutBackSerialBytes(Program& p, std::string_view chars);

// One word as a framer or reader takes it.
struct TakenWord {
  enum class From : std::uint8_t { Serial, Usb, Replay };
  From from = From::Serial;
  std::uint16_t value = 0;  // off the serial port
  // The USB packet text (high byte first; fewer characters when it ran out)
  // or the replayed item: `n` characters.
  std::uint8_t n = 0;
  char text[4] = {};

  std::string_view chars() const { return {text, n}; }
};

// The words of one binary message, its header words or its body (count
// words, at most kMaxBodyWords), taken in order from the input its source
// selects. The bus (serial or USB) is looked up when the words open, a running
// replay before each word.
//
// Off the serial port a word is two bytes, low byte first, each waited for
// (see readSerialByte); on USB each byte is the first two characters of the
// source's UsbRxHex (fewer when it runs out), which are removed; a replayed
// word is the next item of the replayed line. Each word yields before it and
// between its two bytes.
//
// While the loop's yields are counter steps (nothing runs in them) the serial
// words that wait are taken at once when the words open, their yields counted
// as passed: as many as wait, fit and have quiet yields left (quietWords()).
// A low byte whose high byte has not come yet is kept with its word's yields
// counted; the next word waits for that high byte, events running meanwhile.
//
// The bytes taken off the serial port are kept, so that a message that fails
// can give them back (putBack); so are the words' texts in the form a
// recording holds them (recordText).
class WordSource {
 public:
  WordSource(Program& p, BinarySource source, std::size_t count);
  WordSource(const WordSource&) = delete;
  WordSource& operator=(const WordSource&) = delete;

  // Whether the words come off the serial port (they may still be replayed).
  bool serial() const { return serial_; }

  // The first words, taken at once when the words opened (none when none
  // waited); nullopt when they could not open so: off USB or while a replay
  // runs.
  std::optional<std::span<const std::uint16_t>> quietWords() const {
    if (!quiet_) return std::nullopt;
    return std::span<const std::uint16_t>(quietValues_, quietCount_);
  }

  // The next word after those; nullopt when a serial byte did not come.
  std::optional<TakenWord> next();

  // The words taken so far as a recording holds them: four characters each,
  // high byte first off the serial port, as received (low byte first) off
  // USB while the USB bus is chosen (kept only while MessageRecorded).
  std::string recordText() const;
  // Gives the serial bytes taken back to the port (see PutBackSerialBytes).
  void putBack();

 private:
  bool replay() const;
  void openQuiet();
  void takeUsbByte(char* chars, std::uint8_t& n);
  void keepSerial(std::uint8_t b);

  Program& p_;
  ReceiveState& rx_;
  bool selected_;
  bool serial_;
  std::size_t count_;
  std::size_t taken_ = 0;
  bool quiet_ = false;
  std::size_t quietCount_ = 0;
  std::optional<std::uint8_t> low_;  // a quiet word's low byte, its high byte still to come
  std::uint16_t quietValues_[kMaxBodyWords];
  std::uint8_t serialBytes_[2 * kMaxBodyWords];
  std::size_t serialCount_ = 0;
  std::string usbText_;
};

// The next item of the replayed line: its first four characters, removed.
std::string takeReplayItem(Program& p);

// Records one received item while recording is on, in the form of the
// message it belongs to: a binary message's words bare; a sentence's items
// "$" item "," for the first (which starts a line of its own, and wins when
// it is also the last), "*" item with the line end for the checksum item,
// item "," for the others. The form follows the reader, not the data type
// selected: the user may change that while a message is read, and each line
// must replay as what it holds.
enum class ItemForm { Bare, Sentence };
void RecordReceivedItem(Program& p, std::string_view item, ItemForm form, bool first, bool last);

}  // namespace skytally::link
