// SkinH_EL.dll: attaches a skin to every window of the process.
//
// A thread-specific CBT hook on every thread (installed at attach for the threads
// that exist, and at thread attach for later ones) subclasses each new window of a
// kind we know at HCBT_CREATEWND; windows that already exist on the attaching
// thread are subclassed at the call. Containers answer their children's colour
// requests and draw our push buttons; controls take the skin's font and frames,
// both sized for the DPI of the window, and sized anew when it changes.
#include <windows.h>
#include <commctrl.h>
#include <winternl.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/critical_section_win.h"
#include "base/gdi_win.h"
#include "base/unique_handle_win.h"
#include "base/window_dpi_win.h"
#include "skinlib/skin_format.h"
#include "skinlib/skin_paint_win.h"

namespace {

using qelvo::CriticalSection;
using qelvo::PaintDC;
using qelvo::UniqueHook;
using qelvo::skin::DpiLook;
using qelvo::skin::Theme;

std::atomic<const Theme*> g_theme{nullptr};

struct ThreadHook {
  DWORD thread;
  UniqueHook hook;
};
CriticalSection g_hooksLock;
std::vector<ThreadHook> g_hooks;  // guarded by g_hooksLock

// Sent to child windows after their top-level window took a new DPI (Windows 10 1703).
constexpr UINT kDpiChangedAfterParent = 0x02E3;

enum class Role : unsigned char {
  frame,          // top-level window of the program's own classes
  dialog,         // #32770: dialogs and message boxes
  drawItemHost,   // some other parent of one of our push buttons
  pushButton,
  groupBox,
  plainControl,   // labels, check boxes, radio buttons, editable combo boxes: font only
  dropDownList,
  edit,
  listBox,
  listView,
  dropList,       // the open list of a drop-down (a pop-up of the system's)
};

struct WindowState {
  Role role;
  bool hot = false;
  bool isDefault = false;
  WNDPROC previous = nullptr;  // the procedure we pass messages on to
  bool detached = false;       // a later subclass kept us in the chain: pass everything on
};

bool isContainer(Role r) { return r == Role::frame || r == Role::dialog || r == Role::groupBox; }
bool takesSkinFont(Role r) { return r != Role::frame && r != Role::dialog && r != Role::drawItemHost; }

LRESULT CALLBACK skinProc(HWND, UINT, WPARAM, LPARAM) noexcept;

// Our windows and their states, so a parent can tell our push buttons and lists
// from others. Kept in the process rather than in window properties or the
// common controls' subclass records: those are looked up on every message, and
// each lookup is a round trip to the window server under some systems.
CriticalSection g_windowsLock;
std::unordered_map<HWND, WindowState*> g_windows;  // guarded by g_windowsLock

WindowState* stateOf(HWND hwnd) {
  if (!hwnd) return nullptr;
  const CriticalSection::Lock lock(g_windowsLock);
  const auto found = g_windows.find(hwnd);
  return found == g_windows.end() ? nullptr : found->second;
}

// The message goes on to the window's procedure before ours.
LRESULT callPrevious(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const WindowState* state = stateOf(hwnd);
  return state && state->previous ? CallWindowProcW(state->previous, hwnd, msg, wp, lp)
                                  : DefWindowProcW(hwnd, msg, wp, lp);
}

bool sameName(const wchar_t* a, const wchar_t* b) { return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL; }

// What we do with a window, decided from its class and style; false to leave it.
bool classify(HWND hwnd, LONG_PTR style, Role& role) {
  wchar_t buffer[96];
  if (!GetClassNameW(hwnd, buffer, 96)) return false;
  const wchar_t* name = buffer;
  for (const wchar_t* p = buffer; *p; ++p)  // versioned class names: "6.0.x.y!Button"
    if (*p == L'!') name = p + 1;

  if (sameName(name, L"#32770")) {
    role = Role::dialog;
    return true;
  }
  if (sameName(name, L"ComboLBox")) {
    role = Role::dropList;
    return true;
  }
  if ((style & WS_CHILD) == 0) {
    // Only the program's own windows: tooltips, menus, IME and system windows keep their look.
    const auto owner = reinterpret_cast<HMODULE>(GetClassLongPtrW(hwnd, GCLP_HMODULE));
    if (owner == nullptr || owner != GetModuleHandleW(nullptr)) return false;
    role = Role::frame;
    return true;
  }
  if (sameName(name, L"Button")) {
    const LONG_PTR type = style & BS_TYPEMASK;
    if ((type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && (style & (BS_ICON | BS_BITMAP)) == 0) {
      role = Role::pushButton;
    } else if (type == BS_GROUPBOX) {
      role = Role::groupBox;
    } else if (type == BS_OWNERDRAW || type == BS_USERBUTTON) {
      return false;
    } else {
      role = Role::plainControl;
    }
    return true;
  }
  if (sameName(name, L"Static")) {
    role = Role::plainControl;
    return true;
  }
  if (sameName(name, L"Edit")) {
    role = Role::edit;
    return true;
  }
  if (sameName(name, L"ComboBox")) {
    const bool dropDownList = (style & 3) == CBS_DROPDOWNLIST && (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0;
    role = dropDownList ? Role::dropDownList : Role::plainControl;
    return true;
  }
  if (sameName(name, L"ListBox")) {
    role = Role::listBox;
    return true;
  }
  if (sameName(name, WC_LISTVIEWW)) {
    role = Role::listView;
    return true;
  }
  return false;
}

// The window owns its state from here until unsubclass.
bool subclass(HWND hwnd, Role role) {
  if (stateOf(hwnd)) return false;
  std::unique_ptr<WindowState> state(new (std::nothrow) WindowState{role});
  if (!state) return false;
  {
    const CriticalSection::Lock lock(g_windowsLock);
    g_windows.emplace(hwnd, state.get());
  }
  // The state is in place before the first message reaches skinProc.
  SetLastError(0);
  state->previous = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&skinProc)));
  if (!state->previous && GetLastError() != 0) {
    const CriticalSection::Lock lock(g_windowsLock);
    g_windows.erase(hwnd);
    return false;
  }
  state.release();
  return true;
}

bool isHead(HWND hwnd) { return GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(&skinProc); }

void forget(HWND hwnd, WindowState* state) {
  const std::unique_ptr<WindowState> owned(state);
  const CriticalSection::Lock lock(g_windowsLock);
  g_windows.erase(hwnd);
}

// Leaves the chain when we are its head; otherwise a later subclass calls us
// still, and we pass its messages on untouched until the window goes.
void unsubclass(HWND hwnd, WindowState* state) {
  if (!isHead(hwnd)) {
    state->detached = true;
    return;
  }
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(state->previous));
  forget(hwnd, state);
}

bool onThisThread(HWND hwnd) { return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId(); }

const DpiLook& lookOf(const Theme& theme, HWND hwnd) { return theme.at(qelvo::windowDpi(hwnd)); }

// The skin's look for a window that now exists: fonts, owner-drawn buttons, list colours.
void finishWindow(const Theme& theme, HWND hwnd, WindowState& state) {
  if (takesSkinFont(state.role))
    SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(lookOf(theme, hwnd).font.get()), FALSE);
  switch (state.role) {
    case Role::pushButton: {
      HWND parent = GetParent(hwnd);
      // Our buttons are drawn where the system sends their drawing: the parent.
      if (!parent || !onThisThread(parent)) {
        unsubclass(hwnd, &state);
        return;
      }
      if (!stateOf(parent)) subclass(parent, Role::drawItemHost);
      const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
      state.isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      SetWindowLongPtrW(hwnd, GWL_STYLE, (style & ~static_cast<LONG_PTR>(BS_TYPEMASK)) | BS_OWNERDRAW);
      break;
    }
    case Role::listView:
      SendMessageW(hwnd, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(theme.skin.listBackground));
      SendMessageW(hwnd, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(theme.skin.listBackground));
      SendMessageW(hwnd, LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(theme.skin.listText));
      break;
    default:
      break;
  }
}

HFONT skinFontFor(const DpiLook& look, WPARAM requested) {
  LOGFONTW lf{};
  if (requested && GetObjectW(reinterpret_cast<HGDIOBJ>(requested), sizeof lf, &lf) == sizeof lf &&
      lf.lfWeight >= FW_SEMIBOLD)
    return look.boldFont.get();
  return look.font.get();
}

// After a DPI change: the skin's font of the new DPI, bold where it was bold.
void refreshFont(const Theme& theme, HWND hwnd) {
  const auto current = static_cast<WPARAM>(SendMessageW(hwnd, WM_GETFONT, 0, 0));
  HFONT wanted = skinFontFor(lookOf(theme, hwnd), current);
  if (reinterpret_cast<WPARAM>(wanted) != current) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(wanted), TRUE);
}

BOOL CALLBACK refreshChildFont(HWND hwnd, LPARAM lp) {
  const WindowState* state = stateOf(hwnd);
  if (state && takesSkinFont(state->role) && onThisThread(hwnd)) refreshFont(*reinterpret_cast<const Theme*>(lp), hwnd);
  return TRUE;
}

bool isSystemDefaultBrush(HBRUSH b) {
  return b == nullptr || b == GetSysColorBrush(COLOR_3DFACE) || b == GetSysColorBrush(COLOR_WINDOW);
}

// A child asks its parent how to paint. The parent's own answer wins unless it is
// the system default; then the skin answers.
LRESULT controlColour(const Theme& theme, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  HDC dc = reinterpret_cast<HDC>(wp);
  const COLORREF before = GetTextColor(dc);
  const LRESULT answer = callPrevious(hwnd, msg, wp, lp);
  const auto& s = theme.skin;
  COLORREF text = s.windowText, back = s.windowBackground;
  HBRUSH brush = theme.windowBrush.get();
  switch (msg) {
    case WM_CTLCOLOREDIT:
      text = s.editText, back = s.editBackground, brush = theme.editBrush.get();
      break;
    case WM_CTLCOLORLISTBOX:
      text = s.listText, back = s.listBackground, brush = theme.listBrush.get();
      break;
    case WM_CTLCOLORSCROLLBAR:
      return answer;
    default:
      break;
  }
  if (isSystemDefaultBrush(reinterpret_cast<HBRUSH>(answer))) {
    SetTextColor(dc, text);
    SetBkColor(dc, back);
    return reinterpret_cast<LRESULT>(brush);
  }
  if (GetTextColor(dc) == before) SetTextColor(dc, text);
  return answer;
}

LRESULT listCustomDraw(const Theme& theme, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(lp);
  const LRESULT answer = callPrevious(hwnd, msg, wp, lp);
  if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) return (answer & CDRF_SKIPDEFAULT) ? answer : answer | CDRF_NOTIFYITEMDRAW;
  if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && (answer & CDRF_SKIPDEFAULT) == 0) {
    const auto item = static_cast<WPARAM>(cd->nmcd.dwItemSpec);
    if (SendMessageW(cd->nmcd.hdr.hwndFrom, LVM_GETITEMSTATE, item, LVIS_SELECTED) & LVIS_SELECTED) {
      cd->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED | CDIS_FOCUS);
      cd->clrText = theme.skin.listSelectionText;
      cd->clrTextBk = theme.skin.listSelection;
    }
  }
  return answer;
}

void repaint(HWND hwnd) { InvalidateRect(hwnd, nullptr, TRUE); }

bool hasNonClientArea(HWND hwnd) {
  RECT window, client;
  if (!GetWindowRect(hwnd, &window) || !GetClientRect(hwnd, &client)) return true;
  return window.right - window.left != client.right || window.bottom - window.top != client.bottom;
}

// What every skinned window answers alike, whatever its role; nothing for a
// message left to the role's own handler.
std::optional<LRESULT> onAnyWindow(const Theme& theme, WindowState& state, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: {
      const LRESULT r = callPrevious(hwnd, msg, wp, lp);
      if (r != -1) finishWindow(theme, hwnd, state);  // may end our subclass: state is gone then
      return r;
    }
    case WM_SETFONT:
      if (takesSkinFont(state.role)) {
        wp = reinterpret_cast<WPARAM>(skinFontFor(lookOf(theme, hwnd), wp));
        // The control took this font when it was made: a control measures
        // itself again on every font, and a drop-down list moves its list.
        if (wp == static_cast<WPARAM>(SendMessageW(hwnd, WM_GETFONT, 0, 0))) {
          if (LOWORD(lp)) repaint(hwnd);
          return 0;
        }
      }
      return callPrevious(hwnd, msg, wp, lp);
    case kDpiChangedAfterParent:  // reaches controls of top-level windows not ours too
      if (takesSkinFont(state.role)) refreshFont(theme, hwnd);
      return callPrevious(hwnd, msg, wp, lp);
    case WM_NCPAINT:
      // Nothing lies outside the client area: the system would fetch the
      // window's region to draw nothing, at a round trip to its server under some systems.
      if (!hasNonClientArea(hwnd)) return 0;
      return std::nullopt;
    case WM_DRAWITEM: {  // our push buttons, drawn where the system sends their drawing: the parent
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lp);
      if (item && item->CtlType == ODT_BUTTON) {
        const WindowState* button = stateOf(item->hwndItem);
        if (button && button->role == Role::pushButton) {
          qelvo::skin::drawPushButton(theme, lookOf(theme, item->hwndItem), *item, {button->hot, button->isDefault});
          return TRUE;
        }
      }
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// A window that holds controls: it answers their colour requests, colours the
// selection of our list views, and gives its controls the skin's fonts anew at a new DPI.
std::optional<LRESULT> onContainer(const Theme& theme, Role role, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_INITDIALOG:
      if (role != Role::dialog) return std::nullopt;
      {
        const LRESULT r = callPrevious(hwnd, msg, wp, lp);
        qelvo::skin::fitMessageText(hwnd);
        return r;
      }
    case WM_DPICHANGED:
      if (role != Role::frame && role != Role::dialog) return std::nullopt;
      {
        // The window lays itself out for the new DPI first; then every control
        // takes the skin's font of its DPI, whatever font the window gave it.
        const LRESULT r = callPrevious(hwnd, msg, wp, lp);
        EnumChildWindows(hwnd, refreshChildFont, reinterpret_cast<LPARAM>(&theme));
        RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
        return r;
      }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
      return controlColour(theme, hwnd, msg, wp, lp);
    case WM_NOTIFY: {
      const auto* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr && hdr->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
        const WindowState* list = stateOf(hdr->hwndFrom);
        if (list && list->role == Role::listView) return listCustomDraw(theme, hwnd, msg, wp, lp);
      }
      return std::nullopt;
    }
    case WM_ERASEBKGND:
      if (role != Role::frame) return std::nullopt;
      {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wp), &rc, theme.windowBrush.get());
        return 1;
      }
    default:
      return std::nullopt;
  }
}

LRESULT onPushButton(WindowState& state, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:  // the drawing covers the whole button
      return 1;
    case BM_SETSTYLE:  // the dialog manager moves the default mark this way
      state.isDefault = (wp & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
      wp = (wp & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_OWNERDRAW;
      break;
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (state.isDefault ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case WM_MOUSEMOVE:
      if (!state.hot) {
        state.hot = true;
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
        TrackMouseEvent(&track);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      break;
    case WM_MOUSELEAVE:
      state.hot = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      break;
    default:
      break;
  }
  return callPrevious(hwnd, msg, wp, lp);
}

// WM_PAINT and WM_PRINTCLIENT of a control we draw ourselves with paint.
using Painter = void (*)(const Theme&, const DpiLook&, HWND, HDC) noexcept;
LRESULT paintWith(Painter paint, const Theme& theme, HWND hwnd, UINT msg, WPARAM wp) {
  if (msg == WM_PRINTCLIENT) {
    paint(theme, lookOf(theme, hwnd), hwnd, reinterpret_cast<HDC>(wp));
  } else {
    const PaintDC dc(hwnd);
    if (dc.get()) paint(theme, lookOf(theme, hwnd), hwnd, dc.get());
  }
  return 0;
}

LRESULT onGroupBox(const Theme& theme, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND: {
      // A parent that clips its children leaves the inside to us; otherwise it is the parent's.
      HWND parent = GetParent(hwnd);
      if (parent && (GetWindowLongPtrW(parent, GWL_STYLE) & WS_CLIPCHILDREN)) {
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(reinterpret_cast<HDC>(wp), &rc, theme.windowBrush.get());
      }
      return 1;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return paintWith(qelvo::skin::paintGroupBox, theme, hwnd, msg, wp);
    case WM_SETTEXT:
    case WM_ENABLE:
    case WM_UPDATEUISTATE: {  // the class may paint these directly: paint ours over
      const LRESULT r = callPrevious(hwnd, msg, wp, lp);
      repaint(hwnd);
      return r;
    }
    default:
      return callPrevious(hwnd, msg, wp, lp);
  }
}

LRESULT onDropDownList(const Theme& theme, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:  // the drawing covers the whole box
      return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      return paintWith(qelvo::skin::paintDropDownList, theme, hwnd, msg, wp);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEWHEEL:
    case WM_COMMAND:
    case CB_SETCURSEL:
    case CB_SELECTSTRING:
    case CB_RESETCONTENT:
    case CB_SHOWDROPDOWN:
    case WM_SETTEXT: {  // what may change the shown item, its focus or its look
      const LRESULT r = callPrevious(hwnd, msg, wp, lp);
      InvalidateRect(hwnd, nullptr, FALSE);
      return r;
    }
    default:
      return callPrevious(hwnd, msg, wp, lp);
  }
}

// The open list of a drop-down: a flat frame in the focus colour.
LRESULT onDropList(const Theme& theme, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  const LRESULT r = callPrevious(hwnd, msg, wp, lp);
  if (msg == WM_NCPAINT) qelvo::skin::paintFlatFrame(theme, lookOf(theme, hwnd), hwnd, true);
  return r;
}

// Edit boxes, list boxes and list views: a thin flat frame for the sunken edge,
// in the focus colour while an edit box has the focus.
LRESULT onFramedControl(const Theme& theme, Role role, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_NCPAINT:
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: {
      // Our frame covers the whole of an edit's edge; what else the system
      // draws there is scroll bars.
      const bool onlyEdge = msg == WM_NCPAINT && role == Role::edit &&
                            (GetWindowLongPtrW(hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)) == 0;
      const LRESULT r = onlyEdge ? 0 : callPrevious(hwnd, msg, wp, lp);
      const bool focused = msg == WM_SETFOCUS || (msg != WM_KILLFOCUS && GetFocus() == hwnd);
      qelvo::skin::paintFlatFrame(theme, lookOf(theme, hwnd), hwnd, focused && role == Role::edit);
      return r;
    }
    default:
      return callPrevious(hwnd, msg, wp, lp);
  }
}

LRESULT handle(const Theme& theme, WindowState& state, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (const auto answer = onAnyWindow(theme, state, hwnd, msg, wp, lp)) return *answer;
  const Role role = state.role;
  if (isContainer(role)) {
    if (const auto answer = onContainer(theme, role, hwnd, msg, wp, lp)) return *answer;
  }
  switch (role) {
    case Role::pushButton:
      return onPushButton(state, hwnd, msg, wp, lp);
    case Role::groupBox:
      return onGroupBox(theme, hwnd, msg, wp, lp);
    case Role::dropDownList:
      return onDropDownList(theme, hwnd, msg, wp, lp);
    case Role::dropList:
      return onDropList(theme, hwnd, msg, wp, lp);
    case Role::edit:
    case Role::listBox:
    case Role::listView:
      return onFramedControl(theme, role, hwnd, msg, wp, lp);
    default:
      return callPrevious(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK skinProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  WindowState* state = stateOf(hwnd);
  if (!state) return DefWindowProcW(hwnd, msg, wp, lp);
  if (msg == WM_NCDESTROY) {  // the last message: the window's state goes
    const WNDPROC previous = state->previous;
    if (isHead(hwnd)) SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previous));
    forget(hwnd, state);
    return CallWindowProcW(previous, hwnd, msg, wp, lp);
  }
  const Theme* theme = g_theme.load(std::memory_order_acquire);
  if (!theme || state->detached) return CallWindowProcW(state->previous, hwnd, msg, wp, lp);
  try {
    return handle(*theme, *state, hwnd, msg, wp, lp);
  } catch (...) {
    return callPrevious(hwnd, msg, wp, lp);
  }
}

LRESULT CALLBACK cbtProc(int code, WPARAM wp, LPARAM lp) noexcept {
  if (code == HCBT_CREATEWND && g_theme.load(std::memory_order_acquire)) {
    try {
      const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lp);
      const auto hwnd = reinterpret_cast<HWND>(wp);
      Role role;
      if (create && create->lpcs && create->lpcs->hwndParent != HWND_MESSAGE &&
          classify(hwnd, create->lpcs->style, role))
        subclass(hwnd, role);
    } catch (...) {
    }
  }
  return CallNextHookEx(nullptr, code, wp, lp);
}

void hookThread(DWORD thread) noexcept {
  const CriticalSection::Lock lock(g_hooksLock);
  for (const ThreadHook& h : g_hooks)
    if (h.thread == thread) return;
  try {
    UniqueHook hook(SetWindowsHookExW(WH_CBT, cbtProc, nullptr, thread));
    if (hook) g_hooks.push_back({thread, std::move(hook)});
  } catch (...) {  // no memory: that thread's windows keep the system's look
  }
}

void unhookThread(DWORD thread) noexcept {
  const CriticalSection::Lock lock(g_hooksLock);
  std::erase_if(g_hooks, [thread](const ThreadHook& h) { return h.thread == thread; });
}

// The threads of this process, from the system's list of every process and its
// threads. A tool-help snapshot holds the same list, but under some systems each
// step through it maps the snapshot anew: round trips to the server, three for
// each thread on the machine.
std::vector<DWORD> threadsOfThisProcess() {
  using Query = NTSTATUS(NTAPI*)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQuerySystemInformation")));
  if (!query) return {};
  constexpr NTSTATUS kTooSmall = static_cast<NTSTATUS>(0xC0000004L);  // STATUS_INFO_LENGTH_MISMATCH
  std::vector<std::uint64_t> buffer(64 * 1024 / sizeof(std::uint64_t));  // aligned for the records
  NTSTATUS status = kTooSmall;
  for (int tries = 0; tries < 4 && status == kTooSmall; ++tries) {
    ULONG needed = 0;
    const ULONG size = static_cast<ULONG>(buffer.size() * sizeof(std::uint64_t));
    status = query(SystemProcessInformation, buffer.data(), size, &needed);
    // Threads come and go between two calls: some room to spare.
    if (status == kTooSmall) buffer.resize((std::max<std::size_t>(needed, size) + 64 * 1024) / sizeof(std::uint64_t));
  }
  std::vector<DWORD> threads;
  if (status < 0) return threads;
  const auto* at = reinterpret_cast<const unsigned char*>(buffer.data());
  const auto self = static_cast<ULONG_PTR>(GetCurrentProcessId());
  for (;;) {
    const auto* process = reinterpret_cast<const SYSTEM_PROCESS_INFORMATION*>(at);
    if (reinterpret_cast<ULONG_PTR>(process->UniqueProcessId) == self) {
      const auto* thread = reinterpret_cast<const SYSTEM_THREAD_INFORMATION*>(process + 1);
      for (ULONG i = 0; i < process->NumberOfThreads; ++i)
        threads.push_back(static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(thread[i].ClientId.UniqueThread)));
      break;
    }
    if (process->NextEntryOffset == 0) break;
    at += process->NextEntryOffset;
  }
  return threads;
}

void hookExistingThreads() {
  hookThread(GetCurrentThreadId());
  for (DWORD thread : threadsOfThisProcess()) hookThread(thread);
}

// Windows that already exist on this thread (the attach usually runs while the
// main window is being created) get the skin now.
BOOL CALLBACK skinExistingChild(HWND hwnd, LPARAM lp) {
  const auto* theme = reinterpret_cast<const Theme*>(lp);
  Role role;
  if (onThisThread(hwnd) && classify(hwnd, GetWindowLongPtrW(hwnd, GWL_STYLE), role) && subclass(hwnd, role)) {
    if (WindowState* state = stateOf(hwnd)) finishWindow(*theme, hwnd, *state);
  }
  return TRUE;
}

BOOL CALLBACK skinExistingTopLevel(HWND hwnd, LPARAM lp) {
  skinExistingChild(hwnd, lp);
  EnumChildWindows(hwnd, skinExistingChild, lp);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
  return TRUE;
}

}  // namespace

extern "C" {

// Parses and copies the skin now; returns 1 when it was taken, 0 when rejected
// (then nothing changes). The text and the three numbers are accepted and unused.
__declspec(dllexport) std::int32_t WINAPI SkinH_AttachRes(const unsigned char* skin, std::int32_t size, const char*,
                                                          std::int32_t, std::int32_t, std::int32_t) noexcept {
  try {
    if (!skin || size <= 0) return 0;
    auto parsed = qelvo::skin::parseSkin(skin, static_cast<std::size_t>(size));
    if (!parsed) return 0;
    Theme* theme = Theme::create(*parsed).release();
    if (!theme) return 0;
    // Subclassed windows point into this module from now on: it must stay loaded.
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&g_theme), &pinned);
    // An earlier theme stays alive: another thread may be painting with it.
    g_theme.store(theme, std::memory_order_release);
    hookExistingThreads();
    EnumThreadWindows(GetCurrentThreadId(), skinExistingTopLevel, reinterpret_cast<LPARAM>(theme));
    return 1;
  } catch (...) {
    return 0;
  }
}

// The aero effect: the skin is drawn the same with it and without it, so there
// is nothing to switch. Takes any value and answers 1, as callers expect.
__declspec(dllexport) std::int32_t WINAPI SkinH_SetAero(std::int32_t) noexcept { return 1; }

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  switch (reason) {
    case DLL_THREAD_ATTACH:
      if (g_theme.load(std::memory_order_acquire)) hookThread(GetCurrentThreadId());
      break;
    case DLL_THREAD_DETACH:
      unhookThread(GetCurrentThreadId());
      break;
    case DLL_PROCESS_DETACH:
      // Only reached without an attach (the module is pinned by one), or at process end.
      if (reserved == nullptr) g_hooks.clear();
      break;
    default:
      break;
  }
  return TRUE;
}

}  // extern "C"

// Nothing escapes this library, so the verbose terminate handler (which drags the
// whole C++ demangler into the image) is never of use: a plain abort does.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
