/*
 * Keeps typed values in a map, lower-casing key and name both when storing and when looking up, so
 * the two sides meet on the same entry.
 */
#include "platform/system_keys.h"

#include <algorithm>
#include <cctype>

namespace platform {

namespace {
// Taking the character as unsigned matters: std::tolower is undefined for negative values other
// than EOF.
std::string lower(std::string_view s) {
  std::string r(s);
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return r;
}
}  // namespace

KeyValue KeyValue::text(std::string_view s, bool withTerminator) {
  KeyValue v;
  v.type = key_type::kString;
  v.data.assign(s.begin(), s.end());
  if (withTerminator) v.data.push_back(0);
  return v;
}

KeyValue KeyValue::dword(std::uint32_t n) {
  KeyValue v;
  v.type = key_type::kDWord;
  // For example, 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) v.data.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
  return v;
}

// A second value under the same root, key and name replaces the first.
void SystemKeys::set(KeyRoot root, std::string_view key, std::string_view name, KeyValue value) {
  values_[Name{root, lower(key), lower(name)}] = std::move(value);
}

std::optional<KeyValue> SystemKeys::query(KeyRoot root, std::string_view key, std::string_view name) const {
  auto it = values_.find(Name{root, lower(key), lower(name)});
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace platform
