#pragma once
// A window of the calling thread with its own class and procedure, for tests
// that need something to send to, paint or put in front.
#include <windows.h>

#include "base/unique_handle_win.h"

namespace qelvo::test {

inline UniqueWindow probeWindow(const wchar_t* className, WNDPROC procedure, DWORD exStyle, DWORD style,
                                RECT place) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = procedure;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = className;
  RegisterClassW(&wc);
  return UniqueWindow(CreateWindowExW(exStyle, className, L"", style, place.left, place.top, place.right - place.left,
                                      place.bottom - place.top, nullptr, nullptr, wc.hInstance, nullptr));
}

}  // namespace qelvo::test
