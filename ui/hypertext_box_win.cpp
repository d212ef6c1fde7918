/*
 * Draws parsed markup in a child window and opens its links. New content is parsed into runs and
 * only marked dirty; the next paint, hit test or layout query breaks the runs into positioned
 * pieces. Painting and mouse handling both go from a piece back to its run by index, so laid
 * pieces may be read only after ensureLayout has matched them to the current runs. One BoxState
 * per window, kept in the window's user data, carries all of this.
 */
#include "ui/hypertext_box_win.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "base/dpi_scale.h"
#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "base/unique_handle_win.h"
#include "platform/system_functions_win.h"
#include "ui/hypertext_markup.h"
#include "ui/window_object_win.h"

namespace qelvo {
namespace {

constexpr wchar_t kClassName[] = L"QelvoHypertextBox";
constexpr COLORREF kLinkColor = RGB(0, 0, 238);
// Pixel heights at 96 DPI for <font size=1..7>; 3 is the dialog text size.
constexpr std::array<int, 7> kSizePixels{10, 11, 12, 14, 18, 24, 32};

struct FontKey {
  int size;
  bool bold, italic, underline;
  friend bool operator==(const FontKey&, const FontKey&) = default;
};

// While its line is being filled, a piece's rectangle reaches from 0 down to the font's height;
// finishLine then moves it to its real place.
struct Laid {
  RECT rect;
  std::wstring text;
  size_t run;  // index into runs
  int ascent;
};

struct BoxState {
  HWND window = nullptr;
  bool ownedByWindow = false;  // from a successful creation on; freed with the window
  std::vector<HypertextRun> runs;
  std::wstring plainText;  // what the box shows, for WM_GETTEXT
  std::vector<Laid> laid;
  // Set whenever the runs, the DPI or the window size change, and cleared by ensureLayout once the
  // pieces are rebuilt.
  bool dirty = true;
  int laidWidth = -1;
  int laidHeight = -1;
  // A copy and not a pointer into runs, because new content may replace them while the button is
  // down.
  std::string pressedHref;
  bool pressed = false;
  int dpi = kLayoutDpi;
  std::vector<std::pair<FontKey, UniqueGdiObject>> fonts;  // at dpi

  // Makes a font at its first use and keeps it for later calls. The list still owns the handle, so
  // callers must not delete it, and it becomes invalid when setHypertextDpi clears the list.
  HFONT font(const FontKey& key) {
    for (auto& [k, f] : fonts)
      if (k == key) return static_cast<HFONT>(f.get());
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LOGFONTW lf{};
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
      lf = metrics.lfMessageFont;
    else
      GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    // Size 3 takes index 2, so 12 pixels at 96 DPI and 18 at 144. Sizes outside 1 to 7 are clamped
    // before they index the table.
    lf.lfHeight = -scaleToDpi(kSizePixels[static_cast<size_t>(std::clamp(key.size, 1, 7) - 1)], dpi);
    lf.lfWidth = 0;
    lf.lfWeight = key.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = key.italic;
    lf.lfUnderline = key.underline;
    fonts.emplace_back(key, UniqueGdiObject(CreateFontIndirectW(&lf)));
    return static_cast<HFONT>(fonts.back().second.get());
  }

  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp);
  // Until creation succeeds, the unique_ptr in createHypertextBox owns the state; freeing it here
  // as well would delete it twice.
  void onFinalMessage() {
    if (ownedByWindow) delete this;
  }
};

// Links are underlined whatever their style says. Layout and paint both take their font from this
// key, so text is drawn in the font it was measured with.
FontKey fontKeyOf(const HypertextRun& run) {
  return {run.style.size, run.style.bold, run.style.italic, run.style.underline || !run.href.empty()};
}

HypertextLinkOpener& linkOpener() {
  static HypertextLinkOpener opener = [](const std::wstring& url) {
    const ShellFunctions& shell = shellFunctions();
    if (!shell.usable) return;
    // The shell may hand the address to a COM handler: give it an apartment.
    const ComFunctions& com = comFunctions();
    const HRESULT hr = com.usable ? com.CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)
                                  : E_FAIL;
    shell.ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // S_FALSE, for a thread that already has this apartment, is a success too and needs its
    // matching CoUninitialize; a failed call must not be balanced.
    if (SUCCEEDED(hr)) com.CoUninitialize();
  };
  return opener;
}

BoxState* stateOf(HWND box) { return reinterpret_cast<BoxState*>(GetWindowLongPtrW(box, GWLP_USERDATA)); }

// Digits and punctuation count as well, so "a,b." wraps as one word, while a blank is placed by
// itself.
bool isAsciiWordChar(wchar_t c) { return c > L' ' && c < 0x80; }

// Greedy line filling: Chinese characters break anywhere, ASCII words at blanks,
// and a word wider than the box is broken between its characters.
class Layout {
 public:
  Layout(BoxState& st, HDC dc, int width, int height)
      : st_(st), dc_(dc), width_(std::max(width, 1)), height_(height) {}

  // Lines below the box are never laid out: the box does not scroll, and a
  // huge page costs no more than what fits.
  void run() {
    st_.laid.clear();
    SelectedObject font(dc_, GetStockObject(DEFAULT_GUI_FONT));
    for (size_t r = 0; r < st_.runs.size() && y_ < height_; ++r) {
      const HypertextRun& run = st_.runs[r];
      font.select(st_.font(fontKeyOf(run)));
      TEXTMETRICW tm{};
      GetTextMetricsW(dc_, &tm);
      // The break's font height is noted before the line ends, so an empty line still takes up
      // space; without it, two breaks in a row would look like one.
      if (run.lineBreak) {
        noteHeight(tm);
        newLine();
        continue;
      }
      const std::wstring text = widen(run.text);
      for (size_t i = 0; i < text.size() && y_ < height_;) {
        size_t j = i + 1;
        if (isAsciiWordChar(text[i]))
          while (j < text.size() && isAsciiWordChar(text[j])) ++j;
        place(r, tm, std::wstring_view(text).substr(i, j - i));
        i = j;
      }
    }
    // No break follows the last line, so its pieces are still waiting to be positioned.
    finishLine();
  }

 private:
  int widthOf(std::wstring_view s) {
    SIZE size{};
    GetTextExtentPoint32W(dc_, s.data(), static_cast<int>(s.size()), &size);
    return size.cx;
  }

  // Puts one unbreakable bit of text at the current position, wrapping first if it doesn't fit. In
  // a box 100 wide, a word of 24 at x 90 would reach 114 and so starts the next line; at x 0 it
  // stays, since wrapping again would gain nothing.
  void place(size_t r, const TEXTMETRICW& tm, std::wstring_view atom) {
    int w = widthOf(atom);
    if (x_ + w > width_ && x_ > 0) {
      if (atom == L" ") return;  // a blank at a wrap disappears
      newLine();
    }
    // The recursion is one level deep, as single characters skip this branch. A character wider
    // than the box is placed all the same, so the text always moves forward.
    if (w > width_ && atom.size() > 1) {
      for (size_t k = 0; k < atom.size() && y_ < height_; ++k) place(r, tm, atom.substr(k, 1));
      return;
    }
    noteHeight(tm);
    // Touching text of the same run grows the last piece, so a stretch of words becomes one piece
    // and one drawing call.
    if (!line_.empty() && line_.back().run == r && line_.back().rect.right == x_) {
      line_.back().text += atom;
      line_.back().rect.right += w;
    } else {
      line_.push_back(Laid{RECT{x_, 0, x_ + w, static_cast<LONG>(tm.tmHeight)}, std::wstring(atom), r,
                           static_cast<int>(tm.tmAscent)});
    }
    x_ += w;
  }

  // The two maxima are kept apart because fonts share a baseline: ascent 20 with descent 4, beside
  // ascent 10 with descent 6, needs a line of 26.
  void noteHeight(const TEXTMETRICW& tm) {
    ascent_ = std::max(ascent_, static_cast<int>(tm.tmAscent));
    descent_ = std::max(descent_, static_cast<int>(tm.tmDescent));
  }

  // Moves the pieces onto the common baseline. With y_ 0 and a line ascent of 20, a piece of
  // ascent 10 and height 13 gets top 10 and bottom 23.
  void finishLine() {
    // A line that starts below the box is dropped; one that starts inside is kept even if its
    // lower part is cut off.
    if (y_ >= height_) line_.clear();
    for (Laid& piece : line_) {
      const LONG h = piece.rect.bottom;
      piece.rect.top = y_ + ascent_ - piece.ascent;
      piece.rect.bottom = piece.rect.top + h;
      st_.laid.push_back(std::move(piece));
    }
    line_.clear();
  }

  void newLine() {
    // This must come before the lines below, because it reads the y_ and ascent_ that they change.
    finishLine();
    y_ += ascent_ + descent_;
    ascent_ = descent_ = 0;
    x_ = 0;
  }

  BoxState& st_;
  HDC dc_;
  int width_;
  int height_;
  int x_ = 0;
  int y_ = 0;
  int ascent_ = 0;
  int descent_ = 0;
  std::vector<Laid> line_;
};

void ensureLayout(HWND box, BoxState& st) {
  RECT client{};
  GetClientRect(box, &client);
  const int width = client.right - client.left;
  if (!st.dirty && st.laidWidth == width && st.laidHeight == client.bottom) return;
  // Measured on a memory DC: the window's own would be a round trip to the
  // window server under some systems, for the same metrics.
  const MemoryDC dc(nullptr);
  Layout(st, dc.get(), width, client.bottom).run();
  st.dirty = false;
  st.laidWidth = width;
  st.laidHeight = client.bottom;
}

const Laid* pieceAt(BoxState& st, POINT p) {
  for (const Laid& piece : st.laid)
    if (PtInRect(&piece.rect, p)) return &piece;
  return nullptr;
}

// The returned pointer leads into runs and is good only until the content is next replaced.
const std::string* linkAt(HWND box, BoxState& st, LPARAM lp) {
  ensureLayout(box, st);
  // The casts to short keep the sign: with the mouse captured, a point 5 pixels left of the box
  // arrives as 65531 and must be read as -5.
  const POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
  const Laid* piece = pieceAt(st, p);
  if (!piece || st.runs[piece->run].href.empty()) return nullptr;
  return &st.runs[piece->run].href;
}

// A colour from the markup wins over the link colour. It is stored as 0xRRGGBB, while COLORREF has
// red in the low byte, so 0xFFA500 becomes 0x00A5FF.
COLORREF colorOf(const HypertextRun& run, COLORREF plain) {
  if (run.style.hasColor) {
    const uint32_t c = run.style.color;
    return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
  }
  return run.href.empty() ? plain : kLinkColor;
}

void paint(HWND box, BoxState& st, HDC target) {
  ensureLayout(box, st);
  RECT client{};
  GetClientRect(box, &client);
  // Drawn off screen first so a redraw never flickers.
  const MemoryDC memory(target);
  const HDC dc = memory.get();
  // A box of no width or height still asks for one pixel, as a bitmap of zero size can't be
  // created.
  const UniqueBitmap bitmap = createPixels(target, std::max<LONG>(client.right, 1), std::max<LONG>(client.bottom, 1));
  // Declared after the bitmap so that it is destroyed first: the bitmap must be out of the DC
  // before it is deleted.
  const SelectedObject canvas(dc, bitmap.get());
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  // The parent may change the DC's text colour while answering, so the default is set before this
  // message and the plain colour read back after it.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessageW(GetParent(box), WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(box)));
  FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  const COLORREF plain = GetTextColor(dc);
  SetBkMode(dc, TRANSPARENT);
  {
    SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
    for (const Laid& piece : st.laid) {
      const HypertextRun& run = st.runs[piece.run];
      font.select(st.font(fontKeyOf(run)));
      SetTextColor(dc, colorOf(run, plain));
      TextOutW(dc, piece.rect.left, piece.rect.top, piece.text.data(), static_cast<int>(piece.text.size()));
    }
  }
  BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
}

LRESULT BoxState::handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background is erased, since paint fills the whole client area itself.
      return 1;
    case WM_NCPAINT:  // no frame and no scroll bars: nothing to draw outside the client area
      return 0;
    case WM_PAINT: {
      const PaintDC dc(window);
      paint(window, *this, dc.get());
      return 0;
    }
    case WM_PRINTCLIENT:
      paint(window, *this, reinterpret_cast<HDC>(wp));
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT) {
        POINT p;
        // This message carries a hit-test code and no position, so the cursor is asked for
        // directly.
        GetCursorPos(&p);
        ScreenToClient(window, &p);
        const std::string* href = linkAt(window, *this, MAKELPARAM(p.x, p.y));
        if (href && isOpenableLink(*href)) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_LBUTTONDOWN: {
      const std::string* href = linkAt(window, *this, lp);
      pressed = href != nullptr;
      pressedHref = href ? *href : std::string();
      // The release is ours wherever it happens, so a stale press never opens a link.
      if (pressed) SetCapture(window);
      return 0;
    }
    case WM_CAPTURECHANGED:
      // Losing the mouse to another window cancels the press, so a later release opens nothing.
      if (reinterpret_cast<HWND>(lp) != window) pressed = false;
      return 0;
    case WM_LBUTTONUP:
      if (pressed) {
        // Cleared ahead of ReleaseCapture, which sends WM_CAPTURECHANGED straight back into this
        // handler.
        pressed = false;
        if (GetCapture() == window) ReleaseCapture();
        const std::string* href = linkAt(window, *this, lp);
        // Opened only when pressed and released on the same link, and only a web address.
        if (href && *href == pressedHref && isOpenableLink(*href)) {
          // The address is copied before the opener runs, as href points into runs that new
          // content could replace meanwhile.
          const std::wstring url = widen(*href);
          if (linkOpener()) linkOpener()(url);
        }
      }
      return 0;
    case WM_SIZE:
      dirty = true;
      break;
    // The window text is the shown text without markup, so accessibility tools
    // and tests read what the user reads.
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(plainText.size());
    case WM_GETTEXT: {
      if (wp == 0 || !lp) return 0;
      // The given size includes the terminator: a buffer of 5 takes 4 characters and the null.
      const size_t n = std::min(static_cast<size_t>(wp) - 1, plainText.size());
      auto* out = reinterpret_cast<wchar_t*>(lp);
      std::copy_n(plainText.data(), n, out);
      out[n] = L'\0';
      return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT:
      return FALSE;  // the content comes only through setHypertextContent
    default:
      break;
  }
  return DefWindowProcW(window, msg, wp, lp);
}

LRESULT CALLBACK boxProc(HWND box, UINT msg, WPARAM wp, LPARAM lp) {
  return objectWindowProc<BoxState, &BoxState::window, &BoxState::handleMessage>(box, msg, wp, lp);
}

}  // namespace

HWND createHypertextBox(HWND parent, int x, int y, int width, int height, int id) {
  // No background brush: the box paints all of itself.
  if (!registerWindowClass({.name = kClassName, .procedure = boxProc, .style = CS_HREDRAW | CS_VREDRAW,
                            .background = nullptr})) {
    return nullptr;
  }
  // Frees the state if the window can't be created; after success the window takes it over.
  auto state = std::make_unique<BoxState>();
  const HWND box = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, x, y, width, height, parent,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                                   state.get());
  if (box) state.release()->ownedByWindow = true;
  return box;
}

// Parses at once but leaves layout to the next use. The old pieces hold indexes into the replaced
// runs, so dirty has to be set here, and a press begun on the old content is forgotten.
void setHypertextContent(HWND box, std::string_view gbkMarkup) {
  BoxState* st = stateOf(box);
  if (!st) return;
  st->runs = parseHypertext(cappedMarkup(gbkMarkup));
  std::string plain;
  for (const HypertextRun& run : st->runs) plain += run.lineBreak ? std::string("\r\n") : run.text;
  st->plainText = widen(plain);
  st->dirty = true;
  st->pressed = false;
  InvalidateRect(box, nullptr, TRUE);
}

std::vector<HypertextPiece> hypertextLayout(HWND box) {
  std::vector<HypertextPiece> out;
  BoxState* st = stateOf(box);
  if (!st) return out;
  // Lays out on demand, so the answer is current even if the box has not been painted yet.
  ensureLayout(box, *st);
  const COLORREF plain = GetSysColor(COLOR_WINDOWTEXT);
  for (const Laid& piece : st->laid) {
    const HypertextRun& run = st->runs[piece.run];
    const FontKey key = fontKeyOf(run);
    out.push_back(HypertextPiece{piece.rect, narrow(piece.text), key.bold, key.italic, key.underline,
                                 colorOf(run, plain), piece.rect.bottom - piece.rect.top, run.href});
  }
  return out;
}

void setHypertextDpi(HWND box, int dpi) {
  BoxState* st = stateOf(box);
  if (!st || st->dpi == dpi) return;
  st->dpi = dpi;
  // The cached fonts have the old DPI's heights and their keys don't include the DPI, so they
  // would be found again if kept.
  st->fonts.clear();
  st->dirty = true;
  InvalidateRect(box, nullptr, TRUE);
}

// Handing back the previous opener lets the caller restore it later. With an empty opener, clicks
// on links do nothing.
HypertextLinkOpener setHypertextLinkOpener(HypertextLinkOpener opener) {
  return std::exchange(linkOpener(), std::move(opener));
}

}  // namespace qelvo
