#pragma once
// Where the file dialogs open: in the folder the program was started from,
// then in the folder last used for that kind of file.
#include <filesystem>
#include <map>

namespace skytally::commands {

enum class FileKind {
  Recording,  // recordings and replays (.gps)
  PpsLog,     // the 1PPS log (.pps)
  TestLog,    // the production test's log (.log)
};

struct FileDialogFolders {
  // The working folder that the port window left for the program's own;
  // empty before (the working folder is then still the one started from).
  std::filesystem::path started;
  // The folder of the last file chosen, by kind.
  std::map<FileKind, std::filesystem::path> lastUsed;
};

}  // namespace skytally::commands
