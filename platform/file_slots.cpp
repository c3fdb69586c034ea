/*
 * Gives files small numbers, each slot pairing an AppendFile with a LineReader. Both open calls
 * close the slot first, so at most one of the two is open at a time. The other calls go through
 * find() and pass to the writer or the reader, which cope with not being open themselves.
 */
#include "platform/file_slots.h"

namespace platform {

namespace {

platform::Status noSuchSlot() { return platform::Status::fail(platform::err::kFileError, "no such file number"); }

}  // namespace

FileSlots::Slot* FileSlots::find(int slot) {
  // Numbers start at 1, so slot 1 is slots_[0]; 0, negatives and numbers above kSlots give null.
  return slot >= 1 && slot <= kSlots ? &slots_[static_cast<std::size_t>(slot - 1)] : nullptr;
}

const FileSlots::Slot* FileSlots::find(int slot) const {
  return slot >= 1 && slot <= kSlots ? &slots_[static_cast<std::size_t>(slot - 1)] : nullptr;
}

platform::Status FileSlots::openAppend(int slot, const std::filesystem::path& file, AppendFile::Start start) {
  Slot* s = find(slot);
  if (s == nullptr) return noSuchSlot();
  (void)close(slot);
  // Set before the open and not cleared by close(), so pathOf() also names a file that failed to
  // open.
  s->path = file;
  return s->out.open(file, start);
}

platform::Status FileSlots::openRead(int slot, const std::filesystem::path& file) {
  Slot* s = find(slot);
  if (s == nullptr) return noSuchSlot();
  (void)close(slot);
  s->path = file;
  return s->in.open(file);
}

bool FileSlots::isOpen(int slot) const {
  const Slot* s = find(slot);
  return s != nullptr && (s->out.isOpen() || s->in.isOpen());
}

const std::filesystem::path& FileSlots::pathOf(int slot) const {
  // Static because a reference to it is returned.
  static const std::filesystem::path kNone;
  const Slot* s = find(slot);
  return s != nullptr ? s->path : kNone;
}

void FileSlots::write(int slot, std::string_view text) {
  if (Slot* s = find(slot)) s->out.write(text);
}

platform::Status FileSlots::flush(int slot) {
  Slot* s = find(slot);
  return s != nullptr ? s->out.flush() : noSuchSlot();
}

std::optional<platform::LineReader::Line> FileSlots::readLine(int slot) {
  Slot* s = find(slot);
  // A bad number looks the same as the end of a file here.
  return s != nullptr ? s->in.next() : std::nullopt;
}

platform::Status FileSlots::close(int slot) {
  Slot* s = find(slot);
  if (s == nullptr) return noSuchSlot();
  s->in.close();
  return s->out.close();
}

void FileSlots::closeAll() {
  for (int slot = 1; slot <= kSlots; ++slot) (void)close(slot);
}

}  // namespace platform
