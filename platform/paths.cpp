#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

const char* nonEmpty(const char* s) { return (s != nullptr && *s != '\0') ? s : nullptr; }

fs::path homeDir(const Paths::EnvLookup& env) {
  if (const char* home = nonEmpty(env("HOME"))) return home;
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buf(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd pw {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      nonEmpty(found->pw_dir) != nullptr) {
    return found->pw_dir;
  }
  return fs::path(".");  // nowhere better: the working directory
}

// The program leaves the folder it was started from (the port window enters
// its own), so a relative name is taken from the folder it was given in.
fs::path fromStartFolder(const fs::path& dir) {
  std::error_code ec;
  fs::path absolute = fs::absolute(dir, ec);
  return ec ? dir : absolute;
}

}  // namespace

Paths Paths::fromEnvironment() {
  return fromEnvironment([](const char* name) -> const char* { return std::getenv(name); });
}

Paths Paths::fromEnvironment(const EnvLookup& env) {
  if (const char* own = nonEmpty(env("SKYTALLY_HOME"))) return Paths(fromStartFolder(own));
  if (const char* xdg = nonEmpty(env("XDG_CONFIG_HOME")); xdg != nullptr && xdg[0] == '/') {
    return Paths(fs::path(xdg) / "skytally");
  }
  return Paths(fromStartFolder(homeDir(env) / ".config" / "skytally"));
}

Status Paths::ensureConfigDir() const {
  std::error_code ec;
  fs::create_directories(dir_, ec);
  if (ec || !fs::is_directory(dir_, ec)) {
    return Status::fail(err::kFileError, dir_.string() + ": cannot create directory" +
                                             (ec ? ": " + ec.message() : std::string()));
  }
  return Status::ok();
}

}  // namespace platform
