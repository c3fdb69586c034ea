/*
 * Shows a file dialog for one kind of file and keeps, per kind, the folder of the last file chosen
 * in the program's state, where the next dialog of that kind looks first.
 */
#include "commands/file_dialog.h"

#include <filesystem>
#include <system_error>

#include "commands/run_choice.h"
#include "state/program.h"

namespace skytally::commands {

namespace fs = std::filesystem;

namespace {

fs::path workingFolder() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  // A working folder that cannot be read gives an empty path instead of an exception.
  return ec ? fs::path() : here;
}

fs::path openingFolder(const FileDialogFolders& folders, FileKind kind) {
  if (auto it = folders.lastUsed.find(kind); it != folders.lastUsed.end()) return it->second;
  return folders.started.empty() ? workingFolder() : folders.started;
}

}  // namespace

std::optional<std::string> ChooseFile(Program& p, platform::FileDialogRequest request, FileKind kind) {
  request.initialFolder = openingFolder(p.fileFolders, kind).string();
  std::optional<std::string> chosen = p.prompts.fileDialog(request);
  NoteFileDialog(p, !chosen || chosen->empty());
  if (chosen && !chosen->empty()) {
    std::error_code ec;
    // Made absolute before its folder is kept, so that a relative answer still points to the same
    // place if the working folder changes.
    const fs::path file = fs::absolute(*chosen, ec);
    if (!ec && file.has_parent_path()) p.fileFolders.lastUsed[kind] = file.parent_path();
  }
  return chosen;
}

}  // namespace skytally::commands
