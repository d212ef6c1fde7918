/*
 * Finds DPI values through newer user32 calls looked up by name at run time, and falls back to the
 * screen's device context and plain GetSystemMetrics where they are missing. Each looked-up
 * pointer sits in a function-local static, so the search happens once. The layout font is built
 * from such a DPI and belongs to the caller.
 */
#include "ui/dpi_win.h"

#include "ui/dpi_scale.h"
#include "ui/gdi_win.h"

namespace qelvo {
namespace {

template <typename Function>
Function user32Function(const char* name) {
  static const HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

int screenDpi() {
  const WindowDC screen(nullptr);
  const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
  return dpi > 0 ? dpi : kLayoutDpi;
}

}  // namespace

int windowDpi(HWND window) {
  using ForWindow = UINT(WINAPI*)(HWND);
  using ForSystem = UINT(WINAPI*)();
  static const auto forWindow = user32Function<ForWindow>("GetDpiForWindow");
  static const auto forSystem = user32Function<ForSystem>("GetDpiForSystem");
  UINT dpi = 0;
  if (window && forWindow) dpi = forWindow(window);
  if (!dpi && forSystem) dpi = forSystem();
  return dpi ? static_cast<int>(dpi) : screenDpi();
}

int systemMetricForDpi(int index, int dpi) {
  using ForDpi = int(WINAPI*)(int, UINT);
  static const auto forDpi = user32Function<ForDpi>("GetSystemMetricsForDpi");
  // Otherwise the measure is scaled from the screen's DPI: 17 pixels at 96 become 26 at 144, as
  // MulDiv rounds 25.5 up.
  if (forDpi) return forDpi(index, static_cast<UINT>(dpi));
  // The older systems give the system DPI's measure.
  return MulDiv(GetSystemMetrics(index), dpi, screenDpi());
}

UniqueGdiObject createLayoutFont(int dpi) {
  static const wchar_t* const face = fontInstalled(L"宋体") ? L"宋体" : L"WenQuanYi Micro Hei Mono";
  // The minus sign asks for character height, not cell height.
  return UniqueGdiObject(CreateFontW(-scaleToDpi(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, face));
}

}  // namespace qelvo
