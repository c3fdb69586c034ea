#pragma once
// A call that might wait on a named pipe (an open waits for the other end),
// run with a deadline: on a thread of its own, so that a wait fails the test
// instead of holding it. A call still running at the deadline is let go by
// opening both ends of the pipe, and the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <utility>

namespace testsupport {

// What fn returned, or nullopt (and a failure) when it waited on `pipe`.
template <class F>
auto returnsWithoutWaitingOn(const std::filesystem::path& pipe, F&& fn,
                             std::chrono::seconds limit = std::chrono::seconds(10))
    -> std::optional<decltype(std::forward<F>(fn)())> {
  auto call = std::async(std::launch::async, std::forward<F>(fn));
  if (call.wait_for(limit) == std::future_status::ready) return call.get();
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
  call.wait();
  if (writer >= 0) ::close(writer);
  if (reader >= 0) ::close(reader);
  ADD_FAILURE() << "waited on the pipe " << pipe.string();
  return std::nullopt;
}

}  // namespace testsupport
