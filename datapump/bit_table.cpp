#include "datapump/bit_table.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace datapump {

namespace {

constexpr std::size_t kGrowth = 100;

bool separator(char c) { return c == ' ' || c == ',' || c == '\t'; }

std::string_view nextToken(std::string_view& line) {
  while (!line.empty() && separator(line.front())) line.remove_prefix(1);
  std::size_t n = 0;
  while (n < line.size() && !separator(line[n])) ++n;
  const std::string_view token = line.substr(0, n);
  line.remove_prefix(n);
  return token;
}

std::optional<std::uint32_t> hex(std::string_view digits) {
  std::uint32_t value = 0;
  for (char c : digits) {
    int d = 0;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  return value;
}

std::optional<BitEntry> parse(std::string_view line) {
  const std::string_view name = nextToken(line);
  const std::string_view code = nextToken(line);
  if (name.empty() || code.size() < 18) return std::nullopt;
  const auto reg = hex(code.substr(6, 4));
  const auto mask = hex(code.substr(10, 8));
  if (!reg || !mask) return std::nullopt;
  BitEntry e;
  const std::size_t n = std::min(name.size(), kBitNameMax);
  std::memcpy(e.name, name.data(), n);
  e.reg = static_cast<std::uint16_t>(*reg);
  e.mask = ~*mask;
  return e;
}

}  // namespace

BitTableLoad readBitTable(std::istream& in) {
  BitTableLoad load;
  load.entries.reserve(kGrowth);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with("//")) continue;
    if (line.find_first_not_of(" ,\t") == std::string::npos) continue;
    std::optional<BitEntry> entry;
    if (line.size() <= kBitLineMax && line.find('\0') == std::string::npos) entry = parse(line);
    if (!entry) {
      ++load.skipped;
      continue;
    }
    if (load.entries.size() == kBitTableMax) {
      load.tooMany = true;
      load.entries.clear();
      return load;
    }
    if (load.entries.size() == load.entries.capacity()) load.entries.reserve(load.entries.capacity() + kGrowth);
    load.entries.push_back(*entry);
  }
  return load;
}

}  // namespace datapump
