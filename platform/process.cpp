/*
 * Locates the running executable's folder through /proc and launches programs detached, by forking
 * twice. The caller reaps the short-lived middle process; the grandchild becomes the program and
 * is reparented when that process exits. Success needs both a zero exit status from the middle
 * process and a pipe that closes without delivering an errno.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

std::filesystem::path programFolder() {
  std::error_code ec;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return exe.parent_path();
}

Status startProcess(const std::string& path) {
  if (path.empty() || ::access(path.c_str(), X_OK) != 0) {
    return Status::fail(err::kFileError, "cannot run \"" + path + "\"");
  }
  // The grandchild reports a failed exec through the pipe; a successful exec
  // closes its end (close-on-exec), so the read below sees end of file.
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return Status::fail(err::kFileError, std::strerror(errno));
  const pid_t child = ::fork();
  if (child < 0) {
    // Saved first because close may overwrite errno.
    const int e = errno;
    ::close(fds[0]);
    ::close(fds[1]);
    return Status::fail(err::kFileError, std::strerror(e));
  }
  if (child == 0) {
    // Only async-signal-safe calls from here on.
    ::close(fds[0]);
    ::setsid();
    // The grandchild does not lead the new session, so it cannot acquire a controlling terminal.
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
      ::execv(path.c_str(), argv);
      const int e = errno;
      (void)!::write(fds[1], &e, sizeof e);
      ::_exit(127);
    }
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(fds[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int execError = 0;
  ssize_t n;
  do {
    // Had the parent kept its own write end open, end of file would never come after a successful
    // exec.
    n = ::read(fds[0], &execError, sizeof execError);
  } while (n < 0 && errno == EINTR);
  ::close(fds[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Status::fail(err::kFileError, "could not start");
  if (n > 0) return Status::fail(err::kFileError, std::strerror(execError));
  return Status::ok();
}

}  // namespace platform
