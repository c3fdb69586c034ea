/*
 * Loads a library through dlfcn, turning a failed load or lookup into std::runtime_error, and
 * lists a library's dynamic symbols by reading the output of nm.
 */
#include "tests/support/shared_object.h"

#include <dlfcn.h>

#include <cstdio>
#include <memory>
#include <sstream>

namespace testsupport {

SharedObject::SharedObject(std::string path) : path_(std::move(path)) {
  // RTLD_NOW resolves undefined functions here, so a missing one fails the constructor instead of
  // a later call.
  handle_ = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error("dlopen " + path_ + ": " + ::dlerror());
}

SharedObject::~SharedObject() {
  if (handle_ != nullptr) ::dlclose(handle_);
}

void* SharedObject::symbol(const char* name) const {
  ::dlerror();
  void* sym = ::dlsym(handle_, name);
  if (sym == nullptr) throw std::runtime_error(path_ + ": no symbol " + name);
  return sym;
}

std::set<std::string> exportedSymbols(const std::string& path) {
  std::set<std::string> names;
  const std::string cmd = "nm -D --defined-only '" + path + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(cmd.c_str(), "r"), ::pclose);
  // The set is also empty when nm itself fails, since its messages are discarded.
  if (!pipe) return names;
  char line[4096];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    // Lines with fewer than three fields carry no symbol to record.
    if (!(fields >> address >> type >> name)) continue;
    if (type.size() == 1 && std::string("TWDBRVi").find(type[0]) != std::string::npos) {
      // Versioned names ("name@@VER") count under their plain name.
      names.insert(name.substr(0, name.find('@')));
    }
  }
  return names;
}

}  // namespace testsupport
