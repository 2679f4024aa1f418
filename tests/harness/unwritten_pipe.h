// A named pipe without a writer. Opening it for reading waits for one, which may never come.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace tarnwick::test {

class UnwrittenPipe {
 public:
  explicit UnwrittenPipe(std::string path) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), S_IRUSR | S_IWUSR) != 0) throw std::runtime_error("mkfifo " + path_);
  }

  const std::string& path() const { return path_; }

  // Runs `action` and returns whether it waited for a writer. Once `limit` has passed, writers
  // come and go until it ends, each of which lets a waiting open go on.
  template <class Action>
  bool is_waited_for_by(const Action& action,
                        std::chrono::seconds limit = std::chrono::seconds(10)) const {
    std::atomic<bool> done = false;
    std::atomic<bool> waited = false;
    const std::jthread watchdog([&] {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      for (; !done; std::this_thread::sleep_for(std::chrono::milliseconds(10))) {
        if (std::chrono::steady_clock::now() < deadline) continue;
        waited = true;
        if (const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
          ::close(writer);
        }
      }
    });
    action();
    done = true;
    return waited;
  }

 private:
  std::string path_;
};

}  // namespace tarnwick::test
