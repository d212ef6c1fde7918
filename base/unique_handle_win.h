#pragma once
// One move-only owner for every kind of Windows handle: the traits say what an
// invalid value is and how to close a valid one.
#include <windows.h>

#include <utility>

namespace qelvo {

template <typename Traits>
class UniqueHandle {
 public:
  using Type = typename Traits::Type;

  UniqueHandle() noexcept = default;
  explicit UniqueHandle(Type h) noexcept : h_(h) {}
  UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, Traits::invalid())) {}
  UniqueHandle& operator=(UniqueHandle&& o) noexcept {
    if (this != &o) reset(std::exchange(o.h_, Traits::invalid()));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  Type get() const noexcept { return h_; }
  explicit operator bool() const noexcept { return h_ != Traits::invalid(); }
  Type release() noexcept { return std::exchange(h_, Traits::invalid()); }
  void reset(Type h = Traits::invalid()) noexcept {
    if (h_ != Traits::invalid()) Traits::close(h_);
    h_ = h;
  }

 private:
  Type h_ = Traits::invalid();
};

// Most handles are null when invalid; Close ends a valid one.
template <typename Handle, auto Close>
struct NullWhenInvalid {
  using Type = Handle;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type h) noexcept { Close(h); }
};
// CreateFile and FindFirstFile style: INVALID_HANDLE_VALUE when invalid.
template <auto Close>
struct InvalidValueWhenInvalid {
  using Type = HANDLE;
  static Type invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static void close(Type h) noexcept { Close(h); }
};

// GDI objects: HGDIOBJ, or one kind (HFONT, HBRUSH, HPEN, HBITMAP, HRGN).
template <typename Object>
using GdiObjectTraits = NullWhenInvalid<Object, &::DeleteObject>;

using UniqueKernelHandle = UniqueHandle<NullWhenInvalid<HANDLE, &::CloseHandle>>;  // events, threads, timers
using UniqueFileHandle = UniqueHandle<InvalidValueWhenInvalid<&::CloseHandle>>;
using UniqueFindHandle = UniqueHandle<InvalidValueWhenInvalid<&::FindClose>>;
using UniqueModule = UniqueHandle<NullWhenInvalid<HMODULE, &::FreeLibrary>>;
using UniqueIcon = UniqueHandle<NullWhenInvalid<HICON, &::DestroyIcon>>;
using UniqueGdiObject = UniqueHandle<GdiObjectTraits<HGDIOBJ>>;
using UniqueFont = UniqueHandle<GdiObjectTraits<HFONT>>;
using UniqueBrush = UniqueHandle<GdiObjectTraits<HBRUSH>>;
using UniquePen = UniqueHandle<GdiObjectTraits<HPEN>>;
using UniqueBitmap = UniqueHandle<GdiObjectTraits<HBITMAP>>;
using UniqueRegion = UniqueHandle<GdiObjectTraits<HRGN>>;
using UniqueWindow = UniqueHandle<NullWhenInvalid<HWND, &::DestroyWindow>>;
using UniqueHook = UniqueHandle<NullWhenInvalid<HHOOK, &::UnhookWindowsHookEx>>;
using UniqueMenu = UniqueHandle<NullWhenInvalid<HMENU, &::DestroyMenu>>;
using UniqueGlobalMemory = UniqueHandle<NullWhenInvalid<HGLOBAL, &::GlobalFree>>;  // clipboard blocks

// A COM interface pointer, released once.
template <typename Interface>
struct ComTraits {
  using Type = Interface*;
  static Type invalid() noexcept { return nullptr; }
  static void close(Type p) noexcept { p->Release(); }
};
template <typename Interface>
using ComPtr = UniqueHandle<ComTraits<Interface>>;

}  // namespace qelvo
