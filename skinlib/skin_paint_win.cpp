#include "skinlib/skin_paint_win.h"

#include <string>

#include "base/control_text_win.h"
#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "base/window_dpi_win.h"

namespace qelvo::skin {
namespace {

// A face name of the skin (UTF-8) as the system takes it; empty when it is not
// UTF-8 or too long for a face name.
std::wstring faceName(const std::string& utf8) {
  std::wstring wide = widen(utf8, CP_UTF8, MB_ERR_INVALID_CHARS);
  return wide.size() < LF_FACESIZE ? wide : std::wstring();
}

// The first listed face that is installed; the first usable one otherwise, which
// the font mapper then replaces by its closest match.
std::wstring chooseFace(const Skin& skin) {
  std::wstring fallback;
  for (const auto& face : skin.fontFaces) {
    std::wstring wide = faceName(face);
    if (wide.empty()) continue;
    if (fallback.empty()) fallback = wide;
    if (fontInstalled(wide.c_str())) return wide;
  }
  return fallback;
}

HFONT makeFont(const std::wstring& face, int height, LONG weight) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = OUT_TT_PRECIS;
  lf.lfQuality = CLEARTYPE_QUALITY;
  face.copy(lf.lfFaceName, LF_FACESIZE - 1);
  return CreateFontIndirectW(&lf);
}

BYTE channel(Colour c, int shift) { return static_cast<BYTE>((c >> shift) & 0xFF); }

COLORREF blend(Colour a, Colour b, int num, int den) {
  auto mix = [&](int shift) {
    const int x = channel(a, shift);
    const int y = channel(b, shift);
    return static_cast<BYTE>(x + (y - x) * num / (den > 0 ? den : 1));
  };
  return RGB(mix(0), mix(8), mix(16));
}

// Fills with one colour through the DC brush: no brush object to create or leak.
void fill(HDC dc, const RECT& rc, COLORREF colour) {
  SetDCBrushColor(dc, colour);
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// A frame of the given width inside rc.
void frame(HDC dc, RECT rc, COLORREF colour, int width) {
  SetDCBrushColor(dc, colour);
  for (int i = 0; i < width && rc.right > rc.left && rc.bottom > rc.top; ++i) {
    FrameRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    InflateRect(&rc, -1, -1);
  }
}

// An off-screen bitmap for flicker-free drawing; released whatever happens.
class Canvas {
 public:
  Canvas(HDC target, int width, int height)
      : dc_(target), bitmap_(createPixels(target, width, height)), selected_(dc_.get(), bitmap_.get()) {}
  bool ok() const { return static_cast<bool>(selected_); }
  HDC dc() const { return dc_.get(); }

 private:
  // Destroyed in reverse: the bitmap is deselected, then deleted, then the DC.
  MemoryDC dc_;
  UniqueBitmap bitmap_;
  SelectedObject selected_;
};

HRGN roundedRegion(int left, int top, int right, int bottom, int radius) {
  if (radius <= 0) return CreateRectRgn(left, top, right, bottom);
  return CreateRoundRectRgn(left, top, right + 1, bottom + 1, radius * 2, radius * 2);
}

}  // namespace

std::unique_ptr<Theme> Theme::create(const Skin& skin) noexcept {
  try {
    std::unique_ptr<Theme> theme(new Theme);
    theme->skin = skin;
    theme->face_ = chooseFace(skin);
    theme->windowBrush = UniqueBrush(CreateSolidBrush(skin.windowBackground));
    theme->editBrush = UniqueBrush(CreateSolidBrush(skin.editBackground));
    theme->listBrush = UniqueBrush(CreateSolidBrush(skin.listBackground));
    if (!theme->windowBrush || !theme->editBrush || !theme->listBrush) return nullptr;
    auto first = theme->makeLook(screenDpi());
    if (!first) return nullptr;
    theme->looks_.push_back(std::move(first));
    return theme;
  } catch (...) {
    return nullptr;
  }
}

std::unique_ptr<DpiLook> Theme::makeLook(int dpi) const {
  auto look = std::make_unique<DpiLook>();
  look->metrics = metricsAt(skin, dpi);
  look->font = UniqueFont(makeFont(face_, look->metrics.fontHeight, FW_NORMAL));
  look->boldFont = UniqueFont(makeFont(face_, look->metrics.fontHeight, FW_BOLD));
  if (!look->font || !look->boldFont) return nullptr;
  return look;
}

const DpiLook& Theme::at(int dpi) const noexcept {
  const int wanted = dpi > 0 ? dpi : kBaseDpi;
  const CriticalSection::Lock lock(looksLock_);
  for (const auto& look : looks_)
    if (look->metrics.dpi == wanted) return *look;
  try {
    if (auto look = makeLook(wanted)) {
      looks_.push_back(std::move(look));
      return *looks_.back();
    }
  } catch (...) {
  }
  return *looks_.front();
}

void drawPushButton(const Theme& theme, const DpiLook& look, const DRAWITEMSTRUCT& item, ButtonState state) noexcept {
  const Skin& s = theme.skin;
  const Metrics& m = look.metrics;
  const RECT& rc = item.rcItem;
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return;
  Canvas canvas(item.hDC, w, h);
  if (!canvas.ok()) return;
  HDC dc = canvas.dc();

  const bool disabled = (item.itemState & ODS_DISABLED) != 0;
  const bool pressed = (item.itemState & ODS_SELECTED) != 0;
  const bool focused = (item.itemState & ODS_FOCUS) != 0 && (item.itemState & ODS_NOFOCUSRECT) == 0;
  Colour top = s.buttonTop, bottom = s.buttonBottom;
  if (disabled) {
    top = bottom = s.buttonDisabledFace;
  } else if (pressed) {
    top = s.buttonPressedTop, bottom = s.buttonPressedBottom;
  } else if (state.hot) {
    top = s.buttonHotTop, bottom = s.buttonHotBottom;
  }
  if (s.buttonFill == ButtonFill::flat) bottom = top;

  const RECT all{0, 0, w, h};
  fill(dc, all, s.windowBackground);  // shows in the rounded corners
  const int radius = m.buttonRadius * 2 > h || m.buttonRadius * 2 > w ? 0 : m.buttonRadius;
  const UniqueRegion shape(roundedRegion(0, 0, w - 1, h - 1, radius));
  {
    const ClipRegion clip(dc, shape.get());  // no region: no clip
    for (int y = 0; y < h; ++y) {
      const RECT line{0, y, w, y + 1};
      fill(dc, line, blend(top, bottom, y, h - 1));
    }
  }
  if (shape) {
    SetDCBrushColor(dc, disabled ? blend(s.buttonDisabledFace, s.windowText, 1, 4) : s.buttonBorder);
    const int outline = state.isDefault && !disabled ? m.defaultLine : m.line;
    FrameRgn(dc, shape.get(), static_cast<HBRUSH>(GetStockObject(DC_BRUSH)), outline, outline);
  }
  if (focused && !disabled) {
    const int inset = m.focusInset;
    const UniqueRegion ring(roundedRegion(inset, inset, w - 1 - inset, h - 1 - inset, radius > m.line ? radius - m.line : 0));
    if (ring) {
      SetDCBrushColor(dc, s.buttonFocus);
      FrameRgn(dc, ring.get(), static_cast<HBRUSH>(GetStockObject(DC_BRUSH)), m.line, m.line);
    }
  }

  const std::wstring text = windowText(item.hwndItem);
  RECT textRect{m.textInsetX, m.textInsetY, w - m.textInsetX, h - m.textInsetY};
  if (pressed) OffsetRect(&textRect, 0, m.pressedShift);
  {
    const SelectedObject font(dc, look.font.get());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? s.buttonDisabledText : s.buttonText);
    UINT format = DT_CENTER | DT_VCENTER | DT_SINGLELINE;
    if (item.itemState & ODS_NOACCEL) format |= DT_HIDEPREFIX;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &textRect, format);
  }

  BitBlt(item.hDC, rc.left, rc.top, w, h, dc, 0, 0, SRCCOPY);
}

void paintGroupBox(const Theme& theme, const DpiLook& look, HWND box, HDC dc) noexcept {
  const Skin& s = theme.skin;
  const Metrics& m = look.metrics;
  RECT rc;
  if (!GetClientRect(box, &rc)) return;
  const std::wstring text = windowText(box);
  const SelectedObject font(dc, look.boldFont.get());
  SIZE extent{0, 0};
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  const int lineY = rc.top + tm.tmHeight / 2;

  // Only the frame and the caption: the inside belongs to the parent, and the
  // controls drawn over it are siblings that must not be painted over. The frame
  // is drawn inside the box, however wide the line is at this DPI.
  const UniquePen pen(CreatePen(PS_INSIDEFRAME, m.line, s.groupBorder));
  if (pen) {
    const SelectedObject outline(dc, pen.get());
    const SelectedObject hollow(dc, GetStockObject(NULL_BRUSH));
    RoundRect(dc, rc.left, lineY, rc.right, rc.bottom, m.groupRadius * 2, m.groupRadius * 2);
  }
  if (!text.empty()) {
    const int left = rc.left + m.captionLeft;
    const RECT caption{left, rc.top, left + extent.cx + 2 * m.captionPad, rc.top + tm.tmHeight};
    fill(dc, caption, s.windowBackground);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, IsWindowEnabled(box) ? s.groupText : GetSysColor(COLOR_GRAYTEXT));
    TextOutW(dc, left + m.captionPad, rc.top, text.c_str(), static_cast<int>(text.size()));
  }
}

void paintDropDownList(const Theme& theme, const DpiLook& look, HWND combo, HDC target) noexcept {
  const Skin& s = theme.skin;
  const Metrics& m = look.metrics;
  RECT rc;
  if (!GetClientRect(combo, &rc)) return;
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return;
  Canvas canvas(target, w, h);
  if (!canvas.ok()) return;
  HDC dc = canvas.dc();

  const bool enabled = IsWindowEnabled(combo) != FALSE;
  const bool focused = GetFocus() == combo;
  const bool dropped = SendMessageW(combo, CB_GETDROPPEDSTATE, 0, 0) != 0;
  fill(dc, rc, enabled ? s.editBackground : s.windowBackground);
  frame(dc, rc, focused || dropped ? s.editFocus : s.editBorder, m.line);

  const int arrowWidth = h > m.arrowWidth ? m.arrowWidth : h;
  const int inset = m.listTextInset;
  RECT textRect{inset, inset, w - arrowWidth - m.line, h - inset};
  const std::wstring text = comboBoxItemText(combo, SendMessageW(combo, CB_GETCURSEL, 0, 0));
  COLORREF textColour = enabled ? s.editText : GetSysColor(COLOR_GRAYTEXT);
  if (focused && !dropped && enabled) {
    fill(dc, textRect, s.listSelection);
    textColour = s.listSelectionText;
  }
  {
    const SelectedObject font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, textColour);
    RECT inner = textRect;
    inner.left += inset;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &inner,
              DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }

  // A small chevron in the accent colour.
  const int cx = w - arrowWidth / 2 - m.arrowRight;
  const int cy = h / 2;
  const int c = m.chevron;
  const UniquePen pen(CreatePen(PS_SOLID, 1, enabled ? s.editFocus : GetSysColor(COLOR_GRAYTEXT)));
  if (pen) {
    const SelectedObject chevron(dc, pen.get());
    // Polyline leaves out the last point of the line, so the right arm ends one further.
    for (int k = 0; k < m.chevronStroke; ++k) {
      const POINT v[3] = {{cx - 2 * c, cy - c + k}, {cx, cy + c + k}, {cx + 2 * c + 1, cy - c - 1 + k}};
      Polyline(dc, v, 3);
    }
  }
  BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
}

void paintFlatFrame(const Theme& theme, const DpiLook& look, HWND control, bool focused) noexcept {
  const bool sunken = (GetWindowLongPtrW(control, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) != 0;
  const bool bordered = (GetWindowLongPtrW(control, GWL_STYLE) & WS_BORDER) != 0;
  if (!sunken && !bordered) return;
  const WindowDC dc(control, WindowDC::whole);
  if (!dc.get()) return;
  RECT rc;
  GetWindowRect(control, &rc);
  POINT client{0, 0};
  ClientToScreen(control, &client);
  // The system's edge, as wide as it is at this DPI: our line, then the inside's colour.
  const int edge = static_cast<int>(client.x - rc.left);
  OffsetRect(&rc, -rc.left, -rc.top);
  const int line = look.metrics.line < edge ? look.metrics.line : edge;
  frame(dc.get(), rc, focused ? theme.skin.editFocus : theme.skin.editBorder, line);
  if (edge <= line) return;  // a plain one-pixel border is all there is
  InflateRect(&rc, -line, -line);
  const bool edit = SendMessageW(control, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL;
  frame(dc.get(), rc, edit ? theme.skin.editBackground : theme.skin.listBackground, edge - line);
}

void fitMessageText(HWND box) noexcept {
  // The system's message boxes: dialogs of user32 (of no module under Wine) with
  // their text under the id 0xFFFF. Other dialogs keep their layout.
  constexpr int kMessageTextId = 0xFFFF;
  const auto owner = reinterpret_cast<HMODULE>(GetWindowLongPtrW(box, GWLP_HINSTANCE));
  if (owner != nullptr && owner != GetModuleHandleW(L"user32.dll")) return;
  HWND text = GetDlgItem(box, kMessageTextId);
  RECT shown;
  if (!text || !GetClientRect(text, &shown)) return;
  const std::wstring words = windowText(text);
  RECT needed = shown;
  {
    const WindowDC dc(text);
    if (!dc.get() || words.empty()) return;
    const SelectedObject font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(text, WM_GETFONT, 0, 0)));
    UINT format = DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS;
    if (GetWindowLongPtrW(text, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
    DrawTextW(dc.get(), words.c_str(), static_cast<int>(words.size()), &needed, format);
  }
  const int grow = needed.bottom - shown.bottom;
  if (grow <= 0) return;
  // The text grows by the lines it needs; what lies below it (the buttons) moves down.
  RECT textRect;
  GetWindowRect(text, &textRect);
  constexpr UINT kKeep = SWP_NOZORDER | SWP_NOACTIVATE;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT r;
    GetWindowRect(child, &r);
    if (child == text) {
      SetWindowPos(text, nullptr, 0, 0, r.right - r.left, r.bottom - r.top + grow, kKeep | SWP_NOMOVE);
    } else if (r.top >= textRect.bottom) {
      POINT at{r.left, r.top};
      ScreenToClient(box, &at);
      SetWindowPos(child, nullptr, at.x, at.y + grow, 0, 0, kKeep | SWP_NOSIZE);
    }
  }
  RECT outer;
  GetWindowRect(box, &outer);
  SetWindowPos(box, nullptr, outer.left, outer.top - grow / 2, outer.right - outer.left, outer.bottom - outer.top + grow,
               kKeep);
}

}  // namespace qelvo::skin
