#pragma once
// Result of a platform call the program may go on after: 0 is success, any
// other value is the error number the program's handlers test (8005 port
// already open, 68 device unavailable, 32755 dialog cancelled, ...).
#include <optional>
#include <string>
#include <utility>

namespace platform {

namespace err {
inline constexpr int kNone = 0;
inline constexpr int kOverflow = 6;
inline constexpr int kDeviceUnavailable = 68;
inline constexpr int kInvalidProperty = 380;
inline constexpr int kPortAlreadyOpen = 8005;
inline constexpr int kInvalidPortNumber = 8002;
inline constexpr int kPortNotOpen = 8012;
inline constexpr int kCancelled = 32755;
inline constexpr int kLibraryMissing = 48;    // file not found: DLL
inline constexpr int kSymbolMissing = 453;    // entry point not found
inline constexpr int kFileError = 75;         // path/file access error
}  // namespace err

struct Status {
  int code = err::kNone;
  std::string message;

  static Status ok() { return {}; }
  static Status fail(int c, std::string msg = {}) { return Status{c, std::move(msg)}; }
  bool isOk() const { return code == err::kNone; }
  explicit operator bool() const { return isOk(); }
};

// A value or the status that stopped it.
template <class T>
class Result {
 public:
  Result(T v) : value_(std::move(v)) {}  // NOLINT(google-explicit-constructor)
  Result(Status s) : status_(std::move(s)) {}  // NOLINT(google-explicit-constructor)
  bool isOk() const { return value_.has_value(); }
  explicit operator bool() const { return isOk(); }
  const T& value() const { return *value_; }
  T& value() { return *value_; }
  const T& operator*() const { return *value_; }
  const T* operator->() const { return &*value_; }
  T valueOr(T fallback) const { return value_ ? *value_ : std::move(fallback); }
  const Status& status() const { return status_; }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace platform
