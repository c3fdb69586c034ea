#pragma once
// Command-line options of the simulated receiver.
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace skytally::sim {

enum class Protocol { Nmea, Binary, Keldor };

using UtcTime = std::chrono::sys_time<std::chrono::milliseconds>;

struct Options {
  Protocol protocol = Protocol::Nmea;
  // Line speed: the output is paced at baud / 10 bytes a second, as on a
  // real 8N1 line (a pty has no speed of its own).
  int baud = 9600;
  // Fraction of messages damaged (a bad checksum or a dropped byte), 0 to 1.
  double noise = 0.0;
  // Stop after this many seconds; 0 runs until interrupted.
  int seconds = 0;
  std::uint64_t seed = 1;
  // Simulated UTC at start; the system clock when absent.
  std::optional<UtcTime> start;
  // Where to write the device path too (first line), if anywhere.
  std::string pathFile;
  // Seconds the receiver needs to navigate again after a restart command.
  int ttff = 30;
  // The built-in test reports a RAM failure.
  bool bitFault = false;
  // Log received commands and protocol switches on stderr.
  bool verbose = false;
  bool help = false;
};

// Parses the arguments after the program name ("--opt value" or
// "--opt=value"). A text is an error message for the user.
std::variant<Options, std::string> parseOptions(std::span<const char* const> args);

// "YYYY-MM-DDTHH:MM:SS" (a trailing "Z" allowed), as UTC.
std::optional<UtcTime> parseUtc(std::string_view text);

extern const char* const kUsage;

}  // namespace skytally::sim
