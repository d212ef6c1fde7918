// The banner box drawing its markup subset, its links, and the update notice
// window, all in real windows of this process.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/gbk_text_win.h"
#include "notices/notice_addresses.h"
#include "notices/update_notice_window_win.h"
#include "ui/hypertext_box_win.h"
#include "ui/hypertext_markup.h"

namespace qelvo {
namespace {

// Each test gets a fresh box in a parent window that is never shown, plus a link opener that
// records addresses in opened_ instead of opening them. Tests feed markup through setContent, look
// up the laid-out pieces by their text, then either send mouse messages at their rectangles or
// have the box paint into a bitmap.
class HypertextBox : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 420, 80, nullptr, nullptr, nullptr, nullptr);
    // The 390 by 42 size given here is what the wrapping test compares piece rectangles with, so
    // change both together.
    box_ = createHypertextBox(parent_, 8, 8, 390, 42, 100);
    ASSERT_TRUE(box_);
    opened_.clear();
    // The opener is set without naming a box and captures this fixture, so the one it replaces is
    // kept for TearDown to put back.
    previous_ = setHypertextLinkOpener([this](const std::wstring& url) { opened_.push_back(url); });
  }
  void TearDown() override {
    setHypertextLinkOpener(previous_);
    DestroyWindow(parent_);
  }

  // Looks a piece up in the layout taken by the last setContent.
  const HypertextPiece* piece(std::string_view text) const {
    // Needs the exact text, leading blanks included, and returns the first match. The pointer goes
    // into layout_, so the next setContent invalidates it.
    for (const HypertextPiece& p : layout_)
      if (p.text == text) return &p;
    return nullptr;
  }

  std::string dump() const {
    std::string out;
    for (const HypertextPiece& p : layout_)
      out += "[" + p.text + "] at " + std::to_string(p.rect.left) + "," + std::to_string(p.rect.top) + "\n";
    return out;
  }

  // Takes the layout anew after the change, so that piece() and click() work with the rectangles
  // of the current markup. Tests that call setHypertextContent directly leave layout_ as it was.
  void setContent(std::string_view markup) {
    setHypertextContent(box_, markup);
    layout_ = hypertextLayout(box_);
  }

  // Presses at the centre of one piece and releases at the centre of another; pass the same piece
  // twice for an ordinary click. SendMessageW returns only after the box has handled the message,
  // so opened_ can be checked straight afterwards.
  void click(const HypertextPiece& down, const HypertextPiece& up) {
    const auto at = [](const HypertextPiece& p) {
      return MAKELPARAM((p.rect.left + p.rect.right) / 2, (p.rect.top + p.rect.bottom) / 2);
    };
    SendMessageW(box_, WM_LBUTTONDOWN, MK_LBUTTON, at(down));
    SendMessageW(box_, WM_LBUTTONUP, 0, at(up));
  }

  // The box as it paints itself, as 0x00RRGGBB pixels.
  std::vector<uint32_t> pixels(int& width, int& height) {
    RECT rc;
    GetClientRect(box_, &rc);
    width = rc.right;
    height = rc.bottom;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down, so pixel (x, y) is found at y * width + x. At
    // 32 bits a pixel the rows need no padding either.
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    // The parent is not visible, so there is nothing on screen to read back; the box is asked to
    // draw into the memory DC instead.
    SendMessageW(box_, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    // GDI may batch its drawing, so it has to be finished before the bitmap's memory is read
    // directly.
    GdiFlush();
    const auto* p = static_cast<const uint32_t*>(bits);
    // The pixels are copied out here because deleting the bitmap also frees the memory behind
    // bits.
    std::vector<uint32_t> out(p, p + width * height);
    // A bitmap cannot be deleted properly while it is still selected into a DC, so the old one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return out;
  }

  HWND parent_ = nullptr;
  HWND box_ = nullptr;
  std::vector<HypertextPiece> layout_;
  std::vector<std::wstring> opened_;
  HypertextLinkOpener previous_;
};

TEST_F(HypertextBox, DrawsTheMarkupSubset) {
  setContent("<b>Bold</b> <i>It</i> <u>Un</u> <font color=#ff0000 size=5>Red</font><br>"
                            "<a href=\"http://example.com/\">web</a> &lt;script&gt;");
  const HypertextPiece* bold = piece("Bold");
  const HypertextPiece* red = piece("Red");
  const HypertextPiece* web = piece("web");
  // The escaped brackets come out as plain text, and the piece starts with the blank that followed
  // the link.
  ASSERT_TRUE(bold && red && web && piece("It") && piece("Un") && piece(" <script>"));
  EXPECT_TRUE(bold->bold && !bold->italic);
  EXPECT_TRUE(piece("It")->italic);
  EXPECT_TRUE(piece("Un")->underline);
  EXPECT_EQ(red->color, RGB(255, 0, 0));
  EXPECT_GT(red->pixelHeight, bold->pixelHeight);
  EXPECT_EQ(web->color, RGB(0, 0, 238));
  EXPECT_TRUE(web->underline);
  EXPECT_EQ(web->href, "http://example.com/");
  EXPECT_GE(web->rect.top, red->rect.bottom - 1) << "<br> starts a new line";
  EXPECT_EQ(bold->rect.bottom, piece("It")->rect.bottom) << "one baseline per line";

  // The pixels agree: red ink inside the red word, blue under the link, plain
  // background elsewhere.
  int w = 0, h = 0;
  const std::vector<uint32_t> px = pixels(w, h);
  // Counts the pixels of a rectangle that satisfy pred, clipped to the bitmap so that a piece
  // reaching past the box does not read outside px.
  const auto count = [&](const RECT& r, auto pred) {
    int n = 0;
    for (int y = std::max<LONG>(r.top, 0); y < std::min<LONG>(r.bottom, h); ++y)
      for (int x = std::max<LONG>(r.left, 0); x < std::min<LONG>(r.right, w); ++x) n += pred(px[y * w + x]);
    return n;
  };
  // The limits leave room for smoothed glyph edges: only pixels close to the full colour count,
  // such as 0xFF0000 for red.
  const auto red8 = [](uint32_t c) { return (c >> 16 & 0xFF) > 200 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80; };
  const auto blue8 = [](uint32_t c) { return (c & 0xFF) > 200 && (c >> 16 & 0xFF) < 80 && (c >> 8 & 0xFF) < 80; };
  const auto dark = [](uint32_t c) { return (c >> 16 & 0xFF) < 80 && (c >> 8 & 0xFF) < 80 && (c & 0xFF) < 80; };
  EXPECT_GT(count(red->rect, red8), 5);
  EXPECT_EQ(count(bold->rect, red8), 0);
  EXPECT_GT(count(bold->rect, dark), 5);
  EXPECT_GT(count(web->rect, blue8), 5);
  // A strip over the full height of the box, starting 200 pixels right of the link, where neither
  // line of text should reach.
  const RECT right{web->rect.right + 200, 0, w, h};
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  // A COLORREF keeps red in its lowest byte, while the bitmap's pixels keep blue there, so the
  // channels are put together again in the bitmap's order.
  const uint32_t background = GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face);
  EXPECT_EQ(count(right, [&](uint32_t c) { return (c & 0xFFFFFF) != background; }), 0);
}

TEST_F(HypertextBox, OpensOnlyWebLinksAndOnlyOnAClick) {
  setContent("<a href=\"http://example.com/a\">web</a> <a href='https://example.com/b'>safe</a> "
                            "<a href=\"javascript:alert(1)\">js</a> <a href=file:///C:/windows/notepad.exe>file</a> "
                            "<a>none</a> plain");
  const HypertextPiece* web = piece("web");
  const HypertextPiece* safe = piece("safe");
  const HypertextPiece* js = piece("js");
  const HypertextPiece* file = piece("file");
  const HypertextPiece* plain = piece(" none plain");  // <a> without href is plain text
  ASSERT_TRUE(web && safe && js && file && plain) << dump();
  // None of these three may reach the opener: two have schemes other than http and https, and the
  // third is no link at all.
  click(*js, *js);
  click(*file, *file);
  click(*plain, *plain);
  click(*web, *js);  // pressed on one link, released on another
  EXPECT_TRUE(opened_.empty());
  SendMessageW(box_, WM_LBUTTONUP, 0, MAKELPARAM(web->rect.left + 1, web->rect.top + 1));  // no press
  EXPECT_TRUE(opened_.empty());
  click(*web, *web);
  click(*safe, *safe);
  EXPECT_EQ(opened_, (std::vector<std::wstring>{L"http://example.com/a", L"https://example.com/b"}));
}

TEST_F(HypertextBox, ContentIsReplacedAsAWholeAndWrapsInsideTheBox) {
  setHypertextContent(box_, "first");
  setHypertextContent(box_, "欢迎使用本软件，这是一段很长的中文公告文字，用来检查自动换行是否发生在方框之内。"
                            "http://example.com/a/very/long/address/that/cannot/fit/on/one/line/of/the/box");
  const std::vector<HypertextPiece> layout = hypertextLayout(box_);
  std::string shown;
  LONG lowest = 0;
  for (const HypertextPiece& p : layout) {
    shown += p.text;
    EXPECT_LE(p.rect.right, 390) << p.text;
    lowest = std::max(lowest, p.rect.bottom);
  }
  EXPECT_EQ(shown.find("first"), std::string::npos);
  EXPECT_NE(shown.find("http://example.com/a/very/long/"), std::string::npos);
  // With pieces 12 pixels high, the lowest edge has to lie below 24, which two lines of that
  // height could not reach.
  EXPECT_GT(lowest, 2 * layout.front().pixelHeight) << "the text takes several lines";
  wchar_t text[64];
  setHypertextContent(box_, "<b>一</b>&amp;<br><script>x</script>二");
  // The five characters are 一, &, the CR and LF that <br> becomes, and 二. The script element adds
  // nothing, not even its content.
  EXPECT_EQ(GetWindowTextLengthW(box_), 5);
  GetWindowTextW(box_, text, 64);
  EXPECT_STREQ(text, L"一&\r\n二");
  // Room for three characters means two of text and the terminating null, so the copy stops before
  // the line break.
  GetWindowTextW(box_, text, 3);
  EXPECT_STREQ(text, L"一&");
  setHypertextContent(box_, "");
  EXPECT_TRUE(hypertextLayout(box_).empty());
  EXPECT_EQ(GetWindowTextLengthW(box_), 0);

  // A page-sized banner lays out only the lines the box can show, and the box
  // keeps only the first 64 KiB of its markup.
  std::string huge;
  while (huge.size() < (4u << 20)) huge += "广告 ad ";
  setHypertextContent(box_, huge);
  const std::vector<HypertextPiece> visible = hypertextLayout(box_);
  ASSERT_FALSE(visible.empty());
  // Only the top edge is checked, since the last visible line may be cut off by the bottom of the
  // box.
  for (const HypertextPiece& p : visible) EXPECT_LT(p.rect.top, 42);
  // The markup has no tags or entities, so the window text should be the capped markup itself,
  // merely widened.
  EXPECT_EQ(static_cast<size_t>(GetWindowTextLengthW(box_)), widen(cappedMarkup(huge)).size());
  // The cap counts bytes, and a Chinese character takes several bytes in the markup but one wide
  // character here, so the length stays below it.
  EXPECT_LT(static_cast<size_t>(GetWindowTextLengthW(box_)), kMaxHypertextMarkup);
}

// What the notice looked like while it was open. The members are static because a timer callback
// gets no pointer of the caller's; they keep their values from one test to the next.
struct NoticeSnapshot {
  static inline HWND other = nullptr;
  static inline bool seen = false;
  static inline bool otherEnabled = true;
  static inline std::wstring title, label;
  static inline RECT windowRect{}, labelRect{}, linkRect{};
  static inline LONG style = 0;
  static inline std::vector<HypertextPiece> link;

  static void CALLBACK tick(HWND, UINT, UINT_PTR id, DWORD) {
    HWND notice = FindWindowW(L"QelvoUpdateNotice", nullptr);
    // The timer keeps running until the notice is there and visible, so an early tick simply
    // leaves the work to a later one.
    if (!notice || !IsWindowVisible(notice)) return;
    KillTimer(nullptr, id);
    seen = true;
    // Has to be read while the notice is open, as the owner's state may change again once it
    // closes.
    otherEnabled = IsWindowEnabled(other) != FALSE;
    wchar_t buf[256] = {};
    GetWindowTextW(notice, buf, 256);
    title = buf;
    GetWindowTextW(GetDlgItem(notice, 1), buf, 256);
    label = buf;
    GetWindowRect(notice, &windowRect);
    const auto childRect = [&](int id2) {
      RECT r{};
      GetWindowRect(GetDlgItem(notice, id2), &r);
      // Converts from screen to the notice's client coordinates, treating the RECT as its two
      // corner points.
      MapWindowPoints(nullptr, notice, reinterpret_cast<POINT*>(&r), 2);
      return r;
    };
    labelRect = childRect(1);
    linkRect = childRect(2);
    style = GetWindowLongW(notice, GWL_STYLE);
    link = hypertextLayout(GetDlgItem(notice, 2));
    // Posted rather than sent, so this callback returns before the notice handles its closing.
    PostMessageW(notice, WM_CLOSE, 0, 0);
  }
};

TEST(UpdateNotice, IsACentredModalWindowWithTheLabelAndTheLink) {
  HWND other = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  NoticeSnapshot::other = other;
  // A timer without a window is served by this thread's message loop. It must be set before
  // showUpdateNotice, which returns only after the notice has closed and whose loop runs the
  // ticks.
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, NoticeSnapshot::tick);
  showUpdateNotice(other, "测试下载站", kDownloadUrl);
  // Stops the timer in case no tick ever found the notice; after a successful snapshot it is
  // already gone.
  KillTimer(nullptr, timer);
  ASSERT_TRUE(NoticeSnapshot::seen);
  EXPECT_FALSE(NoticeSnapshot::otherEnabled);
  EXPECT_TRUE(IsWindowEnabled(other));
  EXPECT_EQ(NoticeSnapshot::title, L"更新提示：");
  EXPECT_EQ(NoticeSnapshot::label,
            L"  Qelvo有新版本，如需更新请访问测试下载站搜索“Qelvo”、或者直接点击以下地址下载新版本Qelvo。");
  const RECT& w = NoticeSnapshot::windowRect;
  EXPECT_EQ(w.right - w.left, 231);
  EXPECT_EQ(w.bottom - w.top, 112);
  // Integer halving can cost a pixel: on a screen 1920 wide, a left edge of 844 gives a right edge
  // of 1075 and a centre of 959, not 960.
  EXPECT_NEAR((w.left + w.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((w.top + w.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  EXPECT_EQ(NoticeSnapshot::labelRect.left, 0);
  EXPECT_EQ(NoticeSnapshot::labelRect.top, 8);
  EXPECT_EQ(NoticeSnapshot::labelRect.right, 224);
  EXPECT_EQ(NoticeSnapshot::labelRect.bottom, 48);
  // The link starts where the label ends, at 48, and has the same width of 224.
  EXPECT_EQ(NoticeSnapshot::linkRect.top, 48);
  EXPECT_EQ(NoticeSnapshot::linkRect.bottom - NoticeSnapshot::linkRect.top, 32);
  EXPECT_EQ(NoticeSnapshot::linkRect.right - NoticeSnapshot::linkRect.left, 224);
  const LONG s = NoticeSnapshot::style;
  EXPECT_TRUE((s & WS_SYSMENU) && (s & WS_CAPTION));
  EXPECT_FALSE(s & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  std::string linkText;
  // The address may wrap into several pieces, so their texts are joined before comparing, and each
  // piece must carry the whole address as its target.
  for (const HypertextPiece& p : NoticeSnapshot::link) {
    linkText += p.text;
    EXPECT_EQ(p.href, kDownloadUrl);
  }
  EXPECT_EQ(linkText, kDownloadUrl);
  EXPECT_EQ(FindWindowW(L"QelvoUpdateNotice", nullptr), nullptr);
  DestroyWindow(other);
}

TEST(UpdateNotice, LeavesAnOwnerThatAnotherModalWindowDisabledDisabled) {
  // The notice may arrive while the save or load window holds the main window
  // disabled: closing the notice must not hand the main window back early.
  HWND other = CreateWindowExW(0, L"STATIC", L"main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  EnableWindow(other, FALSE);
  NoticeSnapshot::other = other;
  // Cleared because an earlier test may have left it true, which would let the check below pass
  // without a new snapshot.
  NoticeSnapshot::seen = false;
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, NoticeSnapshot::tick);
  showUpdateNotice(other, "测试下载站", kDownloadUrl);
  KillTimer(nullptr, timer);
  ASSERT_TRUE(NoticeSnapshot::seen);
  EXPECT_FALSE(IsWindowEnabled(other));
  DestroyWindow(other);
}

}  // namespace
}  // namespace qelvo
