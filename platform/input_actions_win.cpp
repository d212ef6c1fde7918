#include "platform/input_actions_win.h"

#include <windows.h>

#include <algorithm>

#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "base/unique_handle_win.h"
#include "platform/timed_wait_win.h"

namespace qelvo {

#ifdef QELVO_32BIT
// The keyboard record is the system's published 28-byte one on the shipping build.
static_assert(sizeof(INPUT) == 28, "INPUT must be the 28-byte record of 32-bit Windows");
#endif

namespace {

// Keys, mouse moves, mouse buttons, posted, timer, paint, sent and hot-key
// messages: everything but raw input.
constexpr DWORD kWakeMask = QS_KEY | QS_MOUSEMOVE | QS_MOUSEBUTTON | QS_POSTMESSAGE | QS_TIMER |
                            QS_PAINT | QS_SENDMESSAGE | QS_HOTKEY;
static_assert(kWakeMask == 255);

// Missing from the headers for our target version; systems older than that
// flag refuse it, and the plain timer serves.
constexpr DWORD kHighResolutionTimer = 0x00000002;

// A point on the performance counter some milliseconds from now.
class Deadline {
 public:
  explicit Deadline(int32_t milliseconds) {
    LARGE_INTEGER f;
    LARGE_INTEGER now;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&now);
    frequency_ = f.QuadPart;
    const int64_t ms = milliseconds > 0 ? milliseconds : 0;
    // Split so that no product overflows; round up so the end is never early.
    end_ = now.QuadPart + ms / 1000 * frequency_ + (ms % 1000 * frequency_ + 999) / 1000;
  }

  // Milliseconds still to go, rounded up; 0 once the end has passed.
  DWORD remaining() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const int64_t ticks = end_ - now.QuadPart;
    if (ticks <= 0) return 0;
    const int64_t ms = ticks / frequency_ * 1000 + (ticks % frequency_ * 1000 + frequency_ - 1) / frequency_;
    return static_cast<DWORD>(ms);
  }

 private:
  int64_t frequency_ = 1;
  int64_t end_ = 0;
};

// abort: an event that ends the wait at once when set; null for none.
void waitUntil(const Deadline& deadline, HANDLE abort) {
  const DWORD count = abort ? 1 : 0;
  for (DWORD left = deadline.remaining(); left > 0; left = deadline.remaining()) {
    const DWORD result = MsgWaitForMultipleObjects(count, &abort, FALSE, left, kWakeMask);
    if (result == WAIT_OBJECT_0 + count) {
      pumpPendingMessages();
    } else if (result == WAIT_OBJECT_0 && abort) {
      return;
    } else if (result == WAIT_FAILED) {
      Sleep(left);  // no wait that pumps is left: keep the time, never spin
    }
  }
}

UniqueKernelHandle createTimer() {
  // A high-resolution timer ends a 50 ms wait after 50 ms, not up to a tick later.
  UniqueKernelHandle timer(CreateWaitableTimerExW(nullptr, nullptr, kHighResolutionTimer, TIMER_ALL_ACCESS));
  if (!timer) timer.reset(CreateWaitableTimerA(nullptr, FALSE, nullptr));
  return timer;
}

// Each thread keeps its wait timer: creating and closing one around every wait
// costs two more server calls, and the close lands between the wait's end and
// the next line. A wait nested in another's pumping takes a timer of its own, as
// the outer one's signal must stay the outer wait's.
struct ThreadWaitTimer {
  UniqueKernelHandle timer = createTimer();
  bool inUse = false;
};
thread_local ThreadWaitTimer t_waitTimer;

// The last milliseconds of a wait dispatch nothing: a message handled there (the
// hotkey poll's tick, a paint) would stand between the timer's signal and the
// next line. What comes in the tail waits for the next pump, at most a line away.
constexpr DWORD kQuietTailMs = 3;

// Waits on the timer (or until abort is set), pumping messages until the quiet
// tail; false when it cannot be waited on.
bool waitOnTimer(HANDLE timer, int32_t milliseconds, const Deadline& deadline, HANDLE abort) {
  LARGE_INTEGER due;
  due.QuadPart = static_cast<LONGLONG>(static_cast<double>(milliseconds) * -10000.0);
  if (!timer || !SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE)) return false;
  const HANDLE handles[] = {timer, abort};
  const DWORD count = abort ? 2 : 1;
  // A wait that is all tail lets the window answer at its start instead.
  if (deadline.remaining() <= kQuietTailMs) pumpPendingMessages();
  for (DWORD left = deadline.remaining(); left > kQuietTailMs; left = deadline.remaining()) {
    const DWORD result = MsgWaitForMultipleObjects(count, handles, FALSE, left - kQuietTailMs, kWakeMask);
    if (result < WAIT_OBJECT_0 + count) return true;  // the time has come, or the way out
    if (result == WAIT_TIMEOUT) continue;
    if (result != WAIT_OBJECT_0 + count) return false;
    if (deadline.remaining() <= kQuietTailMs) break;  // woken late, already in the tail
    pumpPendingMessages();
  }
  return WaitForMultipleObjects(count, handles, FALSE, INFINITE) < WAIT_OBJECT_0 + count;
}

// The async key state may show a key's release some tens of milliseconds after
// the event was sent (longer while a low-level hook runs somewhere).
constexpr DWORD kReleaseShowsWithinMs = 100;

size_t keySlot(int32_t virtualKey) { return static_cast<size_t>(virtualKey) & 0xFF; }

void sendKey(int32_t virtualKey, DWORD flags) {
  INPUT record{};
  record.type = INPUT_KEYBOARD;
  record.ki.wVk = static_cast<WORD>(virtualKey);
  record.ki.wScan = static_cast<WORD>(MapVirtualKeyA(static_cast<UINT>(virtualKey), 0));
  record.ki.dwFlags = flags;
  record.ki.time = GetTickCount();
  record.ki.dwExtraInfo = 0;
  SendInput(1, &record, sizeof(INPUT));
}

void sendMouse(DWORD flags, DWORD data = 0) {
  INPUT record{};
  record.type = INPUT_MOUSE;
  record.mi.dwFlags = flags;
  record.mi.mouseData = data;
  SendInput(1, &record, sizeof(INPUT));
}

DWORD buttonFlag(MouseButton button, bool down) {
  switch (button) {
    case MouseButton::Left:
      return down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    case MouseButton::Right:
      return down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
    case MouseButton::Middle:
      return down ? MOUSEEVENTF_MIDDLEDOWN : MOUSEEVENTF_MIDDLEUP;
  }
  return 0;
}

}  // namespace

WindowsInputActions::WindowsInputActions() : abort_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

WindowsInputActions::~WindowsInputActions() = default;

void WindowsInputActions::readyThread() { MapVirtualKeyA(VK_SPACE, 0); }

void WindowsInputActions::abortWaits() {
  if (abort_) SetEvent(abort_.get());
}

void pumpPendingMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
    if (msg.message == WM_QUIT) return;  // for the thread's own message loop
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return;
    if (msg.message == WM_QUIT) {
      // Posted by another thread between the two looks: put it back.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void waitPumpingByClock(int32_t milliseconds) {
  if (milliseconds <= 0) return;
  waitUntil(Deadline(milliseconds), nullptr);
}

namespace {

void waitPumpingUnless(int32_t milliseconds, HANDLE abort) {
  // A due time of 0 or in the past is signalled at once: nothing to wait for.
  if (milliseconds <= 0) return;
  const Deadline deadline(milliseconds);
  bool waited = false;
  if (!t_waitTimer.inUse) {
    t_waitTimer.inUse = true;
    waited = waitOnTimer(t_waitTimer.timer.get(), milliseconds, deadline, abort);
    t_waitTimer.inUse = false;
  } else {
    const UniqueKernelHandle own = createTimer();
    waited = waitOnTimer(own.get(), milliseconds, deadline, abort);
  }
  // No timer, or none that can be waited on: the full time all the same.
  if (!waited) waitUntil(deadline, abort);
}

}  // namespace

void waitPumping(int32_t milliseconds) { waitPumpingUnless(milliseconds, nullptr); }

void WindowsInputActions::waitPumping(int32_t milliseconds) { waitPumpingUnless(milliseconds, abort_.get()); }

void WindowsInputActions::keyDown(int32_t virtualKey, bool extended) {
  pressKey(virtualKey, extended);
  waitPumping(50);
}

void WindowsInputActions::keyUp(int32_t virtualKey, bool extended) {
  releaseKey(virtualKey, extended);
  waitPumping(50);
}

void WindowsInputActions::tapKey(int32_t virtualKey) {
  const auto vk = static_cast<BYTE>(virtualKey);
  held_[keySlot(virtualKey)].store(true);  // a poll between the two events sees it as ours
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  markReleased(vk);
}

void WindowsInputActions::markReleased(int32_t virtualKey) {
  // The release time first: the key never looks like nobody's while it may still show down.
  releasedAt_[keySlot(virtualKey)].store(GetTickCount() | 1);
  held_[keySlot(virtualKey)].store(false);
}

bool WindowsInputActions::holdsKey(int32_t virtualKey) const {
  if (held_[keySlot(virtualKey)].load()) return true;
  const uint32_t released = releasedAt_[keySlot(virtualKey)].load();
  // Signed: the stored time has its low bit set, so it may lie a tick ahead of now.
  const auto sinceRelease = static_cast<int32_t>(GetTickCount() - released);
  return released != 0 && sinceRelease < static_cast<int32_t>(kReleaseShowsWithinMs);
}

void WindowsInputActions::clickMouse(MouseButton button) {
  if (button == MouseButton::Left) {
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  } else if (button == MouseButton::Right) {
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, 0);
  }
}

void WindowsInputActions::moveCursor(int32_t x, int32_t y) { SetCursorPos(x, y); }

void WindowsInputActions::pressKey(int32_t virtualKey, bool extended) {
  held_[keySlot(virtualKey)].store(true);  // before the key state can show it
  sendKey(virtualKey, extended ? KEYEVENTF_EXTENDEDKEY : 0);
}

void WindowsInputActions::releaseKey(int32_t virtualKey, bool extended) {
  sendKey(virtualKey, KEYEVENTF_KEYUP | (extended ? KEYEVENTF_EXTENDEDKEY : 0));
  markReleased(virtualKey);
}

void WindowsInputActions::pressButton(MouseButton button) { sendMouse(buttonFlag(button, true)); }

void WindowsInputActions::releaseButton(MouseButton button) { sendMouse(buttonFlag(button, false)); }

void WindowsInputActions::turnWheel(int32_t notches) {
  // One event per notch, as a wheel that clicks sends them.
  const auto delta = static_cast<DWORD>(notches > 0 ? WHEEL_DELTA : -WHEEL_DELTA);
  for (int32_t n = notches > 0 ? notches : -notches; n > 0; --n) sendMouse(MOUSEEVENTF_WHEEL, delta);
}

void WindowsInputActions::typeText(std::string_view gbkText) {
  // Each UTF-16 unit as its own down and up: a character outside the keyboard
  // layout arrives as WM_CHAR all the same, and a surrogate pair as its two halves.
  for (const wchar_t unit : widen(gbkText)) {
    INPUT records[2]{};
    for (INPUT& record : records) {
      record.type = INPUT_KEYBOARD;
      record.ki.wScan = static_cast<WORD>(unit);
      record.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    records[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, records, sizeof(INPUT));
  }
}

std::optional<uint32_t> WindowsInputActions::screenColour(int32_t x, int32_t y) {
  COLORREF pixel = CLR_INVALID;
  const WindowDC screen(nullptr);
  if (screen.get()) pixel = GetPixel(screen.get(), x, y);
  if (pixel == CLR_INVALID) return std::nullopt;
  return (uint32_t{GetRValue(pixel)} << 16) | (uint32_t{GetGValue(pixel)} << 8) | GetBValue(pixel);
}

PictureLook WindowsInputActions::findPicture(std::string_view gbkName, int32_t tolerance) {
  const std::lock_guard lock(pictureLock_);
  auto known = std::find_if(pictures_.begin(), pictures_.end(),
                            [&](const KnownPicture& p) { return p.name == gbkName && p.tolerance == tolerance; });
  if (known == pictures_.end()) {
    const PictureFile file = readPictureFile(picturePath(gbkName));
    KnownPicture picture{std::string(gbkName), tolerance, problemOf(file.status), nullptr};
    if (!picture.problem) {
      picture.search = std::make_unique<PictureSearch>(file.picture, static_cast<uint8_t>(tolerance));
    }
    known = pictures_.insert(pictures_.end(), std::move(picture));
  }
  if (known->problem) return {*known->problem, {}};
  if (!screen_.capture()) return {};
  const PixelView view = screen_.view();
  const PictureSearch& search = *known->search;
  if (search.width() > view.width || search.height() > view.height) return {PictureState::LargerThanScreen, {}};
  const std::optional<PixelPlace> place = search.findIn(view);
  if (!place) return {};
  return {PictureState::Found,
          {screen_.left() + place->x + search.width() / 2, screen_.top() + place->y + search.height() / 2}};
}

void WindowsInputActions::forgetPictures() {
  const std::lock_guard lock(pictureLock_);
  pictures_.clear();
  // The capture's section goes too: a run's memory is given back when it ends.
  screen_ = ScreenCapture();
}

ScreenPoint WindowsInputActions::cursorPosition() {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

int64_t WindowsInputActions::microsecondsNow() {
  static const int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart / frequency * 1000000 + now.QuadPart % frequency * 1000000 / frequency;
}

}  // namespace qelvo
