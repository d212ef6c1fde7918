#include "ui/layout_font_win.h"

#include "base/dpi_scale.h"
#include "base/gdi_win.h"

namespace qelvo {

UniqueGdiObject createLayoutFont(int dpi) {
  static const wchar_t* const face = fontInstalled(L"宋体") ? L"宋体" : L"WenQuanYi Micro Hei Mono";
  return UniqueGdiObject(CreateFontW(-scaleToDpi(12, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_DONTCARE, face));
}

}  // namespace qelvo
