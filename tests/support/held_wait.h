#pragma once
// A wait that lasts until the runner aborts waits (the way out): a test acts from
// its own thread while the run thread sits inside it.
#include <condition_variable>
#include <mutex>

namespace qelvo::test {

class HeldWait {
 public:
  // On the run thread: returns once abort() has been called.
  void sit() {
    std::unique_lock lock(mutex_);
    entered_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return aborted_; });
  }
  void abort() {
    std::lock_guard lock(mutex_);
    aborted_ = true;
    changed_.notify_all();
  }
  // On the test's thread: returns once the run thread sits in the wait.
  void waitUntilEntered() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return entered_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool entered_ = false;
  bool aborted_ = false;
};

}  // namespace qelvo::test
