// Turns a hang into a failure. The code under test polls `expired()` from a callback of its own and
// gives up once it is true; the test then checks that it never was.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>
#include <thread>

namespace tarnwick::test {

class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit = std::chrono::seconds(10))
      : thread_([this, limit](std::stop_token stop) {
          std::mutex mutex;
          std::condition_variable_any woken;
          std::unique_lock lock(mutex);
          woken.wait_for(lock, stop, limit, [] { return false; });
          expired_ = !stop.stop_requested();
        }) {}

  bool expired() const { return expired_; }

 private:
  std::atomic<bool> expired_ = false;
  std::jthread thread_;  // Last, so that it stops before the flag goes.
};

}  // namespace tarnwick::test
