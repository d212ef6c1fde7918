#pragma once
// Device contexts and what is selected into them, given back on every path.
// GDI objects themselves are UniqueGdiObject and its kinds (base/unique_handle_win.h).
#include <windows.h>

#include <cwchar>

#include "base/unique_handle_win.h"

namespace qelvo {

// GetDC / ReleaseDC, or GetWindowDC for the whole window, frame included.
// A null window is the whole screen.
class WindowDC {
 public:
  enum Area { client, whole };
  explicit WindowDC(HWND window, Area area = client)
      : window_(window), dc_(area == whole ? GetWindowDC(window) : GetDC(window)) {}
  ~WindowDC() {
    if (dc_) ReleaseDC(window_, dc_);
  }
  WindowDC(const WindowDC&) = delete;
  WindowDC& operator=(const WindowDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};

// BeginPaint / EndPaint, for WM_PAINT.
class PaintDC {
 public:
  explicit PaintDC(HWND window) : window_(window), dc_(BeginPaint(window, &paint_)) {}
  ~PaintDC() { EndPaint(window_, &paint_); }
  PaintDC(const PaintDC&) = delete;
  PaintDC& operator=(const PaintDC&) = delete;
  HDC get() const { return dc_; }

 private:
  HWND window_;
  PAINTSTRUCT paint_{};
  HDC dc_;
};

// CreateCompatibleDC / DeleteDC.
class MemoryDC {
 public:
  explicit MemoryDC(HDC like) : dc_(CreateCompatibleDC(like)) {}
  ~MemoryDC() {
    if (dc_) DeleteDC(dc_);
  }
  MemoryDC(const MemoryDC&) = delete;
  MemoryDC& operator=(const MemoryDC&) = delete;
  HDC get() const { return dc_; }
  explicit operator bool() const { return dc_ != nullptr; }

 private:
  HDC dc_;
};

// Selects objects into a DC and puts back what was there first when it goes,
// so the DC never keeps, or is released with, an object of ours. Declare it
// after the owner of the object, so the object is deselected first. A null
// object or DC selects nothing.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), original_(dc && object ? SelectObject(dc, object) : nullptr) {}
  ~SelectedObject() {
    if (original_) SelectObject(dc_, original_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  // Whether the object went in.
  explicit operator bool() const { return original_ != nullptr; }
  // Another object of the same kind in place of the current one.
  void select(HGDIOBJ object) { SelectObject(dc_, object); }

 private:
  HDC dc_;
  HGDIOBJ original_;
};

// A clip region for a scope (the DC keeps its own copy of the region; null: no clip).
class ClipRegion {
 public:
  ClipRegion(HDC dc, HRGN region) : dc_(dc) { SelectClipRgn(dc, region); }
  ~ClipRegion() { SelectClipRgn(dc_, nullptr); }
  ClipRegion(const ClipRegion&) = delete;
  ClipRegion& operator=(const ClipRegion&) = delete;

 private:
  HDC dc_;
};

inline int CALLBACK noteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// Whether a font family of this face name is installed.
inline bool fontInstalled(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  const MemoryDC screen(nullptr);  // the screen's fonts, without fetching the screen's region
  EnumFontFamiliesExW(screen.get(), &wanted, noteFontFound, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

// An off-screen bitmap of 32-bit pixels for drawing without flicker. Not one
// compatible with the screen: each of those costs a query of the displays to
// the window server under some systems. `bits`, when given, receives where the
// pixels are: 0x00RRGGBB, rows top-down.
inline UniqueBitmap createPixels(HDC like, int width, int height, void** bits = nullptr) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* ignored = nullptr;
  return UniqueBitmap(CreateDIBSection(like, &info, DIB_RGB_COLORS, bits ? bits : &ignored, nullptr, 0));
}

}  // namespace qelvo
