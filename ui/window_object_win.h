#pragma once
// Every window of the program is one C++ object behind one window procedure:
// the object arrives through lpCreateParams, is kept in GWLP_USERDATA, learns
// its handle, and gets every message in its handleMessage. No exception leaves
// the procedure. A window kind that owns its object frees it in onFinalMessage,
// called last, at WM_NCDESTROY.
#include <windows.h>

namespace qelvo {

template <typename T, HWND T::*Handle, LRESULT (T::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK objectWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->*Handle = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->*Handle = nullptr;
    const LRESULT result = DefWindowProcW(hwnd, message, wParam, lParam);
    if constexpr (requires(T& t) { t.onFinalMessage(); }) self->onFinalMessage();
    return result;
  }
  try {
    return (self->*Handler)(message, wParam, lParam);
  } catch (...) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
}

// A window class of this program. Registered once; later calls find it.
struct WindowClass {
  const wchar_t* name = nullptr;
  WNDPROC procedure = nullptr;
  UINT style = 0;
  HBRUSH background = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  HINSTANCE instance = GetModuleHandleW(nullptr);
};
bool registerWindowClass(const WindowClass& cls);

// A top-level window's outer rectangle: the layout's outer size (96 DPI) at the
// system's DPI, centred on the primary screen.
RECT centredWindowRect(int width, int height);

}  // namespace qelvo
