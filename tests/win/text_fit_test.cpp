// Every window shows its whole text at 96, 120, 144 and 192 DPI. Each window is
// laid out at a DPI the way a move to a monitor of that DPI lays it out
// (WM_DPICHANGED), and each control's text is measured with the control's own
// font, the way the control draws it, against the room the control leaves it.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/main_window_win.h"
#include "base/control_text_win.h"
#include "base/dpi_scale.h"
#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "base/window_dpi_win.h"
#include "notices/notice_addresses.h"
#include "notices/update_notice_window_win.h"
#include "platform/input_actions_win.h"
#include "platform/timed_wait_win.h"
#include "script/script_model.h"
#include "scriptfiles/script_file_windows_win.h"
#include "tests/support/no_messages.h"
#include "ui/hypertext_box_win.h"
#include "ui/line_editor_win.h"
#include "ui/picture_name_dialog_win.h"
#include "ui/window_object_win.h"

namespace qelvo {
namespace {

constexpr int kDpis[] = {96, 120, 144, 192};

// Rectangles of the window design that are too small for their text in 宋体 at
// 96 DPI. They keep their size; the text is cut as it would be on Windows.
struct KnownShortRect {
  const wchar_t* window;
  int id;
  const wchar_t* reason;
};
constexpr KnownShortRect kKnownShortRects[] = {
    {L"main", static_cast<int>(Control::DelayLabel), L"23 px wide for two 12 px characters: 1 px of 时 is cut"},
};

const KnownShortRect* knownShort(const std::wstring& window, int id) {
  for (const KnownShortRect& k : kKnownShortRects)
    if (window == k.window && id == k.id) return &k;
  return nullptr;
}

// For the test's output, which is read as UTF-8.
std::string narrowUtf8(const std::wstring& wide) {
  std::string out(wide.size() * 3 + 1, '\0');
  out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                     out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

using test::NoMessages;

struct Fit {
  std::wstring what;  // class and id
  std::wstring text;
  SIZE room;
  SIZE needed;
  bool whole = true;  // every character laid out (the hypertext box)
  // What the text needs in 宋体 itself, where the font is a stand-in for it (Wine).
  std::optional<SIZE> neededInSongTi;
};

bool fitsIn(SIZE needed, SIZE room) { return needed.cx <= room.cx && needed.cy <= room.cy; }

// 宋体 is monospaced: a Chinese character (and full-width punctuation) one em
// wide, any other character half an em (rounded up at odd sizes), a line one em
// high. Text wraps between any two characters, as a label wraps Chinese.
SIZE songTiSize(std::wstring_view text, LONG em, LONG wrapWidth) {
  LONG widest = 0, lines = 0, x = 0;
  const auto endLine = [&] {
    widest = std::max(widest, x);
    ++lines;
    x = 0;
  };
  for (const wchar_t c : text) {
    if (c == L'\r') continue;
    if (c == L'\n') {
      endLine();
      continue;
    }
    const LONG w = c >= 0x2000 ? em : (em + 1) / 2;
    if (wrapWidth > 0 && x > 0 && x + w > wrapWidth) endLine();
    x += w;
  }
  if (x > 0 || lines == 0) endLine();
  return {widest, lines * em};
}

// Where the control's font is a stand-in for 宋体 (under Wine, AR PL UMing: a
// line taller, some advances rounded up), what the text needs in 宋体 itself.
std::optional<SIZE> inSongTi(HDC dc, HFONT font, const std::wstring& text, LONG wrapWidth) {
  LOGFONTW lf{};
  GetObjectW(font, sizeof lf, &lf);
  const LONG em = std::abs(lf.lfHeight);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SIZE chinese{};
  GetTextExtentPoint32W(dc, L"\x4e2d", 1, &chinese);
  if (tm.tmHeight == em && chinese.cx == em) return std::nullopt;  // 宋体's own metrics
  return songTiSize(text, em, wrapWidth);
}

SIZE drawnSize(HDC dc, const std::wstring& text, UINT flags, int width) {
  RECT r{0, 0, width, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags | DT_CALCRECT);
  return {r.right - r.left, r.bottom - r.top};
}

std::wstring className(HWND h) {
  wchar_t name[64] = {};
  GetClassNameW(h, name, 64);
  return name;
}

// What the control's text needs and the room it has, or nothing for controls
// without a text of their own (list view, file list, an empty box).
std::optional<Fit> measure(HWND control, int dpi) {
  const std::wstring cls = className(control);
  const LONG style = GetWindowLongW(control, GWL_STYLE);
  RECT client{};
  GetClientRect(control, &client);
  Fit fit{cls + L" " + std::to_wstring(GetDlgCtrlID(control)), windowText(control), {client.right, client.bottom},
          {0, 0}, true, std::nullopt};
  const WindowDC dc(control);
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  const SelectedObject selected(dc.get(), font);
  const int edge = scaleToDpi(3, dpi);  // a button's border and focus frame, a box's border and margin
  LONG wrapWidth = 0;
  if (cls == L"Static") {
    const bool wraps = (style & SS_TYPEMASK) == SS_LEFT;
    if (wraps) wrapWidth = client.right;
    fit.needed = drawnSize(dc.get(), fit.text, DT_NOPREFIX | DT_EXPANDTABS | (wraps ? DT_WORDBREAK : 0),
                           client.right);
  } else if (cls == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX) {
    // The caption sits in the top frame line, indented from both corners.
    fit.room.cx -= 2 * scaleToDpi(8, dpi);
    fit.needed = drawnSize(dc.get(), fit.text, DT_SINGLELINE | DT_NOPREFIX, 0);
  } else if (cls == L"Button") {
    fit.room = {client.right - 2 * edge, client.bottom - 2 * edge};
    fit.needed = drawnSize(dc.get(), fit.text, DT_SINGLELINE, 0);
  } else if (cls == L"Edit" && (style & ES_MULTILINE)) {
    return std::nullopt;  // it scrolls: the line editor's test shows its lines whole
  } else if (cls == L"Edit") {
    const auto margins = static_cast<DWORD>(SendMessageW(control, EM_GETMARGINS, 0, 0));
    fit.room.cx -= LOWORD(margins) + HIWORD(margins) + 1;  // and the caret after the last character
    fit.needed = drawnSize(dc.get(), fit.text, DT_SINGLELINE | DT_NOPREFIX, 0);
  } else if (cls == L"ComboBox") {
    // The widest item beside the drop button; the closed box takes its font's height itself.
    fit.room.cx -= systemMetricForDpi(SM_CXVSCROLL, dpi) + 2 * edge;
    fit.text.clear();
    const auto count = SendMessageW(control, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      std::wstring item(static_cast<size_t>(SendMessageW(control, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
      item.resize(static_cast<size_t>(SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
      const SIZE size = drawnSize(dc.get(), item, DT_SINGLELINE | DT_NOPREFIX, 0);
      if (size.cx > fit.needed.cx) {
        fit.needed = size;
        fit.text = item;
      }
    }
    fit.room.cy = fit.needed.cy;
  } else if (cls == L"QelvoHypertextBox") {
    std::wstring laid;
    for (const HypertextPiece& p : hypertextLayout(control)) {
      laid += widen(p.text);
      fit.needed.cx = std::max<LONG>(fit.needed.cx, p.rect.right);
      fit.needed.cy = std::max<LONG>(fit.needed.cy, p.rect.bottom);
    }
    std::wstring shown = fit.text;
    std::erase_if(shown, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    fit.whole = laid == shown;
  } else {
    return std::nullopt;
  }
  if (fit.text.empty()) return std::nullopt;
  if (cls != L"QelvoHypertextBox") fit.neededInSongTi = inSongTi(dc.get(), font, fit.text, wrapWidth);
  return fit;
}

std::string describe(const std::wstring& window, int dpi, const Fit& f) {
  char line[256];
  std::snprintf(line, sizeof line, " at %d DPI: room %ldx%ld, needed %ldx%ld%s", dpi, f.room.cx, f.room.cy,
                f.needed.cx, f.needed.cy, f.whole ? "" : ", not all laid out");
  if (f.neededInSongTi) {
    const size_t n = std::strlen(line);
    std::snprintf(line + n, sizeof line - n, " (in SimSun %ldx%ld)", f.neededInSongTi->cx, f.neededInSongTi->cy);
  }
  return narrowUtf8(window + L" " + f.what + L" «" + f.text + L"»") + line;
}

// Lays the window out at each DPI and checks every child's text against its room.
// Returns, for the record, one line per known short rectangle (at 96 DPI) and
// per text that is cut only in the stand-in face.
std::vector<std::string> checkWindow(const std::wstring& name, HWND window, SIZE outer96) {
  std::vector<std::string> notes;
  // The window as it opened: the design's outer size at the DPI it opened at.
  RECT opened{};
  GetWindowRect(window, &opened);
  const int openedDpi = windowDpi(window);
  EXPECT_EQ(opened.right - opened.left, scaleToDpi(outer96.cx, openedDpi)) << narrowUtf8(name) << " width";
  EXPECT_EQ(opened.bottom - opened.top, scaleToDpi(outer96.cy, openedDpi)) << narrowUtf8(name) << " height";
  for (const int dpi : kDpis) {
    RECT now{};
    GetWindowRect(window, &now);
    RECT suggested{now.left, now.top, now.left + scaleToDpi(outer96.cx, dpi), now.top + scaleToDpi(outer96.cy, dpi)};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT after{};
    GetWindowRect(window, &after);
    // A window larger than the screen is held to the screen's size.
    if (suggested.right - suggested.left <= GetSystemMetrics(SM_CXMAXTRACK) &&
        suggested.bottom - suggested.top <= GetSystemMetrics(SM_CYMAXTRACK)) {
      EXPECT_EQ(after.right - after.left, suggested.right - suggested.left) << narrowUtf8(name) << " at " << dpi;
      EXPECT_EQ(after.bottom - after.top, suggested.bottom - suggested.top) << narrowUtf8(name) << " at " << dpi;
    }
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      const std::optional<Fit> fit = measure(child, dpi);
      if (!fit) continue;
      const bool fitsAsDrawn = fit->whole && fitsIn(fit->needed, fit->room);
      const bool fits = fitsAsDrawn || (fit->whole && fit->neededInSongTi && fitsIn(*fit->neededInSongTi, fit->room));
      if (const KnownShortRect* k = knownShort(name, GetDlgCtrlID(child))) {
        if (dpi == 96) notes.push_back("known short rectangle: " + describe(name, dpi, *fit) + " - " + narrowUtf8(k->reason));
        continue;
      }
      EXPECT_TRUE(fits) << describe(name, dpi, *fit);
      if (fits && !fitsAsDrawn) notes.push_back("cut only in the stand-in face: " + describe(name, dpi, *fit));
    }
  }
  // Back to the system's DPI, for whatever the test does next.
  RECT now{};
  GetWindowRect(window, &now);
  const int dpi = windowDpi(window);
  RECT back{now.left, now.top, now.left + scaleToDpi(outer96.cx, dpi), now.top + scaleToDpi(outer96.cy, dpi)};
  SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&back));
  return notes;
}

void report(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}

// As long as a build's contact address may be (notices/CMakeLists.txt), in wide letters.
constexpr std::string_view kLongestContactAddress = "wwwwwww@wwww.com";

TEST(TextFit, MainWindowAtEveryDpi) {
  WindowsInputActions input;
  test::NoMessages messages;
  MainWindowServices services{input, messages, [] {}, false};
  services.contactAddress = kLongestContactAddress;  // the contact line at its longest
  MainWindow window(std::move(services));
  ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
  pumpPendingMessages();  // the hold row is made then
  ShowWindow(window.hwnd(), SW_SHOW);
  report(checkWindow(L"main", window.hwnd(), {670, 384}));
}

// Where each control of the main window lands, in the window's client area, at
// 96 and at 144 DPI: the window design's rectangles, those inside the group box
// moved by its origin (9, 6), the hold row off the window's left edge.
struct PlacedControl {
  Control id;
  ScaledBox at96;
  ScaledBox at144;
};
using C = Control;
constexpr PlacedControl kMainWindowPlaces[] = {
    {C::EditorGroup, {9, 6, 390, 293}, {14, 9, 585, 440}},
    {C::ScriptAreaLabel, {407, 9, 100, 12}, {611, 14, 150, 18}},
    {C::ScriptList, {405, 24, 248, 248}, {608, 36, 372, 372}},
    {C::RepeatLabel, {415, 280, 190, 24}, {623, 420, 285, 36}},
    {C::RepeatBox, {447, 282, 72, 20}, {671, 423, 108, 30}},
    {C::TrayButton, {572, 281, 80, 24}, {858, 422, 120, 36}},
    {C::StopButton, {332, 314, 62, 32}, {498, 471, 93, 48}},
    {C::RunButton, {408, 314, 62, 32}, {612, 471, 93, 48}},
    {C::DeleteButton, {466, 314, 62, 32}, {699, 471, 93, 48}},
    {C::SaveButton, {528, 314, 62, 32}, {792, 471, 93, 48}},
    {C::LoadButton, {591, 314, 62, 32}, {887, 471, 93, 48}},
    {C::BannerBox, {8, 306, 390, 42}, {12, 459, 585, 63}},
    {C::TapLabel, {26, 35, 24, 24}, {39, 53, 36, 36}},
    {C::KeyBox, {57, 39, 72, 20}, {86, 59, 108, 30}},
    {C::TapOnceLabel, {151, 37, 32, 24}, {227, 56, 48, 36}},
    {C::InsertTapButton, {284, 36, 72, 24}, {426, 54, 108, 36}},
    {C::ClickLabel, {25, 66, 24, 32}, {38, 99, 36, 48}},
    {C::MouseButtonBox, {57, 72, 72, 20}, {86, 108, 108, 30}},
    {C::ClickOnceLabel, {143, 71, 100, 24}, {215, 107, 150, 36}},
    {C::InsertClickButton, {284, 69, 72, 24}, {426, 104, 108, 36}},
    {C::DelayLabel, {26, 108, 23, 16}, {39, 162, 35, 24}},
    {C::DelayBox, {57, 106, 72, 20}, {86, 159, 108, 30}},
    {C::MillisecondsLabel, {143, 103, 40, 24}, {215, 155, 60, 36}},
    {C::DelayHintLabel, {169, 103, 88, 24}, {254, 155, 132, 36}},
    {C::InsertDelayButton, {284, 103, 72, 24}, {426, 155, 108, 36}},
    {C::MoveLabel, {25, 138, 242, 24}, {38, 207, 363, 36}},
    {C::CoordinateBox, {96, 139, 120, 20}, {144, 209, 180, 30}},
    {C::InsertMoveButton, {284, 137, 72, 24}, {426, 206, 108, 36}},
    {C::CaptureHintLabel, {20, 183, 395, 63}, {30, 275, 593, 95}},
    {C::EndKeyHintLabel, {20, 254, 363, 13}, {30, 381, 545, 20}},
    {C::ContactLabel, {21, 274, 284, 14}, {32, 411, 426, 21}},
    {C::HoldLabel, {-340, 172, 32, 24}, {-510, 258, 48, 36}},
    {C::HoldKeyBox, {-302, 174, 72, 20}, {-453, 261, 108, 30}},
    {C::HoldSecondsBox, {-217, 173, 80, 20}, {-326, 260, 120, 30}},
    {C::SecondsLabel, {-127, 173, 16, 20}, {-191, 260, 24, 30}},
    {C::InsertHoldButton, {-79, 171, 72, 24}, {-119, 257, 108, 36}},
};

TEST(DpiLayout, MainWindowControlsFollowTheDpi) {
  WindowsInputActions input;
  test::NoMessages messages;
  MainWindow window(MainWindowServices{input, messages, [] {}, false});
  ASSERT_NE(window.create(GetModuleHandleW(nullptr)), nullptr);
  pumpPendingMessages();  // the hold row is made then
  ASSERT_EQ(std::size(kMainWindowPlaces), kMainWindowControls.size());
  for (const int dpi : {144, 96}) {
    RECT suggested{10, 20, 10 + scaleToDpi(kMainWindowWidth, dpi), 20 + scaleToDpi(kMainWindowHeight, dpi)};
    SendMessageW(window.hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    for (const PlacedControl& place : kMainWindowPlaces) {
      const ControlSpec& c = controlSpec(place.id);
      const ScaledBox want = dpi == 96 ? place.at96 : place.at144;
      RECT r{};
      GetWindowRect(window.control(c.id), &r);
      MapWindowPoints(nullptr, window.hwnd(), reinterpret_cast<POINT*>(&r), 2);
      EXPECT_EQ(r.left, want.x) << narrowUtf8(std::wstring(c.name)) << " at " << dpi;
      EXPECT_EQ(r.top, want.y) << narrowUtf8(std::wstring(c.name)) << " at " << dpi;
      EXPECT_EQ(r.right - r.left, want.width) << narrowUtf8(std::wstring(c.name)) << " at " << dpi;
      // A drop-down list sets its own closed height from its font.
      if (c.kind != ControlKind::DropDownList && c.kind != ControlKind::HypertextBox) {
        EXPECT_EQ(r.bottom - r.top, want.height) << narrowUtf8(std::wstring(c.name)) << " at " << dpi;
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(window.control(c.id), WM_GETFONT, 0, 0)), sizeof font,
                   &font);
        EXPECT_EQ(font.lfHeight, dpi == 96 ? -12 : -18) << narrowUtf8(std::wstring(c.name)) << " at " << dpi;
      }
    }
    // The list's one column still leaves the scroll bar's room.
    RECT list{};
    GetClientRect(window.control(Control::ScriptList), &list);
    EXPECT_EQ(SendMessageW(window.control(Control::ScriptList), LVM_GETCOLUMNWIDTH, 0, 0),
              list.right - systemMetricForDpi(SM_CXVSCROLL, dpi));
  }
}

// The modal windows are checked from a timer of their own modal loop, then closed.
struct ModalCheck {
  static inline const wchar_t* className = nullptr;
  static inline const wchar_t* name = nullptr;
  static inline SIZE outer96{};
  static inline bool seen = false;
  static inline std::vector<std::string> known;

  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND window = FindWindowW(className, nullptr);
    if (!window || !IsWindowVisible(window)) return;
    KillTimer(nullptr, id);
    seen = true;
    known = checkWindow(name, window, outer96);
    PostMessageW(window, WM_CLOSE, 0, 0);
  }

  template <typename Open>
  static void run(const wchar_t* cls, const wchar_t* windowName, SIZE size, Open open) {
    className = cls;
    name = windowName;
    outer96 = size;
    seen = false;
    const UINT_PTR timer = SetTimer(nullptr, 0, 30, tick);
    open();
    KillTimer(nullptr, timer);
    EXPECT_TRUE(seen) << narrowUtf8(windowName);
    report(known);
  }
};

TEST(TextFit, SaveLoadAndNoticeWindowsAtEveryDpi) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ScriptModel script;
  test::NoMessages messages;
  ModalCheck::run(L"QelvoSaveScriptWindow", L"save", {272, 122},
                  [&] { openSaveScriptWindow(owner, script, messages); });
  ModalCheck::run(L"QelvoLoadScriptWindow", L"load", {380, 114},
                  [&] { openLoadScriptWindow(owner, script, messages); });
  ModalCheck::run(L"QelvoUpdateNotice", L"notice", {231, 112},
                  [&] { showUpdateNotice(owner, kDownloadSiteName, kDownloadUrl); });
  DestroyWindow(owner);
}

TEST(TextFit, LineEditorAtEveryDpi) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ModalCheck::run(L"QelvoLineEditorWindow", L"line editor", {460, 372},
                  [&] { editScriptLine(owner, "按键盘F1键两次", readLine); });
  DestroyWindow(owner);
}

TEST(TextFit, PictureNameWindowAtEveryDpi) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  const uint32_t pixels[] = {0, 0};  // only the size is read: nothing is saved
  test::NoMessages messages;
  ModalCheck::run(L"QelvoPictureNameWindow", L"picture name", {380, 160},
                  [&] { savePictureAs(owner, PixelView{pixels, 2000, 1000, 0}, L"unused", messages); });
  DestroyWindow(owner);
}

}  // namespace
}  // namespace qelvo
