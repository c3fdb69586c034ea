/*
 * Turns the command line into an Options value, or into one error text for the user. parseOptions
 * walks the arguments once, splits each at its '=' or takes the next argument as the value, and
 * converts it with the small parsers above it. It stops at the first error, so the caller never
 * gets a partly filled Options.
 */
#include "tools/sim/options.h"

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <string_view>

namespace skytally::sim {

// The defaults named here repeat those in Options and must be changed together with them.
const char* const kUsage =
    "usage: skytally-sim [options]\n"
    "Opens a pseudo-terminal, prints its device path on the first line and\n"
    "behaves like a receiver on it until stopped.\n"
    "  --protocol nmea|binary|keldor  protocol at start (default nmea)\n"
    "  --baud N                line speed the output is paced at (default 9600)\n"
    "  --noise RATE            fraction of messages sent damaged, 0..1 (default 0)\n"
    "  --seconds N             stop after N seconds (default: run until interrupted)\n"
    "  --seed N                seed of the sky and the noise (default 1)\n"
    "  --start YYYY-MM-DDTHH:MM:SS  simulated UTC at start (default: system clock)\n"
    "  --path-file FILE        also write the device path to FILE\n"
    "  --ttff N                seconds to navigate again after a restart (default 30)\n"
    "  --bit-fault             the built-in test reports a RAM failure\n"
    "  --verbose               log commands and protocol switches on stderr\n"
    "  --help                  show this text\n";

namespace {

template <typename T>
bool parseNumber(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  // The whole text must be used up: "9600x" stores 9600 in out but fails, so out counts only when
  // the result is true.
  return ec == std::errc{} && ptr == end;
}

bool parseRate(std::string_view text, double& out) {
  // from_chars for double is missing from older standard libraries.
  const std::string s(text);
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // strtod also takes leading spaces and words such as "nan", so the caller must check the range.
  return !s.empty() && end == s.c_str() + s.size();
}

}  // namespace

std::optional<UtcTime> parseUtc(std::string_view text) {
  if (!text.empty() && (text.back() == 'Z' || text.back() == 'z')) text.remove_suffix(1);
  int y = 0;
  unsigned mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char tail = 0;
  const std::string t(text);
  // The extra %c catches trailing text: a complete time alone gives 6 conversions, one with
  // something after it gives 7 and is refused like one that is too short.
  if (std::sscanf(t.c_str(), "%4d-%2u-%2uT%2u:%2u:%2u%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year{y}, std::chrono::month{mo}, std::chrono::day{d}};
  // ok() refuses days that are not in the calendar, such as 2023-02-29. A leap second, written as
  // 60, is refused as well.
  if (!date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;
  return UtcTime{std::chrono::sys_days{date} + std::chrono::hours{h} + std::chrono::minutes{mi} +
                 std::chrono::seconds{s}};
}

std::variant<Options, std::string> parseOptions(std::span<const char* const> args) {
  Options o;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string_view value;
    bool hasValue = false;
    // Only the first '=' splits, so --path-file=a=b names the file a=b.
    if (const auto eq = arg.find('='); eq != std::string_view::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      hasValue = true;
    }
    const auto flag = [&](bool& target) -> std::optional<std::string> {
      if (hasValue) return "option " + std::string(arg) + " takes no value";
      target = true;
      return std::nullopt;
    };
    // Moves i past the value it takes, so the loop does not read it as an option. Whatever follows
    // is taken, even a text that begins with "--".
    const auto next = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    std::optional<std::string> error;
    // Help does not end the parsing, so a bad option after it still gives an error.
    if (arg == "--help" || arg == "-h") {
      error = flag(o.help);
    } else if (arg == "--verbose") {
      error = flag(o.verbose);
    } else if (arg == "--bit-fault") {
      error = flag(o.bitFault);
    } else if (arg == "--protocol" || arg == "--baud" || arg == "--noise" || arg == "--seconds" ||
               arg == "--seed" || arg == "--start" || arg == "--path-file" || arg == "--ttff") {
      if (!next()) return "option " + std::string(arg) + " needs a value";
      const std::string bad = "bad value for " + std::string(arg) + ": " + std::string(value);
      if (arg == "--protocol") {
        if (value == "nmea" || value == "NMEA") {
          o.protocol = Protocol::Nmea;
        } else if (value == "binary" || value == "BINARY") {
          o.protocol = Protocol::Binary;
        } else if (value == "keldor" || value == "KELDOR") {
          o.protocol = Protocol::Keldor;
        } else {
          error = bad + " (nmea, binary or keldor)";
        }
      } else if (arg == "--baud") {
        if (!parseNumber(value, o.baud) || o.baud < 300 || o.baud > 1000000) error = bad;
      } else if (arg == "--noise") {
        // Written as a negated range so that NaN, which fails both comparisons, is refused.
        if (!parseRate(value, o.noise) || !(o.noise >= 0.0 && o.noise <= 1.0)) error = bad + " (0 to 1)";
      } else if (arg == "--seconds") {
        if (!parseNumber(value, o.seconds) || o.seconds < 0) error = bad;
      } else if (arg == "--seed") {
        if (!parseNumber(value, o.seed)) error = bad;
      } else if (arg == "--ttff") {
        if (!parseNumber(value, o.ttff) || o.ttff < 0) error = bad;
      } else if (arg == "--start") {
        o.start = parseUtc(value);
        if (!o.start) error = bad + " (YYYY-MM-DDTHH:MM:SS)";
      } else {
        // The form --path-file= has a value, though an empty one, so next() accepts it and it is
        // caught here.
        if (value.empty()) error = bad;
        o.pathFile = value;
      }
    } else {
      error = "unknown option: " + std::string(args[i]);
    }
    if (error) return *error;
  }
  return o;
}

}  // namespace skytally::sim
