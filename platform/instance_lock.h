#pragma once
// The single-instance guard: an exclusive lock on a file, held for as long as
// the object lives (and released by the system when the process ends, however
// it ends).
#include <filesystem>

namespace platform {

class InstanceLock {
 public:
  enum class Outcome {
    Acquired,  // this object holds the lock now
    Busy,      // another holder has it: another instance runs
    Failed,    // the lock file could not be opened; nothing can be told
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept;
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Creates the file when missing. Never blocks. A lock already held by this
  // object is released first.
  Outcome acquire(const std::filesystem::path& file);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

}  // namespace platform
