#pragma once
// The system's HID devices through hidapi's hidraw backend. Report lengths
// come from the device's report descriptor in sysfs; an input report of a
// device without numbered reports gets its 0 ID byte put back in front.
#include "platform/hid.h"

namespace platform::hidapi {

class HidapiHid final : public Hid {
 public:
  HidapiHid();
  ~HidapiHid() override;
  HidapiHid(const HidapiHid&) = delete;
  HidapiHid& operator=(const HidapiHid&) = delete;

  Result<std::vector<HidDeviceInfo>> enumerate() override;
  Result<std::unique_ptr<HidDevice>> open(const std::string& path) override;
};

}  // namespace platform::hidapi
