#pragma once
// Recording live data: the record file (slot 1) that the readers append the
// received items to, and beside it the recording's own settings file that a
// replay restores.
//
// Record file: line 1 names the settings file; then a native binary message
// is one line of four-digit words ("81FF..."), an NMEA sentence one line in
// the recorded form "$GPGGA,a,b,*5C" (a comma after every field), a "@@"
// message one line of its ID letters, "@@" and the letters again, then each
// further byte, in hex pairs ("45614040456103..."); CR LF line ends.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace skytally {
struct Program;
}

namespace skytally::commands {

// The recording's settings file: a ".gps" recording's name with "ini" for
// its extension (run1.gps -> run1.ini); any other name whole with ".ini"
// after it (r.dat -> r.dat.ini, run1 -> run1.ini, x.data -> x.data.ini).
std::string RecordSettingsPath(std::string_view recordPath);
// The name recordings of another three-letter extension had for it before
// (r.dat -> r.ini, RUN1.GPS -> RUN1.ini), where a moved one may have it;
// other names as RecordSettingsPath.
std::string EarlierRecordSettingsPath(std::string_view recordPath);

// The recording, other than `recording`, whose settings file `ini` is: any
// file in its folder whose first line (read up to 4 KiB) names it, whatever
// its own name (a recording renamed or copied), or one of the names either
// rule gives `ini` (run1.gps, run1 and run1.dat for run1.ini) whose replay
// falls back to it (the file it names is not there, nor, before the file by
// the earlier naming rule, the one by the newer). Names are compared as
// files: a hard link of `ini` is `ini`. A file whose first line names no
// ".ini" file is no recording and owns nothing.
std::optional<std::string> SettingsFileOwner(const std::filesystem::path& ini,
                                             const std::filesystem::path& recording);

// Whether the file is one of the program's own settings files.
bool IsProgramSettingsFile(const Program& p, const std::filesystem::path& file);

// One setting a recording keeps: its key in the settings file's [GPS]
// section, how it is read from the windows and how a replay puts it back.
struct RecordSetting {
  std::string_view key;
  std::string (*current)(Program& p);
  void (*restore)(Program& p, const std::string& value);
};
// The 17 settings in the order they are written and restored.
std::span<const RecordSetting> RecordSettings();

// Options > "Datalog to a File" (and a double click on a file-name box): ends
// whatever recording or 1PPS log holds slot 1, asks for the file, creates it
// and its settings file afresh and starts recording. A replay chosen or
// playing gives way. A file that cannot be created stops here with a box;
// the live view goes on. So does, before any file is touched, a name of the
// recording or its settings file that is there but no plain file (a FIFO, a
// device, a socket, a folder, a link to none of them or to nothing), one of
// the program's settings files, or another recording's settings file (see
// SettingsFileOwner) or data. A symbolic link to a plain file is written through: the file it
// names is replaced, the link stays.
void RecordLiveData(Program& p);

// Writes the recording's settings (17 keys of [GPS]) from the windows into
// its settings file, when a recording is open: they are whole from its
// start, and follow the data type, bus and speed while it records.
void SaveRecordSettings(Program& p);

// The readers' record sink. RecordLineStart puts the item at the start of a
// line of its own, ending a line left open: a message's first item (a
// binary header, a sentence's "$" item, a "@@" message's ID). RecordItem
// appends the item without a line end, whatever its text (a data word may
// read "81FF"); RecordLine appends it and ends the line.
void RecordItem(Program& p, std::string_view item);
void RecordLine(Program& p, std::string_view item);
void RecordLineStart(Program& p, std::string_view item);

// Puts what the last receive pass recorded on the disk. A failed write stops
// the recording with a box; the live view goes on.
void FlushRecordFile(Program& p);

// Closes a data file by number (1 record/1PPS, 2 replay, 3 test log). What
// could not be written is reported in a box.
void CloseDataFile(Program& p, int fileNumber);

// Ends whatever holds data file 1 before another user opens it: a recording
// (its settings written first) or the 1PPS log. RecordActive and PpsLogging
// are 0 afterwards and both files are closed.
void ReleaseRecordSlot(Program& p);

}  // namespace skytally::commands
