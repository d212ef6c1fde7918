// A window that records the injected input it receives, one line per event,
// for the end-to-end tests:
//   hook key down vk=65 scan=30 flags=0x10     (low-level hook, injected only)
//   hook mouse ldown x=120 y=140               (ldown lup rdown rup mdown mup move)
//   hook mouse wheel delta=-120 x=120 y=140
//   msg keydown vk=65 | msg ldown x=.. y=..    (what reached this window)
//   msg char 0x4f60                            (a character, after translation)
// F9 going down makes the window paint itself 12AB34 300 ms later ("painted
// ms=<tick>"); F9 to F12 going down also log "time vk=<vk> ms=<tick>". These
// keys act wherever the keyboard focus is (seen by the hook): a run's click on
// the window may not have made it the focus yet when its next key comes.
// With "timed", every key, button and wheel event the hooks see, the user's
// too, is also logged with its performance-counter time:
//   timed injected=0 key down vk=65 us=123456789
//   timed injected=1 mouse ldown x=120 y=140 us=123456789
// With "picture", F10 going down makes the window show a picture of 48 x 32
// distinct pixels at (100, 80) of its client area 300 ms later ("picture shown
// ms=<tick>"), and F11 going down takes it away at once ("picture hidden").
// Usage: input_target <log file> [x y width height [timed|picture]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

FILE* g_log = nullptr;
bool g_timed = false;
HWND g_window = nullptr;
// F9 to F12 going down, passed from the hook to the window (wParam: the key).
constexpr UINT kFunctionKeyDown = WM_APP + 1;

long long microsecondsNow() {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&now);
  return now.QuadPart / f.QuadPart * 1000000 + now.QuadPart % f.QuadPart * 1000000 / f.QuadPart;
}

void logLine(const char* format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(g_log, format, args);
  va_end(args);
  fputc('\n', g_log);
  fflush(g_log);
}

LRESULT CALLBACK keyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
    const bool down = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
    if (g_timed) {
      logLine("timed injected=%d key %s vk=%lu us=%lld", (k->flags & LLKHF_INJECTED) ? 1 : 0, down ? "down" : "up",
              k->vkCode, microsecondsNow());
    }
    if (down && k->vkCode >= VK_F9 && k->vkCode <= VK_F12) PostMessageW(g_window, kFunctionKeyDown, k->vkCode, 0);
    if (k->flags & LLKHF_INJECTED) {
      logLine("hook key %s vk=%lu scan=%lu flags=0x%lx", down ? "down" : "up", k->vkCode, k->scanCode,
              k->flags);
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

const char* mouseEventName(WPARAM message) {
  return message == WM_LBUTTONDOWN ? "ldown"
         : message == WM_LBUTTONUP ? "lup"
         : message == WM_RBUTTONDOWN ? "rdown"
         : message == WM_RBUTTONUP ? "rup"
         : message == WM_MBUTTONDOWN ? "mdown"
         : message == WM_MBUTTONUP ? "mup"
         : message == WM_MOUSEMOVE ? "move"
                                   : "other";
}

LRESULT CALLBACK mouseHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    auto* m = reinterpret_cast<MSLLHOOKSTRUCT*>(lParam);
    if (g_timed && wParam != WM_MOUSEMOVE) {
      const char* what = wParam == WM_MOUSEWHEEL ? "wheel" : mouseEventName(wParam);
      logLine("timed injected=%d mouse %s x=%ld y=%ld us=%lld", (m->flags & LLMHF_INJECTED) ? 1 : 0, what, m->pt.x,
              m->pt.y, microsecondsNow());
    }
    if (m->flags & LLMHF_INJECTED) {
      const char* what = mouseEventName(wParam);
      if (wParam == WM_MOUSEWHEEL) {
        logLine("hook mouse wheel delta=%d x=%ld y=%ld", static_cast<short>(HIWORD(m->mouseData)), m->pt.x, m->pt.y);
      } else {
        logLine("hook mouse %s x=%ld y=%ld", what, m->pt.x, m->pt.y);
      }
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

constexpr COLORREF kPaintedColour = RGB(0x12, 0xAB, 0x34);
constexpr UINT_PTR kPaintTimer = 1;
bool g_painted = false;

constexpr UINT_PTR kPictureTimer = 2;
constexpr int kPictureX = 100, kPictureY = 80, kPictureWidth = 48, kPictureHeight = 32;
bool g_pictureMode = false;
bool g_pictureShown = false;

void paintPicture(HDC dc) {
  static unsigned pixels[kPictureWidth * kPictureHeight];
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x)
      pixels[y * kPictureWidth + x] = static_cast<unsigned>((x * 5) << 16 | (y * 7) << 8 | ((x ^ y) * 3 + 1));
  BITMAPINFO info{};
  info.bmiHeader = {sizeof info.bmiHeader, kPictureWidth, -kPictureHeight, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  SetDIBitsToDevice(dc, kPictureX, kPictureY, kPictureWidth, kPictureHeight, 0, 0, 0, kPictureHeight, pixels, &info,
                    DIB_RGB_COLORS);
}

void redraw(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  GdiFlush();
}

LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto x = static_cast<short>(LOWORD(lParam));
  auto y = static_cast<short>(HIWORD(lParam));
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      logLine("msg keydown vk=%u", static_cast<unsigned>(wParam));
      return 0;
    case kFunctionKeyDown:
      logLine("time vk=%u ms=%lu", static_cast<unsigned>(wParam), GetTickCount());
      if (wParam == VK_F9) SetTimer(hwnd, kPaintTimer, 300, nullptr);
      if (wParam == VK_F10 && g_pictureMode) SetTimer(hwnd, kPictureTimer, 300, nullptr);
      if (wParam == VK_F11 && g_pictureMode && g_pictureShown) {
        g_pictureShown = false;
        redraw(hwnd);
        logLine("picture hidden");
      }
      return 0;
    case WM_TIMER:
      if (wParam == kPaintTimer) {
        KillTimer(hwnd, kPaintTimer);
        g_painted = true;
        redraw(hwnd);
        logLine("painted ms=%lu", GetTickCount());
      }
      if (wParam == kPictureTimer) {
        KillTimer(hwnd, kPictureTimer);
        g_pictureShown = true;
        redraw(hwnd);
        logLine("picture shown ms=%lu", GetTickCount());
      }
      return 0;
    case WM_PAINT:
      if (!g_pictureShown) break;
      {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(hwnd, &paint);
        paintPicture(dc);
        EndPaint(hwnd, &paint);
      }
      return 0;
    case WM_ERASEBKGND:
      if (!g_painted) break;
      {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH brush = CreateSolidBrush(kPaintedColour);
        FillRect(reinterpret_cast<HDC>(wParam), &r, brush);
        DeleteObject(brush);
      }
      return 1;
    case WM_CHAR:
      logLine("msg char 0x%04x", static_cast<unsigned>(wParam));
      return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      logLine("msg keyup vk=%u", static_cast<unsigned>(wParam));
      return 0;
    case WM_LBUTTONDOWN:
      logLine("msg ldown x=%d y=%d", x, y);
      return 0;
    case WM_LBUTTONUP:
      logLine("msg lup x=%d y=%d", x, y);
      return 0;
    case WM_RBUTTONDOWN:
      logLine("msg rdown x=%d y=%d", x, y);
      return 0;
    case WM_RBUTTONUP:
      logLine("msg rup x=%d y=%d", x, y);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: input_target <log file> [x y width height]\n");
    return 2;
  }
  g_log = fopen(argv[1], "wb");  // plain \n line ends for the shell
  if (!g_log) return 2;
  int x = argc > 5 ? atoi(argv[2]) : 100;
  int y = argc > 5 ? atoi(argv[3]) : 100;
  int w = argc > 5 ? atoi(argv[4]) : 400;
  int h = argc > 5 ? atoi(argv[5]) : 300;
  g_timed = argc > 6 && strcmp(argv[6], "timed") == 0;
  g_pictureMode = argc > 6 && strcmp(argv[6], "picture") == 0;

  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW cls{};
  cls.lpfnWndProc = windowProc;
  cls.hInstance = instance;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
  cls.lpszClassName = L"QelvoInputTarget";
  RegisterClassW(&cls);
  HWND hwnd = CreateWindowExW(0, cls.lpszClassName, L"E2E input target", WS_POPUP | WS_VISIBLE,
                              x, y, w, h, nullptr, nullptr, instance, nullptr);
  g_window = hwnd;
  HHOOK keys = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, instance, 0);
  HHOOK mouse = SetWindowsHookExW(WH_MOUSE_LL, mouseHook, instance, 0);
  SetForegroundWindow(hwnd);
  logLine("ready hwnd=%p", static_cast<void*>(hwnd));

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  UnhookWindowsHookEx(keys);
  UnhookWindowsHookEx(mouse);
  fclose(g_log);
  return 0;
}
