#pragma once
// The one font of every window's controls.
#include <windows.h>

#include "base/unique_handle_win.h"

namespace qelvo {

// 宋体 9 points, 12 pixels at 96 DPI (the layout's widths are measured in it:
// 12 pixels a Chinese character, 6 a blank), at the given DPI. Where that face
// is missing, a monospaced one of the same widths.
UniqueGdiObject createLayoutFont(int dpi);

}  // namespace qelvo
