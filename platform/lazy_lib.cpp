/*
 * Opens a shared library on demand and hands out its symbols from a cache. Both load() and
 * symbol() take the mutex and go through loadLocked(), which tries a list of candidate paths until
 * one opens. Only successes are remembered, so a failed open or lookup is repeated at the next
 * call.
 */
#include "platform/lazy_lib.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

namespace {

// dlerror gives its text once and then forgets it, so this must run right after the failed call;
// the copy outlives later loader calls.
std::string loaderError() {
  const char* e = ::dlerror();
  return e != nullptr ? std::string(e) : std::string("unknown loader error");
}

void* openPath(const std::string& path, std::string& error) {
  ::dlerror();
  // RTLD_LOCAL keeps this library's symbols from resolving references in libraries loaded later.
  void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) error = loaderError();
  return h;
}

}  // namespace

// Reads the member, not the moved-from parameter; this relies on fileName_ being declared before
// envOverride_.
LazyLib::LazyLib(std::string fileName)
    : fileName_(std::move(fileName)), envOverride_(overrideVariableFor(fileName_)) {}

// An empty envOverride turns the environment lookup off.
LazyLib::LazyLib(std::string fileName, std::string envOverride)
    : fileName_(std::move(fileName)), envOverride_(std::move(envOverride)) {}

// The directory goes first, since the "lib" test looks only at the start: "/opt/libab-2.so.1"
// becomes "libab-2.so.1", then "ab-2", and gives SKYTALLY_LIB_AB_2.
std::string LazyLib::overrideVariableFor(std::string_view fileName) {
  if (const auto slash = fileName.rfind('/'); slash != std::string_view::npos) fileName.remove_prefix(slash + 1);
  if (fileName.starts_with("lib")) fileName.remove_prefix(3);
  if (const auto so = fileName.find(".so"); so != std::string_view::npos) fileName = fileName.substr(0, so);
  std::string var = "SKYTALLY_LIB_";
  for (char c : fileName) {
    if (c >= 'a' && c <= 'z') {
      var += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      var += c;
    } else {
      var += '_';
    }
  }
  return var;
}

Status LazyLib::load() {
  std::lock_guard lock(mutex_);
  return loadLocked();
}

bool LazyLib::isLoaded() const {
  std::lock_guard lock(mutex_);
  return handle_ != nullptr;
}

std::string LazyLib::loadedFrom() const {
  std::lock_guard lock(mutex_);
  return loadedFrom_;
}

// The caller must hold mutex_. It is not recursive, so code already under the lock calls this and
// not load().
Status LazyLib::loadLocked() {
  if (handle_ != nullptr) return Status::ok();

  std::vector<std::string> candidates;
  // Read again at each attempt until the library is open, so a changed variable still counts after
  // a failure.
  const char* forced = envOverride_.empty() ? nullptr : std::getenv(envOverride_.c_str());
  if (forced != nullptr && *forced != '\0') {
    candidates.emplace_back(forced);
  } else if (fileName_.find('/') != std::string::npos) {
    candidates.push_back(fileName_);
  } else {
    candidates.push_back(fileName_);
    std::error_code ec;
    // With the error_code overload an unreadable link does not throw; it only leaves out the two
    // fallbacks next to the executable.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && exe.has_parent_path()) {
      candidates.push_back((exe.parent_path() / fileName_).string());
      candidates.push_back((exe.parent_path() / ".." / "lib" / fileName_).string());
    }
  }

  // The first failure says most (the name as given or the override); the
  // fallbacks only add "not found".
  std::string firstError;
  for (const auto& path : candidates) {
    std::string error;
    if (void* h = openPath(path, error)) {
      handle_ = h;
      loadedFrom_ = path;
      return Status::ok();
    }
    if (firstError.empty()) firstError = std::move(error);
  }
  std::string msg = firstError;
  // Only a bare file name can have more than one candidate. The first is left out of the list, as
  // the message before it is about that one.
  if (candidates.size() > 1) {
    msg += " (also looked in";
    for (std::size_t i = 1; i < candidates.size(); ++i) msg += (i > 1 ? ", " : " ") + candidates[i];
    msg += ")";
  }
  return Status::fail(err::kLibraryMissing, std::move(msg));
}

Result<void*> LazyLib::symbol(const char* name) {
  std::lock_guard lock(mutex_);
  if (Status s = loadLocked(); !s) return s;
  if (auto it = symbols_.find(name); it != symbols_.end()) return it->second;
  ::dlerror();
  void* sym = ::dlsym(handle_, name);
  if (sym == nullptr) {
    // A symbol may legitimately be null only for odd objects (IFUNC, TLS);
    // dlerror tells the cases apart.
    const char* e = ::dlerror();
    // Null counts as a failure even when the loader reports no error, so a successful result never
    // holds a null pointer.
    return Status::fail(err::kSymbolMissing,
                        e != nullptr ? std::string(e) : fileName_ + ": symbol " + name + " is null");
  }
  symbols_.emplace(name, sym);
  return sym;
}

}  // namespace platform
