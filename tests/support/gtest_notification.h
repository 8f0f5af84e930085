#pragma once

// GoogleTest's Notification for the Windows build's win32 threading
// variant, which has no std::mutex or std::condition_variable. GoogleTest
// uses it only to start threads in its own tests; ours run on one thread.

namespace testing {
namespace internal {

class Notification {
 public:
  Notification() = default;
  Notification(const Notification&) = delete;
  Notification& operator=(const Notification&) = delete;

  void Notify() { notified_ = true; }
  void WaitForNotification() {
    while (!notified_) {
    }
  }

 private:
  volatile bool notified_ = false;
};

}  // namespace internal
}  // namespace testing

#define GTEST_HAS_NOTIFICATION_ 1
