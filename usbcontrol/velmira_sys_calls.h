#pragma once
// The receiver's HID module, shared by the USB control and the sample
// application: finds the receiver by its vendor and product ID, opens it,
// reads its report lengths, writes command reports and reads input reports,
// and keeps the result of each step as text ("WriteFile - Broken pipe").
//
// Output report: [report ID 0, command, value, 0 ...] of the device's output
// length. Input report: [report ID, sequence byte, data ...], the low four
// bits of the sequence byte counting the data bytes.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_loop.h"
#include "platform/hid.h"

namespace skytally::usbcontrol {

// Commands (byte 1 of an output report).
namespace cmd {
inline constexpr std::uint8_t kData = 2;         // value: one byte of outgoing data
inline constexpr std::uint8_t kDataEnd = 3;      // value 0: the outgoing data is complete
inline constexpr std::uint8_t kAcknowledge = 6;  // value: sequence byte of the report read
inline constexpr std::uint8_t kPower = 17;       // value: on or off
inline constexpr std::uint8_t kStart = 18;       // value 16, once the device is open
inline constexpr std::uint8_t kStartValue = 16;
}  // namespace cmd

class VelmiraSysCalls {
 public:
  static constexpr std::string_view kSuccess = "The operation completed successfully.";

  explicit VelmiraSysCalls(platform::Hid& hid) : hid_(hid) {}
  // With a loop: behind its modal boxes the reports keep being taken (see
  // TakeWaiting), by the loop's input pump.
  VelmiraSysCalls(platform::Hid& hid, platform::EventLoop& pumpLoop);
  ~VelmiraSysCalls();
  VelmiraSysCalls(const VelmiraSysCalls&) = delete;
  VelmiraSysCalls& operator=(const VelmiraSysCalls&) = delete;

  // Closes any device open, then opens the first present device with these
  // IDs, in enumeration order. FindHid keeps the result text of each step;
  // FindTheHid is the same search without them.
  bool FindHid(std::uint16_t vendorId, std::uint16_t productId);
  bool FindTheHid(std::uint16_t vendorId, std::uint16_t productId);
  // Reads the open device's report lengths.
  void GetDeviceCapabilities();
  // The open: the search (FindHid when keepResults, else FindTheHid), then
  // the report lengths and the start command. False when no device opened.
  bool OpenReceiver(std::uint16_t vendorId, std::uint16_t productId, bool keepResults);
  // Writes one output report; false (and nothing written) when no device is
  // open or its output report cannot hold a command and value.
  bool SendVelmiraUSBCmd(std::uint8_t command, std::uint8_t value);
  bool VelmiraUSBReadComplete(std::uint8_t seqAck) { return SendVelmiraUSBCmd(cmd::kAcknowledge, seqAck); }

  enum class ReadOutcome { Report, Nothing, Failed };
  // One input report into `report`, ID byte first, without waiting. A failed
  // read means the device is gone: its handle is given up.
  ReadOutcome ReadUSBReport(std::vector<std::uint8_t>& report);
  // One receive pass: takes a report without waiting, first of those
  // TakeWaiting kept, else from the device, acknowledging each report it
  // reads; a new one (its sequence byte differs from lastSeq, which then
  // takes it) has its data bytes handed to use(). The acknowledge comes
  // before use(), so that no report waits for one while a handler runs.
  // Lost: the open device failed the read (see failure()); NotOpen: none
  // was open.
  enum class Pass { Report, Nothing, NotOpen, Lost };
  using Use = std::function<void(std::span<const std::uint8_t>)>;
  Pass ReceivePass(std::uint8_t& lastSeq, const Use& use);
  // The same pass, but with no report there yet it waits up to waitMs for
  // one, the loop's events running meanwhile: a receiver offers its next
  // report only a USB poll or so after the acknowledge of the last.
  Pass ReceivePass(std::uint8_t& lastSeq, const Use& use, platform::EventLoop& loop, std::uint32_t waitMs);
  // Reads and acknowledges every report the device has ready and keeps it
  // for the passes that follow: a receiver offers its next report only
  // after an acknowledge, so while a box is open and no pass runs it would
  // otherwise stop and lose what it says. Runs no handler.
  void TakeWaiting();
  // Gives the device up, and the reports kept; the result texts stay.
  void CloseHid();
  // Stores a result text.
  void PutResults(std::string results) { lastResult_ = std::move(results); }

  bool MyDeviceDetected() const { return device_ != nullptr; }
  // The last search ran past the last device without a match it could open.
  bool LastDevice() const { return lastDevice_; }
  std::size_t inputReportLength() const { return lengths_.input; }
  std::size_t outputReportLength() const { return lengths_.output; }
  const std::string& lastResult() const { return lastResult_; }
  // Why the last search found no device, or the last read failed, in words
  // for the user; empty after a success.
  const std::string& failure() const { return failure_; }

 private:
  bool search(std::uint16_t vendorId, std::uint16_t productId, bool keepResults);
  Pass receive(std::uint8_t& lastSeq, const Use& use, platform::EventLoop* loop, std::uint32_t waitMs);
  // The result text of one step: the success text, or context - reason.
  std::string ShowAPIResult(std::string_view context, const platform::Status& st) const;
  void keep(bool keepResults, std::string_view context, const platform::Status& st);

  platform::Hid& hid_;
  platform::EventLoop* pumpLoop_ = nullptr;
  platform::EventLoop::PumpId pump_ = 0;
  std::unique_ptr<platform::HidDevice> device_;
  // Reports TakeWaiting read and acknowledged, oldest first; and that a read
  // of it failed (the device went away), for the pass that comes to it.
  std::deque<std::vector<std::uint8_t>> kept_;
  bool lostWhileKept_ = false;
  platform::HidReportLengths lengths_;
  bool lastDevice_ = false;
  std::string lastResult_;
  std::string failure_;
};

// The sequence byte of an input report (0 for one too short to hold it),
// and its data bytes: as many as the low four bits count, never past the
// report's end.
std::uint8_t ReportSequence(std::span<const std::uint8_t> report);
std::span<const std::uint8_t> ReportData(std::span<const std::uint8_t> report);

// A USB ID as four lower-case hex digits, as the system lists it ("1240").
std::string usbIdText(std::uint16_t id);

}  // namespace skytally::usbcontrol
