/*
 * Answers whether a font exists by enumerating its face name, and makes the 32-bit bitmap used for
 * off-screen drawing.
 */
#include "ui/gdi_win.h"

#include <cwchar>

namespace qelvo {
namespace {

int CALLBACK noteFont(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // Zero ends the enumeration, since one match settles the answer.
  return 0;
}

}  // namespace

bool fontInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  // The structure starts zeroed and its last character is never written, so a longer name is cut
  // but still terminated.
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  const MemoryDC screen(nullptr);  // the screen's fonts, without fetching the screen's region
  EnumFontFamiliesExW(screen.get(), &wanted, noteFont, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

UniqueGdiObject createPixels(HDC like, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  return UniqueGdiObject(CreateDIBSection(like, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
}

}  // namespace qelvo
