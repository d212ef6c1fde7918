#pragma once
// Drives a modal window of this thread from inside its own modal loop: the steps
// run once a visible window with the title is open, from a thread timer that the
// loop dispatches; a window still open after them is shut with its close box.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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
      [](HWND window, LPARAM p) CALLBACK -> BOOL {
        auto& s = *reinterpret_cast<Search*>(p);
        if (!IsWindowVisible(window) || windowTitle(window) != s.title) return TRUE;
        s.found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Several may wait at once, each for its own window (one modal window after
// another).
class ModalDriver {
 public:
  ModalDriver(std::wstring title, std::function<void(HWND)> steps) : title_(std::move(title)), steps_(std::move(steps)) {
    timer_ = SetTimer(nullptr, 0, 10, drive);
    active().push_back(this);
  }
  ~ModalDriver() {
    if (!ran_) KillTimer(nullptr, timer_);
    std::erase(active(), this);
  }
  ModalDriver(const ModalDriver&) = delete;
  ModalDriver& operator=(const ModalDriver&) = delete;

  bool ran() const { return ran_; }
  const std::wstring& title() const { return title_; }

 private:
  static std::vector<ModalDriver*>& active() {
    static std::vector<ModalDriver*> drivers;
    return drivers;
  }
  static void CALLBACK drive(HWND, UINT, UINT_PTR timer, DWORD) {
    const auto mine = std::ranges::find_if(active(), [timer](ModalDriver* d) { return d->timer_ == timer; });
    if (mine == active().end()) return;
    ModalDriver& driver = **mine;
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

// Answers every message box of this thread with that title, while it lives, by
// the button `answer` (IDYES, IDNO...), from a thread timer the box's loop
// dispatches; keeps what each box said.
class BoxAnswerer {
 public:
  BoxAnswerer(std::wstring title, int answer) : title_(std::move(title)), answer_(answer) {
    active() = this;
    timer_ = SetTimer(nullptr, 0, 10, answerBox);
  }
  ~BoxAnswerer() {
    KillTimer(nullptr, timer_);
    active() = nullptr;
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  void setAnswer(int answer) { answer_ = answer; }
  const std::vector<std::wstring>& texts() const { return texts_; }

 private:
  static BoxAnswerer*& active() {
    static BoxAnswerer* answerer = nullptr;
    return answerer;
  }
  static void CALLBACK answerBox(HWND, UINT, UINT_PTR, DWORD) {
    BoxAnswerer* self = active();
    if (!self) return;
    const HWND box = findOwnWindow(self->title_);
    if (!box) self->answered_ = nullptr;
    if (!box || box == self->answered_) return;
    self->answered_ = box;
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);  // a message box's text
    self->texts_.emplace_back(text);
    PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(self->answer_), 0);
  }

  std::wstring title_;
  int answer_;
  UINT_PTR timer_ = 0;
  HWND answered_ = nullptr;
  std::vector<std::wstring> texts_;
};

}  // namespace qelvo::test
