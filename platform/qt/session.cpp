/*
 * Gives Qt a runtime folder through the environment and drops one message from its log. The
 * message filter sits in front of the handler it replaces, which is kept in a file-wide pointer.
 */
#include "platform/qt/session.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QtGlobal>
#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform::qt {

namespace {

QtMessageHandler previousHandler = nullptr;

void withoutDisplayLoss(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("The X11 connection broke"))) return;
  if (previousHandler != nullptr) previousHandler(type, context, message);
}

// A folder only this user may use: made if missing, refused if someone else's.
bool ownedPrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  // lstat looks at a link itself, so a symbolic link under this name is refused wherever it leads.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
  return (st.st_mode & 0777) == 0700 || ::chmod(path.c_str(), 0700) == 0;
}

}  // namespace

void prepareSession() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') return;
  const char* tmp = std::getenv("TMPDIR");
  std::string base = tmp != nullptr && *tmp == '/' ? tmp : "/tmp";
  const std::string folder = base + "/runtime-skytally-" + std::to_string(::geteuid());
  if (ownedPrivateFolder(folder)) ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
}

// Call once: a second call would store the filter as its own previous handler and recurse on the
// next passed message.
void quietDisplayLoss() { previousHandler = qInstallMessageHandler(withoutDisplayLoss); }

}  // namespace platform::qt
