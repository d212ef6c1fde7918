// A window that registers Home and End through the real registry, the way the
// main window does, and reports on stdout:
//   registered home=<id> end=<id>
//   ready ui=<thread id>
//   fired <home|end> arg=<argument> thread=<thread id> ui=<ui thread id>
//   key <virtual-key code>          (the focused window still gets the key)
//   wait begin / wait end           (--wait: the UI thread sits in waitPumping)
//   exit ticks=<poll timer ticks the UI thread dispatched>
//   phase <n> <none|poll|bare> ticks=<poll timer ticks so far>   (--phases)
// Options: --unheard (keyboard events never reach the poll, as where the system withholds them),
// --no-poll (registers nothing), --bare-poll (registers nothing; a plain
// 10 ms thread timer reads Home and End, the poll without its wake-ups cut), --wait (the UI thread waits in waitPumping
// instead of running a message loop), --lifetime <ms> (default 30000), --phases <ms> (starts with nothing
// registered; every <ms> goes on to the next of poll, none, bare, bare, none, poll, ..., so that each
// way is measured right beside the others in one process). Escape ends it.
#include <fcntl.h>
#include <io.h>
#include <windows.h>


#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "hotkeys/hotkeys_win.h"
#include "platform/input_actions_win.h"

namespace {

DWORD uiThread = 0;
long pollTicks = 0;
bool quitting = false;
constexpr UINT_PTR kLifetimeTimer = 1;
constexpr UINT_PTR kPhaseTimer = 2;
UINT_PTR barePollTimer = 0;  // a thread timer's id is the one the system returns

void say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

const qelvo::HotkeyAction onHome{[](int32_t id) {
  say("fired home arg=%lld thread=%lu ui=%lu\n", static_cast<long long>(id), GetCurrentThreadId(), uiThread);
}};
const qelvo::HotkeyAction onEnd{[](int32_t id) {
  say("fired end arg=%lld thread=%lu ui=%lu\n", static_cast<long long>(id), GetCurrentThreadId(), uiThread);
}};

qelvo::WindowsInputActions programInput;
std::unique_ptr<qelvo::HotkeyPoll> hotkeys;
bool unheard = false;  // --unheard: the keyboard events never reach the poll

void createHotkeys() {
  hotkeys = std::make_unique<qelvo::HotkeyPoll>(programInput);
  if (unheard) hotkeys->hearKeyEvents(false);
}

void releaseHotkeys() {
  if (hotkeys) hotkeys->stop();
  hotkeys.reset();
}

VOID CALLBACK barePoll(HWND, UINT, UINT_PTR, DWORD) {
  static volatile int down = 0;
  down = down + (GetAsyncKeyState(VK_HOME) < 0) + (GetAsyncKeyState(VK_END) < 0);
}

enum class Way { none, poll, bare };

void registerHomeAndEnd() {
  const int32_t home = hotkeys->registerHotkey(onHome, VK_HOME);
  const int32_t end = hotkeys->registerHotkey(onEnd, VK_END);
  say("registered home=%d end=%d\n", home, end);
}

void enter(Way way) {
  static Way current = Way::none;
  if (current == Way::poll) {
    releaseHotkeys();
    createHotkeys();
  }
  if (current == Way::bare) KillTimer(nullptr, barePollTimer);
  if (way == Way::poll) registerHomeAndEnd();
  if (way == Way::bare) barePollTimer = SetTimer(nullptr, 0, 10, barePoll);
  current = way;
}

void nextPhase() {
  static const Way order[] = {Way::poll, Way::none, Way::bare, Way::bare, Way::none, Way::poll};
  static const char* const names[] = {"none", "poll", "bare"};
  static int phase = 0;
  const Way way = order[phase % 6];
  enter(way);
  ++phase;
  say("phase %d %s ticks=%ld\n", phase, names[static_cast<int>(way)], pollTicks);
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
      say("key %u\n", static_cast<unsigned>(wParam));
      if (wParam == VK_ESCAPE) DestroyWindow(window);
      return 0;
    case WM_TIMER:
      if (wParam == kLifetimeTimer) DestroyWindow(window);
      if (wParam == kPhaseTimer) nextPhase();
      return 0;
    case WM_DESTROY:
      quitting = true;
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void dispatch(const MSG& msg) {
  // The bare poll's thread timer, or the poll's on its own window.
  if (msg.message == WM_TIMER && (msg.hwnd == nullptr || msg.wParam == 6665)) ++pollTicks;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

}  // namespace

int main(int argc, char** argv) {
  bool poll = true, bare = false, waitMode = false;
  UINT lifetime = 30000, phaseMs = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--no-poll") == 0) poll = false;
    if (std::strcmp(argv[i], "--bare-poll") == 0) poll = false, bare = true;
    if (std::strcmp(argv[i], "--wait") == 0) waitMode = true;
    if (std::strcmp(argv[i], "--unheard") == 0) unheard = true;
    if (std::strcmp(argv[i], "--lifetime") == 0 && i + 1 < argc) lifetime = static_cast<UINT>(std::atoi(argv[++i]));
    if (std::strcmp(argv[i], "--phases") == 0 && i + 1 < argc) {
      poll = false;
      phaseMs = static_cast<UINT>(std::atoi(argv[++i]));
    }
  }
  _setmode(_fileno(stdout), _O_BINARY);  // plain \n lines for the scripts that read them
  uiThread = GetCurrentThreadId();

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  windowClass.lpszClassName = L"QelvoHotkeyProbe";
  RegisterClassW(&windowClass);
  HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"hotkey probe", WS_OVERLAPPEDWINDOW, 100, 100, 320,
                                200, nullptr, nullptr, windowClass.hInstance, nullptr);
  if (window == nullptr) return 2;
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetTimer(window, kLifetimeTimer, lifetime, nullptr);

  createHotkeys();
  if (poll) enter(Way::poll);
  if (bare) enter(Way::bare);
  if (phaseMs > 0) SetTimer(window, kPhaseTimer, phaseMs, nullptr);
  say("ready ui=%lu\n", uiThread);

  if (waitMode) {
    // Every message, the poll's ticks included, is dispatched inside the engine's wait.
    say("wait begin\n");
    const ULONGLONG end = GetTickCount64() + lifetime;
    while (!quitting && GetTickCount64() < end) qelvo::waitPumping(100);
    say("wait end\n");
  } else {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) dispatch(msg);
  }
  releaseHotkeys();
  say("exit ticks=%ld\n", pollTicks);
  return 0;
}
