#pragma once
// The program's file dialogs, each opening where files of its kind were
// last chosen.
#include <optional>
#include <string>

#include "platform/prompts.h"
#include "state/file_dialog_folders.h"

namespace skytally {
struct Program;
}

namespace skytally::commands {

// Asks for a file of the kind. The dialog opens in the folder of the last
// file of that kind chosen, else in the folder the program was started from.
// The answer comes back as given (a relative name still names a file of the
// working folder); nullopt when cancelled. A cancel or an empty name is
// noted as the state's FileDialogCancelled.
std::optional<std::string> ChooseFile(Program& p, platform::FileDialogRequest request, FileKind kind);

}  // namespace skytally::commands
