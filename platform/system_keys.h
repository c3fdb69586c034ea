#pragma once
// A stand-in for the system's registry of keyed values, which the program
// reads to find helper tools. There is no such store on this platform: it is
// empty unless the program's start-up (or a test) puts values in.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace platform {

enum class KeyRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// Value types as the registry numbers them.
namespace key_type {
inline constexpr std::uint32_t kString = 1;  // text, usually with its terminating zero byte
inline constexpr std::uint32_t kBinary = 3;
inline constexpr std::uint32_t kDWord = 4;   // 32-bit number, least significant byte first
}  // namespace key_type

struct KeyValue {
  std::uint32_t type = key_type::kString;
  std::vector<std::uint8_t> data;  // the stored bytes, exactly

  // A text value stored with its terminating zero byte, as writers usually do.
  static KeyValue text(std::string_view s, bool withTerminator = true);
  static KeyValue dword(std::uint32_t v);
};

class SystemKeys {
 public:
  // Key paths and value names are compared case-insensitively.
  void set(KeyRoot root, std::string_view key, std::string_view name, KeyValue value);
  std::optional<KeyValue> query(KeyRoot root, std::string_view key, std::string_view name) const;
  bool empty() const { return values_.empty(); }

 private:
  using Name = std::tuple<KeyRoot, std::string, std::string>;  // lower-cased
  std::map<Name, KeyValue> values_;
};

}  // namespace platform
