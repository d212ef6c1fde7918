#pragma once
// The DPI a window is drawn at, and the system's measures at a DPI. The calls
// that give them per monitor are newer than the oldest Windows the program runs
// on: they are looked up at run time, and without them every window has the
// system's DPI.
#include <windows.h>

#include "base/dpi_scale.h"
#include "base/gdi_win.h"

namespace qelvo {

// A function of user32 that may be missing; null then.
template <typename Function>
Function user32Function(const char* name) {
  const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

// The screen's DPI, which stays the same for the life of the process.
inline int screenDpi() {
  static const int dpi = [] {
    const WindowDC screen(nullptr);
    const int d = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return d > 0 ? d : kLayoutDpi;
  }();
  return dpi;
}

// The window's DPI (its monitor's, with per-monitor awareness); a null window:
// the system's.
inline int windowDpi(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  using ForSystem = UINT(WINAPI*)();
  static const auto forWindow = user32Function<ForWindow>("GetDpiForWindow");
  static const auto forSystem = user32Function<ForSystem>("GetDpiForSystem");
  UINT dpi = 0;
  if (window && forWindow) dpi = forWindow(window);
  if (!dpi && forSystem) dpi = forSystem();
  return dpi ? static_cast<int>(dpi) : screenDpi();
}

// GetSystemMetrics at a DPI.
inline int systemMetricForDpi(int index, int dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  static const auto forDpi = user32Function<ForDpi>("GetSystemMetricsForDpi");
  if (forDpi) return forDpi(index, static_cast<UINT>(dpi));
  // The older systems give the system DPI's measure.
  return MulDiv(GetSystemMetrics(index), dpi, screenDpi());
}

}  // namespace qelvo
