#include "platform/hidapi/hidapi_hid.h"

#include <hidapi/hidapi.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "platform/hidapi/report_descriptor.h"

namespace platform::hidapi {

namespace {

// hidraw hands over at most this much per report.
constexpr std::size_t kMaxReport = 4096;

std::string narrow(const wchar_t* text) {
  std::string s;
  if (text == nullptr) return s;
  for (; *text != L'\0'; ++text) s += (*text >= 0 && *text < 0x80) ? static_cast<char>(*text) : '?';
  return s;
}

// The failure of the last call: errno when it set one, and hidapi's text.
Status failure(const wchar_t* hidText, int fallbackCode) {
  const int code = errno != 0 ? errno : fallbackCode;
  std::string text = narrow(hidText);
  if (text.empty() || text == "Success") text = std::strerror(code);
  return Status::fail(code, std::move(text));
}

// "/dev/hidraw3" -> the descriptor file of hidraw3 in sysfs.
std::optional<std::vector<std::uint8_t>> readDescriptor(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string node = path.substr(slash == std::string::npos ? 0 : slash + 1);
  if (!node.starts_with("hidraw")) return std::nullopt;
  std::ifstream in("/sys/class/hidraw/" + node + "/device/report_descriptor", std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes;
}

class HidapiDevice final : public HidDevice {
 public:
  HidapiDevice(hid_device* dev, std::string path) : dev_(dev), path_(std::move(path)) {
    if (auto descriptor = readDescriptor(path_)) layout_ = parseReportDescriptor(*descriptor);
  }
  ~HidapiDevice() override { hid_close(dev_); }
  HidapiDevice(const HidapiDevice&) = delete;
  HidapiDevice& operator=(const HidapiDevice&) = delete;

  Result<HidReportLengths> reportLengths() override {
    if (!layout_) return Status::fail(EIO, "the report descriptor of " + path_ + " cannot be read");
    return layout_->lengths;
  }

  Status write(std::span<const std::uint8_t> report) override {
    errno = 0;
    const int n = hid_write(dev_, report.data(), report.size());
    if (n < 0) return failure(hid_error(dev_), EIO);
    return Status::ok();
  }

  Result<HidRead> read(std::uint32_t timeoutMs) override {
    std::array<std::uint8_t, kMaxReport + 1> buf{};
    // Unnumbered reports arrive without their ID: read behind a 0 byte.
    const bool numbered = layout_ && layout_->numbered;
    std::uint8_t* into = numbered ? buf.data() : buf.data() + 1;
    errno = 0;
    const int ms = timeoutMs > static_cast<std::uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(timeoutMs);
    const int n = hid_read_timeout(dev_, into, kMaxReport, ms);
    // A signal that cut the wait short is no failure of the device.
    const bool interrupted = n < 0 && errno == EINTR;
    if (n < 0 && !interrupted) return failure(hid_error(dev_), ENODEV);
    HidRead r;
    if (n <= 0) {
      r.timedOut = true;
      return r;
    }
    const std::size_t total = static_cast<std::size_t>(n) + (numbered ? 0 : 1);
    r.report.assign(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(total));
    return r;
  }

 private:
  hid_device* dev_;
  std::string path_;
  std::optional<ReportLayout> layout_;
};

}  // namespace

HidapiHid::HidapiHid() { hid_init(); }

HidapiHid::~HidapiHid() { hid_exit(); }

Result<std::vector<HidDeviceInfo>> HidapiHid::enumerate() {
  errno = 0;
  hid_device_info* list = hid_enumerate(0, 0);
  std::vector<HidDeviceInfo> devices;
  for (const hid_device_info* d = list; d != nullptr; d = d->next) {
    devices.push_back({d->path != nullptr ? d->path : "", d->vendor_id, d->product_id});
  }
  hid_free_enumeration(list);
  // No device is no failure: the list is simply empty.
  return devices;
}

Result<std::unique_ptr<HidDevice>> HidapiHid::open(const std::string& path) {
  errno = 0;
  hid_device* dev = hid_open_path(path.c_str());
  if (dev == nullptr) {
    // hidapi keeps no error number; the access check tells a missing device
    // from a missing permission.
    int code = errno;
    if (::access(path.c_str(), R_OK | W_OK) != 0) code = errno;
    if (code == 0) code = EIO;
    return Status::fail(code, std::string(std::strerror(code)) + " (" + path + ")");
  }
  return std::unique_ptr<HidDevice>(std::make_unique<HidapiDevice>(dev, path));
}

}  // namespace platform::hidapi
