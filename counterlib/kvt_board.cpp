// The library's state block, the sticky error word and the board functions.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "counterlib/kvt_internal.h"

namespace kvt {

namespace {

LibState makeState() {
  LibState s;
  // Logical board i starts as device i; KVT_CTR_device_number changes single entries later.
  for (int i = 0; i < kBoards; ++i) s.map[i] = static_cast<std::uint16_t>(i);
  return s;
}

constexpr std::uint8_t kQueryError = 0x0C;
constexpr std::uint8_t kQueryId = 0x0D;
constexpr std::uint8_t kQueryFirmware = 0x12;
constexpr std::uint8_t kQueryHwRevision = 0x16;
constexpr std::uint8_t kCmdClear = 0x86;
constexpr std::uint8_t kCmdInit = 0x8E;
constexpr std::uint8_t kCmdReset = 0x90;
constexpr std::uint16_t kStandardBoard = 200;

// The result block of a time-interval measurement: length 9, function 4,
// whole clock periods (32-bit) and the fraction of one (16-bit, 1/65536),
// both little-endian, then 0xFF.
constexpr std::uint8_t kResultLength = 9;
constexpr std::uint8_t kFunctionTimeInterval = 4;
// A receive that fails outright is tried again this often.
constexpr int kReadTries = 5;

using Response = std::array<std::uint8_t, KVT_RESPONSE_SIZE>;

struct ErrorText {
  std::int16_t code;
  const char* text;
};

constexpr const char* kCommunication = "Communication with board";
constexpr const char* kRange = "Data out of range";
constexpr const char* kSyntax = "Command syntax";
constexpr const char* kCalibration = "Calibration error";

// Rows are grouped by text, not sorted by code. Each code appears once, and a code without a row
// reads "Unrecognized error".
constexpr ErrorText kErrorTexts[] = {
    {0, "No error"},
    {1, kCommunication},    {2, kCommunication},     {103, kCommunication}, {104, kCommunication},
    {113, kCommunication},  {114, kCommunication},   {115, kCommunication}, {120, kCommunication},
    {122, kCommunication},  {123, kCommunication},   {124, kCommunication}, {135, kCommunication},
    {136, kCommunication},  {1040, kCommunication},
    {3, kRange},            {102, kRange},
    {4, kSyntax},           {11, kSyntax},           {12, kSyntax},
    {5, kCalibration},      {6, kCalibration},       {7, kCalibration},     {8, kCalibration},
    {9, kCalibration},      {14, kCalibration},      {19, kCalibration},    {20, kCalibration},
    {21, kCalibration},     {119, kCalibration},
    {10, "No oscillator"},  {13, "Overflow"},        {16, "Overflow"},
    {15, "Totalize hardware failure"},
    {17, "ROM test"},       {18, "RAM test"},
    {105, "Board not found"},
    {106, "Remote module missing"},
    {110, "Invalid command"},
    {116, "Timeout"},
    {118, "Interpolator error"},
    {121, "User abort"},
    {137, "Old firmware revision"},
};

// Leading decimal digits of a text; none gives 0.
std::uint16_t leadingNumber(std::string_view text) {
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    // Capping at every digit keeps the product far from overflow, however long the digit run is.
    value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 0xFFFFu);
  }
  return static_cast<std::uint16_t>(value);
}

int sendCommand(std::uint8_t opcode) {
  // Opcodes 0x80 to 0xBF carry one parameter byte, so the zero must be sent even though these
  // commands have nothing to say.
  const std::uint8_t packet[] = {opcode, 0x00};
  return send(packet);
}

// The firmware revision text ("2.05"): the response between its length byte
// and the closing 0xFF, kept in buf; empty when the query failed.
int revisionText(Response& buf, std::string_view& text) {
  std::size_t n = 0;
  const int code = query(kQueryFirmware, buf, n);
  // The view points into buf, so buf must outlive it. For "2.05" the response is 6 bytes: the
  // length, four characters and 0xFF, hence n - 2 = 4.
  text = code == 0 ? std::string_view(reinterpret_cast<const char*>(buf.data()) + 1, n - 2) : std::string_view();
  return code;
}

int readRevision(BoardEntry& board) {
  Response buf{};
  std::string_view text;
  const int code = revisionText(buf, text);
  const auto dot = text.find('.');
  // "2.05" gives 2 and 5, "1.60" gives 1 and 60. A failed query leaves an empty text and so
  // revision 0.0, which KVT_CTR_init_drv counts as old firmware.
  board.fwMajor = leadingNumber(text.substr(0, dot));
  board.fwMinor = dot == std::string_view::npos ? 0 : leadingNumber(text.substr(dot + 1));
  return code;
}

// Asks one byte of the board (the second of the response).
int queryByte(std::uint8_t opcode, std::uint8_t& value) {
  Response buf{};
  std::size_t n = 0;
  const int code = query(opcode, buf, n);
  // On failure value keeps what the caller put there.
  if (code == 0) value = buf[1];
  return code;
}

void makeCurrent(std::uint16_t board) {
  LibState& s = state();
  s.current = board;
  // Boards lie four ports apart: with base 0x300, board 1 has its data port at 0x304.
  s.dataPort = static_cast<std::uint16_t>(s.base + 4 * board);
}

void loadCurrentFields(std::uint16_t board) {
  LibState& s = state();
  const BoardEntry& b = s.boards[board];
  makeCurrent(board);
  s.hwRevision = b.hwRevision;
  s.fwMajor = b.fwMajor;
  s.fwMinor = b.fwMinor;
  s.id = b.id;
  // A variantSaved of 2 defers to variant; any other value is itself the mode.
  s.formatMode = b.variantSaved == 2 ? b.variant : b.variantSaved;
}

}  // namespace

LibState& state() {
  static LibState s = makeState();
  return s;
}

// Returns the sticky word, not the code just passed: with 105 already stored, record(0) and
// record(116) both give 105.
std::int16_t record(int code) {
  KVT_CTR_err_hand(static_cast<std::int16_t>(code));
  return state().error;
}

}  // namespace kvt

using kvt::record;
using kvt::state;

KVT_EXPORT int16_t KVT_CTR_err_hand(int16_t code) {
  // The first error wins until the word is cleared, so later failures caused by it cannot hide it.
  if (state().error == 0 && code != 0) state().error = code;
  return code;
}

KVT_EXPORT int16_t KVT_CTR_init_drv(uint16_t base, uint16_t count) {
  kvt::LibState& s = state();
  s.base = base;
  s.count = count;
  s.error = 0;
  // A count of exactly 32 is accepted; a larger one is refused before any board is opened.
  if (count > kvt::kBoards) return record(KVT_ERR_RANGE);
  for (std::uint16_t i = 0; i < count; ++i) {
    kvt::makeCurrent(i);
    const auto port = static_cast<std::uint16_t>(base + 4 * i);
    // A board that cannot be opened or reached ends the opening with its own
    // code, whatever an earlier board left in the word.
    if (KvtOpen(s.map[i], port, kvt::kStandardBoard) == 0 || KvtSelect(s.map[i]) == 0) {
      record(KVT_ERR_NOT_FOUND);
      return KVT_ERR_NOT_FOUND;
    }
    // The link must be in step before the first query. Failure ends the opening and returns this
    // board's code, which may differ from the word.
    if (const int code = kvt::synchronise(); code != 0) {
      record(code);
      return static_cast<std::int16_t>(code);
    }

    kvt::BoardEntry& board = s.boards[i];
    // Takes the board for 1.60 firmware at first, so that the revision query asks for its held
    // response. The shared state holds this as well as the board entry, and falls back to 0.0
    // below for the old way.
    s.fwMajor = board.fwMajor = 1;
    s.fwMinor = board.fwMinor = 60;
    if (kvt::readRevision(board) != 0) {
      // An old board does not understand the request for its response: ask
      // again the old way. The first failure is not recorded, so an error of
      // an earlier board stays in the word.
      s.fwMajor = s.fwMinor = 0;
      record(kvt::readRevision(board));
    }
    s.fwMajor = board.fwMajor;
    s.fwMinor = board.fwMinor;
    // Firmware 1.59 is old, 1.60 and 2.05 are not. The error is only recorded: the board still
    // gets its remaining queries, and an earlier error keeps its place in the word.
    if (board.fwMajor < 1 || (board.fwMajor == 1 && board.fwMinor < 60)) record(KVT_ERR_OLD_FIRMWARE);

    std::uint8_t letter = 0;
    if (const int code = kvt::queryByte(kvt::kQueryHwRevision, letter); code == 0) {
      board.hwRevision = static_cast<char>(letter);
    } else {
      record(code);
    }
    std::uint8_t id = 0;
    if (const int code = kvt::queryByte(kvt::kQueryId, id); code == 0) {
      board.id = id;
      // The period turns clock counts into seconds in KVT_CTR_rd; an id other than 1 or 2 leaves
      // the entry's period as it was.
      if (id == 1) board.clockPeriod = 7.5e-7;
      if (id == 2) board.clockPeriod = 1.2e-6;
    } else {
      record(code);
    }
  }
  // The loop leaves the last board current, so board 0 is selected again and its fields loaded.
  // With a count of 0 this selection is refused and the word becomes 102.
  KVT_CTR_sel(0);
  s.initialised = 1;
  return s.error;
}

KVT_EXPORT int16_t KVT_CTR_sel(uint16_t board) {
  kvt::LibState& s = state();
  // Both limits are tested before map is indexed, because s.count keeps the requested number even
  // when KVT_CTR_init_drv refused it as too large.
  if (board >= s.count || board >= kvt::kBoards || KvtSelect(s.map[board]) == 0) return record(KVT_ERR_RANGE);
  kvt::loadCurrentFields(board);
  return s.error;
}

KVT_EXPORT int16_t KVT_CTR_device_number(uint16_t board, uint16_t device) {
  if (board >= kvt::kBoards || device >= kvt::kBoards) return record(KVT_ERR_RANGE);
  // Only the table changes; the device takes effect at the next KVT_CTR_init_drv or KVT_CTR_sel
  // that uses this board.
  state().map[board] = device;
  return state().error;
}

KVT_EXPORT int16_t KVT_CTR_rd_err(void) {
  std::uint8_t boardError = 0;
  if (const int code = kvt::queryByte(kvt::kQueryError, boardError); code != 0) return record(code);
  // A board answer of 0 does not clear the word; an earlier error is still returned.
  return record(boardError);
}

KVT_EXPORT int16_t KVT_CTR_clr(void) {
  // Cleared before sending, so the returned word tells only how this command went.
  state().error = 0;
  return record(kvt::sendCommand(kvt::kCmdClear));
}

KVT_EXPORT int16_t KVT_CTR_rst(void) {
  state().error = 0;
  return record(kvt::sendCommand(kvt::kCmdReset));
}

KVT_EXPORT int16_t KVT_CTR_init(void) {
  kvt::LibState& s = state();
  s.boards[s.current % kvt::kBoards].readTimeout = 0.0;
  // Error 137 outlives the init, and since the first error wins, a failed send is then not visible
  // in the returned word.
  if (s.error != KVT_ERR_OLD_FIRMWARE) s.error = 0;
  return record(kvt::sendCommand(kvt::kCmdInit));
}

KVT_EXPORT int16_t KVT_CTR_err_to_str(int16_t code, char* text) {
  if (text != nullptr) {
    const char* message = "Unrecognized error";
    for (const auto& row : kvt::kErrorTexts) {
      if (row.code == code) message = row.text;
    }
    // At most 25 characters and the terminator are written; "Totalize hardware failure" has
    // exactly 25. A longer text in the table would be cut.
    const std::size_t n = std::min<std::size_t>(std::strlen(message), KVT_ERR_TEXT_SIZE - 1);
    std::memcpy(text, message, n);
    text[n] = '\0';
  }
  // This is the sticky word, not a sign of whether the code was recognised.
  return state().error;
}

KVT_EXPORT int16_t KVT_CTR_rd_drvrev(char* text) {
  if (text != nullptr) std::memcpy(text, "2.00.01", 8);
  return state().error;
}

KVT_EXPORT int16_t KVT_CTR_rd_rev(char* text) {
  if (text == nullptr) return record(KVT_ERR_RANGE);
  kvt::Response buf{};
  std::string_view revision;
  const int code = kvt::revisionText(buf, revision);
  // A failed query gives an empty view, so n is 0 and the text is just the terminator that copy
  // does not add.
  const std::size_t n = std::min<std::size_t>(revision.size(), KVT_REV_TEXT_SIZE - 1);
  revision.copy(text, n);
  text[n] = '\0';
  return record(code);
}

KVT_EXPORT int16_t KVT_CTR_rd(double* result) {
  if (result == nullptr) return record(KVT_ERR_RANGE);
  *result = 0.0;
  const kvt::LibState& s = state();
  if (const int code = kvt::waitForResult(s.boards[s.current % kvt::kBoards].readTimeout); code != 0) {
    return record(code);
  }
  kvt::Response buf{};
  std::size_t n = 0;
  int code = KVT_ERR_RECEIVE;
  // Only error 115 is retried; success or any other code ends the loop at once.
  for (int i = 0; i < kvt::kReadTries && code == KVT_ERR_RECEIVE; ++i) code = kvt::receive(buf, n);
  if (code != 0) return record(code);
  // The length is 9: one byte each for length and function, four for whole periods, two for the
  // fraction and the closing 0xFF.
  if (n != kvt::kResultLength || buf[1] != kvt::kFunctionTimeInterval) return record(KVT_ERR_RESPONSE_TYPE);
  // The top byte is made unsigned before the shift, since a value of 128 or more would otherwise
  // reach the sign bit of an int. For example, whole 2 and fraction 32768 at 7.5e-7 s give 2.5
  // periods, or 1.875e-6 s.
  const std::uint32_t whole = buf[2] | buf[3] << 8 | buf[4] << 16 | static_cast<std::uint32_t>(buf[5]) << 24;
  const std::uint32_t fraction = buf[6] | buf[7] << 8;
  *result = (whole + fraction / 65536.0) * s.boards[s.current % kvt::kBoards].clockPeriod;
  // An error from an earlier call is still returned here, even though this read succeeded and
  // stored its interval.
  return s.error;
}

// Unloading the library closes every board.
__attribute__((destructor)) static void closeBoardsAtUnload() { KvtCloseAll(); }
