#pragma once
// The running program's own folder, and starting another program.
#include <filesystem>
#include <string>

#include "platform/status.h"

namespace platform {

// The folder of the running executable; empty when it cannot be told.
std::filesystem::path programFolder();

// Starts the program file at `path` as a process of its own (not waited for,
// not a child that needs reaping). Fails with err::kFileError when the file
// cannot be run.
Status startProcess(const std::string& path);

}  // namespace platform
