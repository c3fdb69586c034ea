#pragma once
// Where the framers and readers take their next byte or item: the serial
// port, the USB packet text or the line being replayed.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::link {

// Replayed input is read only while a replay runs (ReplayMode 2, or the
// replay engine active whatever a menu did to the mode meanwhile); with a
// file merely chosen the live input is read.
bool replaying(Program& p);

// Where a binary message's header and words come from: the input the
// program's settings select (the serial port or the USB packet text, the
// replayed line while a replay runs), or the USB packet text whatever they
// select (the sample application's own USB path, which never touches the
// main window's serial port).
enum class BinarySource { Selected, OwnUsb };

// How long a reader waits for a byte that has not arrived yet: a few
// character times at the port's speed plus 100 ms.
std::uint32_t serialByteWaitMs(Program& p);

// The next byte from the serial port. When none is waiting it waits for one,
// letting events run, up to waitMs (by default serialByteWaitMs); nullopt when
// none came (or the port is closed). A byte is never made up.
std::optional<std::uint8_t> readSerialByte(Program& p);
std::optional<std::uint8_t> readSerialByte(Program& p, std::uint32_t waitMs);

// One word as a framer or reader takes it from the live bus, which the
// caller looks up once per message: two bytes, low byte first, events let
// run between them. Off the serial port (each byte waited for, see
// readSerialByte) the word is its value; on USB each byte is the first two
// characters of UsbRxHex (fewer when it runs out), which are removed, and the
// word is their text, high byte first.
struct LiveWord {
  std::uint16_t value = 0;  // serial
  char text[4] = {};        // USB: `n` characters
  int n = 0;
};
// False when a serial byte did not come.
bool takeLiveWord(Program& p, bool serial, LiveWord& w);

// Words straight off the serial port while the loop's yields are counter
// steps (nothing runs in them), low byte first, each word's two yields
// (before it and between its bytes) counted as they are passed: as many as
// wait, fit and have quiet yields left; the caller goes on the usual way
// when fewer came. A low byte whose high byte has not come is handed back with
// its word's yields counted: the caller stores the whole words, then waits
// for that high byte (readSerialByte), events running meanwhile.
struct QuietWords {
  std::size_t count = 0;            // whole words taken
  std::optional<std::uint8_t> low;  // the next word's low byte, its high byte still to come
};
QuietWords takeQuietWords(Program& p, std::span<std::uint16_t> words);

// The next item of the replayed line: its first four characters, removed.
std::string takeReplayItem(Program& p);

// Records one received item while recording is on: bare while BINARY data is
// selected, else in sentence form: "$" item "," for the first (which wins when
// it is also the last), "*" item with the line end for the checksum item,
// item "," for the others.
void RecordReceivedItem(Program& p, std::string_view item, bool first, bool last);

}  // namespace skytally::link
