#pragma once
// Device contexts and what is selected into them, given back on every path.
// GDI objects themselves are UniqueGdiObject (platform/unique_handle_win.h).
#include <windows.h>

#include "platform/unique_handle_win.h"

namespace qelvo {

// GetDC / ReleaseDC. A null window is the whole screen.
class WindowDC {
 public:
  explicit WindowDC(HWND window) : window_(window), dc_(GetDC(window)) {}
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

 private:
  HDC dc_;
};

// Selects objects into a DC and puts back what was there first when it goes,
// so the DC never keeps, or is released with, an object of ours.
class SelectedObject {
 public:
  SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), original_(SelectObject(dc, object)) {}
  ~SelectedObject() {
    if (original_) SelectObject(dc_, original_);
  }
  SelectedObject(const SelectedObject&) = delete;
  SelectedObject& operator=(const SelectedObject&) = delete;
  // Another object of the same kind in place of the current one.
  void select(HGDIOBJ object) { SelectObject(dc_, object); }

 private:
  HDC dc_;
  HGDIOBJ original_;
};

// Whether a font family of this face name is installed.
bool fontInstalled(const wchar_t* face);

// An off-screen bitmap of 32-bit pixels for drawing without flicker. Not one
// compatible with the screen: each of those costs a query of the displays to
// the window server under some systems.
UniqueGdiObject createPixels(HDC like, int width, int height);

}  // namespace qelvo
