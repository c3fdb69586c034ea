#pragma once
// Data files by number, as the program's files 1 to 3. The feature that owns
// a file opens, writes and closes it here; a write to a slot that is not open
// is dropped, as the program expects.
#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/data_file.h"
#include "platform/status.h"

namespace platform {

class FileSlots {
 public:
  static constexpr int kSlots = 3;

  // Opens the slot's file for appending (created when missing; emptied first
  // when asked, see AppendFile::Start), closing whatever the slot held first.
  platform::Status openAppend(int slot, const std::filesystem::path& file,
                              AppendFile::Start start = AppendFile::Start::AtTheEnd);
  // Opens the slot's file for reading line by line, closing whatever the slot
  // held first.
  platform::Status openRead(int slot, const std::filesystem::path& file);
  bool isOpen(int slot) const;
  // The path the slot was last opened with.
  const std::filesystem::path& pathOf(int slot) const;

  // Appends text (buffered; see flush).
  void write(int slot, std::string_view text);
  // Puts what was written on the disk; the first failure since the open.
  platform::Status flush(int slot);
  // The next line of a slot opened for reading; nullopt at its end.
  std::optional<platform::LineReader::Line> readLine(int slot);

  // Flushes and closes the slot (nothing happens when it is not open).
  platform::Status close(int slot);
  void closeAll();

 private:
  struct Slot {
    platform::AppendFile out;
    platform::LineReader in;
    std::filesystem::path path;
  };
  // Slot n (1..kSlots), or nullptr.
  Slot* find(int slot);
  const Slot* find(int slot) const;

  std::array<Slot, kSlots> slots_;
};

}  // namespace platform
