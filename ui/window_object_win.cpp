/*
 * Registers window classes once and centres 96 DPI layout sizes on the primary screen.
 */
#include "ui/window_object_win.h"

#include "base/dpi_scale.h"
#include "base/window_dpi_win.h"

namespace qelvo {

bool registerWindowClass(const WindowClass& cls) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A class already registered stays as it is; the other fields of cls are then ignored.
  if (GetClassInfoExW(cls.instance, cls.name, &existing)) return true;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = cls.style;
  wc.lpfnWndProc = cls.procedure;
  wc.hInstance = cls.instance;
  wc.hIcon = cls.bigIcon;
  wc.hIconSm = cls.smallIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = cls.background;
  wc.lpszClassName = cls.name;
  // Another thread may have registered the name since the check above.
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

RECT centredWindowRect(int width, int height) {
  const int dpi = windowDpi(nullptr);
  const int w = scaleToDpi(width, dpi);
  const int h = scaleToDpi(height, dpi);
  // At 144 DPI a width of 400 becomes 600, so on a 1920 pixel screen x is 660.
  const int x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  return {x, y, x + w, y + h};
}

}  // namespace qelvo
