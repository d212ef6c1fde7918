#include "ui/control_table_win.h"

#include <commctrl.h>

#include "base/dpi_scale.h"
#include "base/gbk_text_win.h"
#include "base/window_dpi_win.h"
#include "ui/hypertext_box_win.h"
#include "ui/layout_font_win.h"

namespace qelvo {
namespace {

// The dropped list of a drop-down list at 96 DPI; the closed box keeps the font's height.
constexpr int kDroppedListHeight = 300;

// Placed wholly left of the window: never seen, and Tab skips it.
bool offWindow(const ControlPlacement& c) { return c.rect.right <= 0; }

HWND createControl(HWND parent, const ControlPlacement& c, const RECT& r, HFONT font) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  const wchar_t* cls = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD exStyle = 0;
  switch (c.kind) {
    case ControlKind::GroupBox:
      cls = L"BUTTON";
      style |= BS_GROUPBOX;
      break;
    case ControlKind::Label:
    case ControlKind::TransparentLabel:
      style |= SS_LEFTNOWORDWRAP | SS_NOPREFIX;  // clipped like the design, never wrapped
      break;
    case ControlKind::WrappedLabel:
      style |= SS_LEFT;
      break;
    case ControlKind::ScrolledText:
      // A multi-line edit shows only whole lines: a label would cut the last one through.
      cls = L"EDIT";
      style |= ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL;
      break;
    case ControlKind::EditBox:
      cls = L"EDIT";
      style |= WS_TABSTOP | ES_AUTOHSCROLL;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::DropDownList:
      cls = WC_COMBOBOXW;
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
    case ControlKind::ListView:
      // A picture of data kept elsewhere: it asks for the rows it paints (LVN_GETDISPINFO).
      cls = WC_LISTVIEWW;
      style |= WS_TABSTOP | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS |
               LVS_OWNERDATA;
      exStyle = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::Button:
      cls = L"BUTTON";
      style |= WS_TABSTOP | (c.defaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
      break;
    case ControlKind::FileList:
      cls = L"LISTBOX";
      style |= WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      break;
    case ControlKind::ItemList:
      cls = L"LISTBOX";
      style |= WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT;
      break;
    case ControlKind::HypertextBox:
      break;
  }
  if (offWindow(c)) style &= ~WS_TABSTOP;
  HWND h = c.kind == ControlKind::HypertextBox
               ? createHypertextBox(parent, r.left, r.top, width, height, c.id)
               : CreateWindowExW(exStyle, cls, widen(c.text).c_str(), style, r.left, r.top, width, height,
                                 parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                 reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(parent, GWLP_HINSTANCE)),
                                 nullptr);
  if (h && font) SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return h;
}

}  // namespace

RECT ControlLayout::scaledRect(const ControlPlacement& c) const {
  const ScaledBox box = scaleToDpi(
      ScaledBox{c.rect.left, c.rect.top, c.rect.right - c.rect.left, c.rect.bottom - c.rect.top}, dpi_);
  int height = box.height;
  if (c.kind == ControlKind::DropDownList) height += scaleToDpi(kDroppedListHeight, dpi_);
  return {box.x, box.y, box.x + box.width, box.y + height};
}

void ControlLayout::create(HWND parent, std::vector<ControlPlacement> controls) {
  parent_ = parent;
  dpi_ = windowDpi(parent);
  controls_ = std::move(controls);
  font_ = createLayoutFont(dpi_);
  handles_.assign(controls_.size(), nullptr);
  for (size_t i = 0; i < controls_.size(); ++i)
    if (!offWindow(controls_[i])) make(i);
}

void ControlLayout::createOffWindow() {
  for (size_t i = 0; i < controls_.size(); ++i)
    if (offWindow(controls_[i]) && !handles_[i]) make(i);
}

void ControlLayout::make(size_t index) {
  const ControlPlacement& c = controls_[index];
  const HWND h = createControl(parent_, c, scaledRect(c), static_cast<HFONT>(font_.get()));
  handles_[index] = h;
  if (c.kind == ControlKind::HypertextBox) setHypertextDpi(h, dpi_);
}

// A lookup by the window system is a round trip to its server under some
// systems, and windows look their controls up on every event.
HWND ControlLayout::handle(int id) const {
  for (size_t i = 0; i < handles_.size(); ++i)
    if (controls_[i].id == id && handles_[i]) return handles_[i];
  return GetDlgItem(parent_, id);  // not created yet, or not one of the table's
}

std::optional<ControlKind> ControlLayout::kindOf(HWND control) const {
  for (size_t i = 0; i < handles_.size(); ++i)
    if (handles_[i] && handles_[i] == control) return controls_[i].kind;
  return std::nullopt;
}

LRESULT transparentLabelColours(HDC dc) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void ControlLayout::setDpi(int dpi) {
  dpi_ = dpi;
  UniqueGdiObject font = createLayoutFont(dpi);
  for (size_t i = 0; i < controls_.size(); ++i) {
    const ControlPlacement& c = controls_[i];
    const HWND h = handles_[i];
    if (!h) continue;
    const RECT r = scaledRect(c);
    SetWindowPos(h, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    if (c.kind == ControlKind::HypertextBox) {
      setHypertextDpi(h, dpi);
    } else {
      SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    }
  }
  font_ = std::move(font);  // the old font goes once no control uses it
  InvalidateRect(parent_, nullptr, TRUE);
}

void ControlLayout::onDpiChanged(WPARAM wParam, LPARAM lParam) {
  const RECT& r = *reinterpret_cast<const RECT*>(lParam);
  SetWindowPos(parent_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  setDpi(HIWORD(wParam));
}

}  // namespace qelvo
