#pragma once
// The sample application's state that outlives its window: the devices it
// uses, the IDs of the receiver, its HID module, the report reader's
// progress and its own path's receive state.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/hid.h"
#include "platform/serial_port.h"
#include "state/receive_state.h"
#include "usbcontrol/reassembly.h"
#include "usbcontrol/velmira_sys_calls.h"

namespace skytally::prodtest {

struct SampleState {
  // Its own devices: the HID devices it searches without the USB control,
  // and its serial port. Null: none present.
  platform::Hid* hid = nullptr;
  platform::SerialPort* comm = nullptr;

  // The receiver's IDs as hex digits, and whether the user has set them.
  std::string VendorIdHex;
  std::string ProductIdHex;
  bool DeviceConfigured = false;

  // The receiver's power as the window last switched it, and whether its
  // serial port is open (both false in a new window).
  bool PowerOn = false;
  bool PortIsOpen = false;
  // The ID dialog: true for Set Parameters (the IDs can be changed), false
  // for Display Info; and whether it is filling its fields itself.
  bool IdEditMode = false;
  bool IdDialogBusy = false;

  // Its HID module, made on first use.
  std::unique_ptr<usbcontrol::VelmiraSysCalls> sysCalls;

  // The report reader: the sentence completed in the current pass, the last
  // sequence byte, and the sentence being collected.
  std::string UsbSentence;
  std::uint8_t LastSeq = 0;
  usbcontrol::SentenceDecoder sentences;
  // Its own USB path's binary framing, packet text, header and body checks
  // and word arrays: a packet split over two passes keeps its progress
  // whatever the main window's receive path reads meanwhile, and the
  // reverse.
  link::ReceiveState rx;
};

}  // namespace skytally::prodtest
