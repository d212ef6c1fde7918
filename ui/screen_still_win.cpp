#include "ui/screen_still_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

#include "base/dpi_scale.h"
#include "base/gdi_win.h"
#include "base/unique_handle_win.h"
#include "base/window_dpi_win.h"
#include "ui/layout_font_win.h"
#include "ui/modal_window_win.h"
#include "ui/window_object_win.h"

namespace qelvo {

PixelView partOf(const PixelView& view, const PixelRect& rect) {
  const size_t first = static_cast<size_t>(rect.y) * static_cast<size_t>(view.stride) + static_cast<size_t>(rect.x);
  return {view.pixels + first, rect.width, rect.height, view.stride};
}

namespace {

constexpr wchar_t kStillClass[] = L"QelvoScreenStill";
constexpr wchar_t kHint[] = L"按住左键拖动，框出要截取的图片；Esc 或右键取消";

bool isEmpty(const PixelRect& r) { return r.width <= 0 || r.height <= 0; }

RECT rectOf(const PixelRect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// The selection with its frame, one pixel outside it all round; nothing for none.
RECT framedRect(const PixelRect& r) {
  if (isEmpty(r)) return {};
  return {r.x - 1, r.y - 1, r.x + r.width + 1, r.y + r.height + 1};
}

// Black and white pixels in turn: a frame that shows on any picture.
UniqueBrush checkeredBrush() {
  static const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  const UniqueBitmap pattern(CreateBitmap(8, 8, 1, 1, rows));
  return UniqueBrush(pattern ? CreatePatternBrush(pattern.get()) : nullptr);
}

class ScreenStill {
 public:
  explicit ScreenStill(const PixelView& screen) : screen_(screen) {}
  ScreenStill(const ScreenStill&) = delete;
  ScreenStill& operator=(const ScreenStill&) = delete;

  std::optional<PixelRect> run(HWND owner, POINT origin) {
    if (screen_.width <= 0 || screen_.height <= 0) return std::nullopt;
    if (!registerWindowClass({.name = kStillClass, .procedure = windowProc, .background = nullptr}))
      return std::nullopt;
    makeDimmed();
    frameBrush_ = checkeredBrush();
    hintFont_ = createLayoutFont(windowDpi(nullptr));
    // The hint at the top of the primary monitor, whose corner is the screen's (0, 0).
    hintAt_ = {-origin.x, -origin.y};
    DisabledOwner disabled(owner);
    CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kStillClass, kScreenStillTitle, WS_POPUP, origin.x, origin.y,
                    screen_.width, screen_.height, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!window_) return std::nullopt;
    runModal(window_, disabled);
    return chosen_;
  }

 private:
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return objectWindowProc<ScreenStill, &ScreenStill::window_, &ScreenStill::handleMessage>(window, message, wParam,
                                                                                            lParam);
  }

  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
      case WM_PAINT:
        paint();
        return 0;
      case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
      case WM_SETCURSOR:
        SetCursor(LoadCursorW(nullptr, IDC_CROSS));
        return TRUE;
      case WM_LBUTTONDOWN:
        SetCapture(window_);
        dragging_ = true;
        anchor_ = pointOf(lParam);
        select(anchor_);
        return 0;
      case WM_MOUSEMOVE:
        if (dragging_) select(pointOf(lParam));
        return 0;
      case WM_LBUTTONUP:
        if (!dragging_) return 0;
        select(pointOf(lParam));
        dragging_ = false;
        ReleaseCapture();
        if (isEmpty(selection_)) return 0;  // a click: still waiting for a drag
        chosen_ = selection_;
        DestroyWindow(window_);
        return 0;
      case WM_CAPTURECHANGED:
        // Taken away mid-drag (another window, the system): start again.
        if (dragging_ && reinterpret_cast<HWND>(lParam) != window_) {
          dragging_ = false;
          select(anchor_);
        }
        return 0;
      // The right button cancels on its release, so that the release does not
      // reach whatever lies under the still once it has gone.
      case WM_RBUTTONUP:
        DestroyWindow(window_);
        return 0;
      case WM_RBUTTONDOWN:
        return 0;
      case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) DestroyWindow(window_);
        return 0;
      case WM_COMMAND:  // Esc, as the modal loop's dialog keys give it
        if (LOWORD(wParam) == IDCANCEL) DestroyWindow(window_);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
  }

  // A point of the client area, kept within the still: the pointer may leave
  // it while the button is held.
  POINT pointOf(LPARAM lParam) const {
    return {std::clamp<LONG>(GET_X_LPARAM(lParam), 0, screen_.width),
            std::clamp<LONG>(GET_Y_LPARAM(lParam), 0, screen_.height)};
  }

  // The rectangle from the anchor to `to`, and what of the window changes with it.
  void select(POINT to) {
    const PixelRect before = selection_;
    selection_ = {std::min(anchor_.x, to.x), std::min(anchor_.y, to.y), std::abs(to.x - anchor_.x),
                  std::abs(to.y - anchor_.y)};
    if (selection_ == before) return;
    // Only what changes: where the two framed rectangles differ, and both frames.
    const RECT was = framedRect(before), is = framedRect(selection_);
    const UniqueRegion changed(CreateRectRgnIndirect(&was));
    const UniqueRegion now(CreateRectRgnIndirect(&is));
    if (!changed || !now) {
      InvalidateRect(window_, nullptr, FALSE);
    } else {
      CombineRgn(changed.get(), changed.get(), now.get(), RGN_XOR);
      addFrame(changed.get(), before);
      addFrame(changed.get(), selection_);
      InvalidateRgn(window_, changed.get(), FALSE);
    }
    UpdateWindow(window_);
  }

  static void addFrame(HRGN region, const PixelRect& r) {
    if (isEmpty(r)) return;
    const RECT outer = framedRect(r), inner = rectOf(r);
    const UniqueRegion frame(CreateRectRgnIndirect(&outer));
    const UniqueRegion inside(CreateRectRgnIndirect(&inner));
    if (!frame || !inside) return;
    CombineRgn(frame.get(), frame.get(), inside.get(), RGN_DIFF);
    CombineRgn(region, region, frame.get(), RGN_OR);
  }

  // The still at half brightness, the ground outside the selection: the user
  // sees at once that the screen is waiting for a drag.
  void makeDimmed() {
    void* pixels = nullptr;
    dimmed_ = createPixels(nullptr, screen_.width, screen_.height, &pixels);
    if (!dimmed_) return;  // no room: the still shows undimmed
    auto* bits = static_cast<uint32_t*>(pixels);
    for (int32_t y = 0; y < screen_.height; ++y) {
      const uint32_t* from = screen_.pixels + static_cast<size_t>(y) * static_cast<size_t>(screen_.stride);
      uint32_t* to = bits + static_cast<size_t>(y) * static_cast<size_t>(screen_.width);
      for (int32_t x = 0; x < screen_.width; ++x) to[x] = (from[x] >> 1) & 0x7F7F7Fu;
    }
  }

  // The still's pixels as taken, in `area` of the client area.
  void drawStill(HDC dc, const RECT& area) const {
    const int rows = area.bottom - area.top;
    if (rows <= 0 || area.right <= area.left) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = screen_.stride;
    info.bmiHeader.biHeight = -rows;  // top-down: the rows from area.top on, whole
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const uint32_t* first = screen_.pixels + static_cast<size_t>(area.top) * static_cast<size_t>(screen_.stride);
    SetDIBitsToDevice(dc, area.left, area.top, static_cast<DWORD>(area.right - area.left), static_cast<DWORD>(rows),
                      area.left, 0, 0, static_cast<UINT>(rows), first, &info, DIB_RGB_COLORS);
  }

  void drawHint(HDC dc) const {
    const SelectedObject font(dc, hintFont_.get());
    RECT text{};
    DrawTextW(dc, kHint, -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    const int margin = scaleToDpi(6, windowDpi(nullptr));
    const int width = text.right + 2 * margin, height = text.bottom + 2 * margin;
    const int left = hintAt_.x + (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    RECT box{left, hintAt_.y + margin, left + width, hintAt_.y + margin + height};
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, kHint, -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }

  // Outside the selection and its frame: the dimmed still and the hint; inside,
  // the still as taken; then the frame. No pixel is painted twice, so a drag
  // never flickers.
  void paint() {
    const PaintDC painting(window_);
    const HDC dc = painting.get();
    RECT area{};
    GetClipBox(dc, &area);
    const RECT framed = framedRect(selection_);
    const int saved = SaveDC(dc);
    ExcludeClipRect(dc, framed.left, framed.top, framed.right, framed.bottom);
    if (dimmed_) {
      const MemoryDC memory(dc);
      const SelectedObject picture(memory.get(), dimmed_.get());
      BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, memory.get(), area.left,
             area.top, SRCCOPY);
    } else {
      drawStill(dc, area);
    }
    drawHint(dc);
    RestoreDC(dc, saved);
    if (isEmpty(selection_)) return;
    RECT inside{};
    const RECT selected = rectOf(selection_);
    if (IntersectRect(&inside, &selected, &area)) drawStill(dc, inside);
    FrameRect(dc, &framed, frameBrush_.get());
  }

  PixelView screen_;
  HWND window_ = nullptr;
  UniqueBitmap dimmed_;
  UniqueBrush frameBrush_;
  UniqueGdiObject hintFont_;
  POINT hintAt_{};
  bool dragging_ = false;
  POINT anchor_{};
  PixelRect selection_;
  std::optional<PixelRect> chosen_;
};

}  // namespace

std::optional<PixelRect> chooseScreenRect(HWND owner, const PixelView& screen, POINT origin) {
  ScreenStill still(screen);
  return still.run(owner, origin);
}

}  // namespace qelvo
