#pragma once
// The focused window that a benchmark's injected keys land in, on a thread of
// its own as another program's window would be; it counts the key messages.
#include <windows.h>

#include <atomic>

namespace qelvo::bench {

class SinkWindow {
 public:
  SinkWindow() {
    thread_ = CreateThread(nullptr, 0, run, this, 0, &threadId_);
    while (window_.load() == nullptr) Sleep(10);
  }
  ~SinkWindow() {
    PostMessageW(window_.load(), WM_CLOSE, 0, 0);
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    WaitForSingleObject(thread_, 5000);
    CloseHandle(thread_);
  }
  SinkWindow(const SinkWindow&) = delete;
  SinkWindow& operator=(const SinkWindow&) = delete;

  bool hasFocus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(threadId_, &info) && info.hwndFocus == window_.load();
  }
  // Key messages received since the last call.
  int takeKeyMessages() { return keyMessages_.exchange(0); }
  int keyMessages() const { return keyMessages_.load(); }

 private:
  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<SinkWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && (message == WM_KEYDOWN || message == WM_KEYUP)) ++self->keyMessages_;
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }

  static DWORD WINAPI run(LPVOID p) {
    auto* self = static_cast<SinkWindow*>(p);
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"QelvoBenchSink";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, wc.lpszClassName, L"sink", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100,
                                  400, 400, nullptr, nullptr, wc.hInstance, nullptr);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    SetForegroundWindow(window);
    SetFocus(window);
    self->window_ = window;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
  }

  HANDLE thread_ = nullptr;
  DWORD threadId_ = 0;
  std::atomic<HWND> window_{nullptr};
  std::atomic<int> keyMessages_{0};
};

}  // namespace qelvo::bench
