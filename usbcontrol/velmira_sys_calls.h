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
#include <utility>
#include <vector>

#include "platform/event_loop.h"
#include "platform/hid.h"
#include "platform/serial_port.h"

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
  // TakeWaiting), by the loop's input pump, up to inputBound data bytes kept.
  VelmiraSysCalls(platform::Hid& hid, platform::EventLoop& pumpLoop, std::size_t inputBound = platform::kInputBound);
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
  // otherwise stop and lose what it says. Runs no handler. A report whose
  // data bytes would take those kept past the bound is dropped, its bytes
  // counted (takeOverflowCount).
  void TakeWaiting();
  // Data bytes of new reports dropped behind a box since last asked.
  std::size_t takeOverflowCount() { return std::exchange(overflow_, 0); }
  // The most data bytes kept behind a box (by default the serial port's
  // bound: over an hour of the fastest receiver).
  void setInputBound(std::size_t bytes) { inputBound_ = bytes; }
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
  void keepReport(std::uint8_t seq, std::span<const std::uint8_t> data);
  // The oldest kept report, as the device gave it.
  void takeKept(std::vector<std::uint8_t>& report);

  platform::Hid& hid_;
  platform::EventLoop* pumpLoop_ = nullptr;
  platform::EventLoop::PumpId pump_ = 0;
  std::unique_ptr<platform::HidDevice> device_;
  // Reports TakeWaiting read and acknowledged, oldest first, each as its
  // sequence byte, its count of data bytes and those bytes (an hour of small
  // reports kept whole would take far more room than their data).
  std::deque<std::uint8_t> kept_;
  std::size_t keptReports_ = 0;
  std::size_t keptData_ = 0;
  std::size_t inputBound_ = platform::kInputBound;
  // Data bytes dropped past the bound since last asked; and that reports are
  // dropped until a pass has taken one of those kept.
  std::size_t overflow_ = 0;
  bool dropping_ = false;
  // The sequence byte of the last report TakeWaiting read; the next pass to
  // read the device after the kept reports compares with it, since reports
  // dropped in between were the device's last word.
  std::uint8_t lastTakenSeq_ = 0;
  bool takenSinceRead_ = false;
  // A read behind the box failed (the device went away), for the pass that
  // comes to it.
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
