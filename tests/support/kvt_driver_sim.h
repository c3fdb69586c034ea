#pragma once
// A stand-in for the counter board's kernel driver: the device nodes and
// control requests kvcntnt uses, carried out on a SimBus (where the board
// models sit). Hand it to the library with KvtSetDriverChannel(sim.ops()).
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/hw_backend.h"
#include "tests/support/sim_bus.h"

namespace testsupport {

class KvtDriverSim {
 public:
  explicit KvtDriverSim(SimBus& bus);
  KvtDriverSim(const KvtDriverSim&) = delete;
  KvtDriverSim& operator=(const KvtDriverSim&) = delete;

  // A device node for board number `index`, reporting port and id.
  void addDevice(int index, std::uint16_t port, std::uint16_t id);
  // The identify reply says this port or id instead.
  void misreport(int index, std::optional<std::uint16_t> port, std::optional<std::uint16_t> id);
  // The next control request fails with this errno.
  void failNextRequest(int error) { failNext_ = error; }

  struct Request {
    int handle;
    std::uint32_t code;
    std::vector<std::uint8_t> in;
  };
  const std::vector<Request>& requests() const { return requests_; }
  std::vector<Request> requestsWith(std::uint32_t code) const;
  int openHandles() const { return static_cast<int>(open_.size()); }

  const SkytallyDriverOps* ops() const { return &ops_; }

 private:
  struct Device {
    std::uint16_t port;
    std::uint16_t id;
    std::uint16_t reportedPort;
    std::uint16_t reportedId;
  };
  int open(int index);
  int control(int handle, std::uint32_t code, const std::uint8_t* in, unsigned inLen, std::uint8_t* out,
              unsigned outLen, unsigned* returned);
  int command(const Device& d, const std::uint8_t* in, unsigned inLen, std::uint8_t* out, unsigned outLen,
              unsigned* returned);
  std::optional<std::uint8_t> receiveByte(const Device& d);

  SimBus& bus_;
  std::map<int, Device> devices_;
  std::map<int, int> open_;  // handle -> board number
  int nextHandle_ = 3;
  int failNext_ = 0;
  std::vector<Request> requests_;
  SkytallyDriverOps ops_{};
};

}  // namespace testsupport
