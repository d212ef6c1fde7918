#pragma once
// The DPI a window is drawn at, and the system's measures at a DPI. The calls
// that give them per monitor are newer than the oldest Windows the program runs
// on: they are looked up at run time, and without them every window has the
// system's DPI.
#include <windows.h>

#include "platform/unique_handle_win.h"

namespace qelvo {

// The window's DPI (its monitor's, with per-monitor awareness); a null window:
// the system's.
int windowDpi(HWND window);

// GetSystemMetrics at a DPI.
int systemMetricForDpi(int index, int dpi);

// The font of every window's controls: 宋体 9 points, 12 pixels at 96 DPI (the
// layout's widths are measured in it: 12 pixels a Chinese character, 6 a blank),
// at the given DPI. Where that face is missing, a monospaced one of the same widths.
UniqueGdiObject createLayoutFont(int dpi);

}  // namespace qelvo
