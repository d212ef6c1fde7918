#pragma once
// The library's owners of handles and of DC state. The DLL builds from this folder
// alone (it stands in for a closed library and depends on nothing of the program),
// so it keeps these few small types instead of sharing the program's.
#include <windows.h>

#include <utility>

namespace qelvo::skin {

// One move-only owner: Close ends a handle that is not null.
template <typename T, auto Close>
class Owned {
 public:
  Owned() noexcept = default;
  explicit Owned(T h) noexcept : h_(h) {}
  Owned(Owned&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
  Owned& operator=(Owned&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, nullptr);
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { reset(); }

  T get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != nullptr; }
  void reset() noexcept {
    if (h_) Close(std::exchange(h_, nullptr));
  }

 private:
  T h_ = nullptr;
};

inline void deleteGdiObject(HGDIOBJ o) noexcept { DeleteObject(o); }
inline void deleteMemoryDc(HDC dc) noexcept { DeleteDC(dc); }
inline void unhook(HHOOK h) noexcept { UnhookWindowsHookEx(h); }

using Font = Owned<HFONT, deleteGdiObject>;
using Brush = Owned<HBRUSH, deleteGdiObject>;
using Pen = Owned<HPEN, deleteGdiObject>;
using Bitmap = Owned<HBITMAP, deleteGdiObject>;
using Region = Owned<HRGN, deleteGdiObject>;
using MemoryDc = Owned<HDC, deleteMemoryDc>;
using Hook = Owned<HHOOK, unhook>;

// A DC from GetDC (client area) or GetWindowDC (whole window), released with its window.
class WindowDc {
 public:
  enum Area { client, whole };
  WindowDc(HWND hwnd, Area area) noexcept : hwnd_(hwnd), dc_(area == whole ? GetWindowDC(hwnd) : GetDC(hwnd)) {}
  ~WindowDc() {
    if (dc_) ReleaseDC(hwnd_, dc_);
  }
  WindowDc(const WindowDc&) = delete;
  WindowDc& operator=(const WindowDc&) = delete;
  HDC get() const noexcept { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
};

// BeginPaint ... EndPaint.
class PaintDc {
 public:
  explicit PaintDc(HWND hwnd) noexcept : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~PaintDc() { EndPaint(hwnd_, &ps_); }
  PaintDc(const PaintDc&) = delete;
  PaintDc& operator=(const PaintDc&) = delete;
  HDC get() const noexcept { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// An object selected into a DC for a scope; what was selected before comes back.
// Declare it after the owner of the object, so the object is deselected first.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(object ? SelectObject(dc, object) : nullptr) {}
  ~Selected() {
    if (old_) SelectObject(dc_, old_);
  }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;
  explicit operator bool() const noexcept { return old_ != nullptr; }

 private:
  HDC dc_;
  HGDIOBJ old_;
};

// A clip region for a scope (the DC keeps its own copy of the region).
class Clipped {
 public:
  Clipped(HDC dc, HRGN region) noexcept : dc_(dc) { SelectClipRgn(dc, region); }
  ~Clipped() { SelectClipRgn(dc_, nullptr); }
  Clipped(const Clipped&) = delete;
  Clipped& operator=(const Clipped&) = delete;

 private:
  HDC dc_;
};

class CriticalSection {
 public:
  CriticalSection() noexcept { InitializeCriticalSection(&cs_); }
  ~CriticalSection() { DeleteCriticalSection(&cs_); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;

  class Lock {
   public:
    explicit Lock(CriticalSection& s) noexcept : cs_(&s.cs_) { EnterCriticalSection(cs_); }
    ~Lock() { LeaveCriticalSection(cs_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CRITICAL_SECTION* cs_;
  };

 private:
  CRITICAL_SECTION cs_;
};

}  // namespace qelvo::skin
