// A simulated counter/timer board library for the tests: the functions the
// program binds by name for 1PPS logging, over a scripted board. The tests
// bind the same file and script it through the simcounter_ functions: what
// KVT_CTR_ready answers, what the reads measure or which of them fail, the
// errors of the board's opening, of a setting and of the board itself; and
// they read back the calls the program made.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

namespace {

struct Board {
  std::int16_t word = 0;  // the sticky error word
  std::deque<std::int16_t> ready;
  std::deque<double> readings;
  std::deque<std::int16_t> readErrors;  // per read, 0 for a good one
  std::int16_t openError = 0;
  std::int16_t boardError = 0;
  std::map<std::string, std::int16_t> settingErrors;  // by the call's name in the journal
  std::string journal;
};

Board board;

void note(const std::string& call) {
  if (!board.journal.empty()) board.journal += ' ';
  board.journal += call;
}

// The first error since the word was cleared stays.
void raise(std::int16_t code) {
  if (board.word == 0 && code != 0) board.word = code;
}

const char* textOf(int code) {
  switch (code) {
    case 0: return "No error";
    case 3: return "Data out of range";
    case 10: return "No oscillator";
    case 102: return "Data out of range";
    case 105: return "Board not found";
    case 116: return "Timeout";
    case 137: return "Old firmware revision";
    default: return "Unrecognized error";
  }
}

// A setting: noted with its arguments; raises its scripted error.
std::int16_t setting(const std::string& name, const std::string& args) {
  note(name + "(" + args + ")");
  if (const auto it = board.settingErrors.find(name); it != board.settingErrors.end()) raise(it->second);
  return board.word;
}

// A number as the journal shows it: "1.4", "1".
std::string number(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

template <class T>
T take(std::deque<T>& q, T whenEmpty) {
  if (q.empty()) return whenEmpty;
  T v = q.front();
  q.pop_front();
  return v;
}

}  // namespace

extern "C" {

std::int16_t KVT_CTR_init_drv(std::int16_t basePort, std::int16_t boardCount) {
  note("init_drv(" + std::to_string(static_cast<std::uint16_t>(basePort)) + "," + std::to_string(boardCount) + ")");
  board.word = 0;
  raise(board.openError);
  return board.word;
}

std::int16_t KVT_CTR_init() {
  note("init");
  if (board.word != 137) board.word = 0;
  return board.word;
}

std::int16_t KVT_CTR_osc(std::uint16_t source) { return setting("osc", std::to_string(source)); }
std::int16_t KVT_CTR_pace(std::uint16_t mode) { return setting("pace", std::to_string(mode)); }
std::int16_t KVT_CTR_imp(std::uint16_t inputs) { return setting("imp", std::to_string(inputs)); }
std::int16_t KVT_CTR_gate(std::uint16_t mode) { return setting("gate", std::to_string(mode)); }
std::int16_t KVT_CTR_func(std::uint16_t function) { return setting("func", std::to_string(function)); }
std::int16_t KVT_CTR_slope(std::uint16_t inputs) { return setting("slope", std::to_string(inputs)); }
std::int16_t KVT_CTR_trig(double levelA, double levelB) { return setting("trig", number(levelA) + "," + number(levelB)); }
std::int16_t KVT_CTR_cycle(double seconds) { return setting("cycle", number(seconds)); }

std::int16_t KVT_CTR_ready() {
  note("ready");
  return take(board.ready, std::int16_t{1});
}

std::int16_t KVT_CTR_rd(double* result) {
  note("rd");
  const std::int16_t error = take(board.readErrors, std::int16_t{0});
  const double value = take(board.readings, 0.0);
  *result = error != 0 ? 0.0 : value;
  raise(error);
  return board.word;
}

std::int16_t KVT_CTR_rd_err() {
  note("rd_err");
  raise(board.boardError);
  return board.word;
}

std::int16_t KVT_CTR_err_to_str(std::int16_t code, char* text) {
  note("err_to_str(" + std::to_string(code) + ")");
  std::strcpy(text, textOf(code));
  return board.word;
}

// --- scripting ---

void simcounter_reset() { board = Board{}; }

void simcounter_ready(const std::int16_t* answers, int count) {
  for (int i = 0; i < count; ++i) board.ready.push_back(answers[i]);
}

// A read measuring `seconds`, or failing with `error` when it is not 0.
void simcounter_reading(double seconds, std::int16_t error) {
  board.readings.push_back(seconds);
  board.readErrors.push_back(error);
}

void simcounter_open_error(std::int16_t code) { board.openError = code; }
// The setting of that name ("osc", "trig", ...) raises code.
void simcounter_setting_error(const char* name, std::int16_t code) { board.settingErrors[name] = code; }
void simcounter_board_error(std::int16_t code) { board.boardError = code; }

// The calls so far, space-separated; at most size - 1 characters are copied.
int simcounter_journal(char* text, int size) {
  if (size <= 0) return 0;
  const std::size_t n = std::min<std::size_t>(board.journal.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(text, board.journal.data(), n);
  text[n] = '\0';
  return static_cast<int>(board.journal.size());
}

}  // extern "C"
