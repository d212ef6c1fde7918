#pragma once
// Choosing a part of the screen: a still of the screen shown over every
// monitor, on which the user drags a rectangle with the left button.
#include <windows.h>

#include <cstdint>
#include <optional>

#include "script/picture_search.h"

namespace qelvo {

// A rectangle in a view's pixels: its top-left pixel and its size.
struct PixelRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels of `view` inside `rect` (which lies within it), without a copy.
PixelView partOf(const PixelView& view, const PixelRect& rect);

// The still's window, top-most over the whole virtual screen; its title, for
// those who look for it.
inline constexpr wchar_t kScreenStillTitle[] = L"截取图片";

// Shows `screen`, taken with its top-left pixel at `origin` on the screen, at
// that place pixel for pixel, and returns the rectangle dragged on it from the
// press of the left button (included) to its release (excluded); nothing when
// Esc or the right button cancels. A click without a drag chooses nothing and
// the still stays. Modal: `owner` is disabled meanwhile.
std::optional<PixelRect> chooseScreenRect(HWND owner, const PixelView& screen, POINT origin);

}  // namespace qelvo
