#pragma once
// Drives a modal window of this thread from inside its own modal loop: the steps
// run once a visible window with the title is open, from a thread timer that the
// loop dispatches; a window still open after them is shut with its close box.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

namespace qelvo::test {

inline std::wstring windowTitle(HWND window) {
  wchar_t buffer[256] = {};
  GetWindowTextW(window, buffer, 256);
  return buffer;
}

// A visible window of this thread with that title.
inline HWND findOwnWindow(const std::wstring& title) {
  struct Search {
    std::wstring title;
    HWND found = nullptr;
  } search{title};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM p) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        if (!IsWindowVisible(window) || windowTitle(window) != s.title) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

class ModalDriver {
 public:
  ModalDriver(std::wstring title, std::function<void(HWND)> steps) : title_(std::move(title)), steps_(std::move(steps)) {
    active() = this;
    timer_ = SetTimer(nullptr, 0, 10, drive);
  }
  ~ModalDriver() {
    if (!ran_) KillTimer(nullptr, timer_);
    active() = nullptr;
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  bool ran() const { return ran_; }
  const std::wstring& title() const { return title_; }

 private:
  static ModalDriver*& active() {
    static ModalDriver* driver = nullptr;
    return driver;
  }
  static void CALLBACK drive(HWND, UINT, UINT_PTR timer, DWORD) {
    ModalDriver& driver = *active();
    const HWND window = findOwnWindow(driver.title_);
    if (!window || driver.ran_) return;
    KillTimer(nullptr, timer);
    driver.ran_ = true;
    driver.steps_(window);
    if (IsWindow(window)) SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (IsWindow(window)) {
      ADD_FAILURE() << "the close box left the window open";
      DestroyWindow(window);
    }
  }

  std::wstring title_;
  std::function<void(HWND)> steps_;
  UINT_PTR timer_ = 0;
  bool ran_ = false;
};

}  // namespace qelvo::test
