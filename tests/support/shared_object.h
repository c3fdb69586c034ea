#pragma once
// A hardware library loaded for one test: dlopen at construction, dlclose at
// destruction, so every test starts from the library's load-time state (the
// library's unload steps run at the close). Functions are looked up by name
// with the header's own declaration as their type:
//   SharedObject lib(path);
//   auto init = lib.fn<decltype(KVT_CTR_init)>("KVT_CTR_init");
#include <set>
#include <stdexcept>
#include <string>

namespace testsupport {

class SharedObject {
 public:
  explicit SharedObject(std::string path);
  ~SharedObject();
  SharedObject(const SharedObject&) = delete;
  SharedObject& operator=(const SharedObject&) = delete;

  const std::string& path() const { return path_; }
  void* symbol(const char* name) const;  // throws when missing
  template <class Fn>
  Fn* fn(const char* name) const {
    return reinterpret_cast<Fn*>(symbol(name));
  }

 private:
  std::string path_;
  void* handle_ = nullptr;
};

// The names `nm -D --defined-only` lists for a shared object's functions and
// data (types T, W, D, B, R, V, i).
std::set<std::string> exportedSymbols(const std::string& path);

}  // namespace testsupport
