#pragma once
// The program context: the platform services, the forms, and the state of
// every subsystem, each owned by its subsystem and reached through here.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/event_loop.h"
#include "platform/file_slots.h"
#include "platform/forms/registry.h"
#include "platform/paths.h"
#include "platform/prompts.h"
#include "platform/serial_port.h"
#include "platform/user_settings.h"
#include "state/bench.h"
#include "state/file_dialog_folders.h"
#include "state/file_numbers.h"
#include "state/nmea_fields.h"
#include "state/packet_counters.h"
#include "state/pps_log_state.h"
#include "state/prodtest_state.h"
#include "state/receive_state.h"
#include "state/record_replay.h"
#include "state/sample_state.h"
#include "state/settings_file_state.h"
#include "state/tables.h"
#include "state/ui_state.h"
#include "state/usb_vendor_id.h"
#include "state/words.h"
#include "usbcontrol/usb_io.h"

namespace skytally {

namespace ui {
class GPS;
class NavigationFm;
class frmOptions;
class SatelliteFm;
class ChannelFm;
class ErrorFm;
class OuterSpace;
}  // namespace ui
namespace prodtest {
class Test;
class TestOptions;
}  // namespace prodtest

// Whether the Keldor timing-receiver functions are in (the build option's
// default; tests set both).
inline constexpr bool kKeldorDefault = SKYTALLY_KELDOR_DEFAULT != 0;

struct Config {
  bool keldorOption = kKeldorDefault;
  // The receiver's USB vendor ID as the USB control takes it: the decimal
  // digits are read as the hex digits of the identifier (1240 is 0x1240).
  std::int16_t usbVendorId = kUsbVendorIdDefault;
  // The port window makes the program's folder the working folder, as the
  // program always did; fuzzers and benchmarks, whose paths are relative to
  // where they were started, keep theirs.
  bool enterProgramFolder = true;
  // The bench libraries, bound by name at their first call.
  std::string lumoxLibrary = "liblumox.so";
  std::string gpibLibrary = platform::Gpib::kDefaultLibrary;
};

// Calls into parts of the program that another subsystem owns and that tests
// replace with fakes. Every hook may be empty: the caller then skips the step.
struct Hooks {
  // Decoders: one verified message each. The binary decoder gets the data
  // words and checksum; the NMEA decoder the sentence kind ("GGA", "GSA",
  // "GSV1".."GSV3", "RMC", "ZCH", "BIT", "RID") and the split fields. Either
  // may empty the array.
  std::function<void(std::int16_t id, link::WordArray& words)> DecodeBinaryMsg;
  std::function<void(std::string_view kind, decode::NmeaFields& fields)> DecodeNMEAMsg;
  // The "@@" decoder: the ID name ("EA", "CF", ...; empty for an ID it has no
  // use for) and the whole message; it may empty the array.
  std::function<void(std::string_view id, link::KeldorByteArray& bytes)> DecodeKeldorMsg;
  // Record sink: an item without a line end (an item beginning "81FF" first
  // ends the line), and the same with a line end after a non-"81FF" item;
  // and an item that begins a line of its own (a "@@" message's first).
  std::function<void(std::string_view item)> RecordItem;
  std::function<void(std::string_view item)> RecordLine;
  std::function<void(std::string_view item)> RecordLineStart;
  // Displays.
  std::function<void()> ResetDisplays;
  std::function<void()> UpdateSatelliteList;
  std::function<void()> UpdateChannelList;
  std::function<void()> PlotSatellites;
  // The entries and menus that follow what the program reads: the native
  // binary entries, the menus once the receiver speaks the native protocol,
  // and the 1PPS items while logging or not.
  std::function<void()> ShowNativeEntries;
  std::function<void()> ShowNativeProtocolMenus;
  std::function<void(bool logging)> ShowPpsLogging;
  // Production test.
  std::function<void()> EndTest;
  // One USB sentence or packet (the data event's text, message ID and word
  // count) to the running USB test's step machine.
  std::function<void(std::string& text, std::int16_t& id, std::int16_t& count)> UsbTestStep;
  // Replay engine: plays the chosen file (waits for Play first) and returns
  // when the replay has ended; and the request that ends it, also while it
  // still waits for Play.
  std::function<void()> StartReplay;
  std::function<void()> StopReplay;
  // Recording: writes the settings into the running recording's own settings file.
  std::function<void()> SaveRecordSettings;
  // Closes data file 1 (the record file or the 1PPS log) or 2 (the replay file), if open.
  std::function<void(int fileNumber)> CloseFile;
  // "@@" link: writes a framed "@@" command (text as FrameKeldorMsg leaves it).
  std::function<void(std::string_view framed)> SendKeldorMsg;
  // "@@" link: the serial receive loop's framer while the receiver speaks "@@" (one received byte).
  std::function<void(std::uint8_t byte)> ReadKeldorPacket;
  // The main window's Com menu choice of a port (item index 0..3 for COM1..COM4);
  // the settings load restores the stored port through it.
  std::function<void(int index)> MnuComPort_Click;
  // Asks for a file and starts recording live data into it.
  std::function<void()> RecordLiveData;
  // Asks for a recorded file to replay (File > Run then plays it).
  std::function<void()> OpenReplayFile;
};

struct Program {
  Program(platform::EventLoop& loop, platform::Prompts& prompts, platform::SerialPort& comm1,
          platform::UserSettings& userSettings, platform::Paths paths, usbcontrol::UsbIo& usb, Config config = {});
  ~Program();
  // Registers the forms with their handlers attached and installs the real
  // implementations behind the hooks (the program's wiring).
  void wire();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Platform services.
  platform::EventLoop& loop;
  platform::Prompts& prompts;
  platform::SerialPort& comm1Port;  // reach it as gps().Comm1, which loads the port window
  platform::UserSettings& userSettings;
  platform::Paths paths;
  usbcontrol::UsbIo& USB_IO1;
  Config config;

  forms::Registry forms;

  // Subsystem state.
  link::ReceiveState rx;
  link::PacketCounters stats;
  decode::Tables tables;
  commands::RecordReplayState rec;
  commands::FileDialogFolders fileFolders;
  commands::PpsLogState pps;
  platform::FileSlots files;  // the data files by number (1 record, 2 replay, 3 test log)
  commands::SettingsFileState settingsFile;
  commands::SettingsFileState userSettingsFile;
  ui::UiState ui;
  prodtest::TestState test;
  prodtest::SampleState sample;
  prodtest::Bench bench{config.lumoxLibrary, config.gpibLibrary};

  Hooks hooks;

  // Forms, created on first reference.
  ui::GPS& gps();
  ui::NavigationFm& nav();
  ui::frmOptions& options();
  ui::SatelliteFm& satellites();
  ui::ChannelFm& channels();
  ui::ErrorFm& errors();
  ui::OuterSpace& outerSpace();
  prodtest::Test& testForm();
  prodtest::TestOptions& testOptions();

  // The live settings, read from the options dialog's buttons.
  bool rs232();       // IO_Mode(0)
  bool binaryData();  // GPSDataType(1)
  // "RS232" or "USB", derived from the bus buttons.
  std::string IoMode();
  // The Running flag (the port window's RunFlag check).
  bool running();

 private:
  platform::EventLoop::PumpId comm1Pump_;
};

}  // namespace skytally
