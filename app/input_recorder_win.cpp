/*
 * Records the user's keys, buttons, wheel and drags into a vector through two low-level hooks.
 * start() launches a thread that sets the hooks and pumps messages; the system calls the hook
 * procedures on that thread, where they build an event, filter it and pass it to queue(). While
 * the thread runs, others leave the vector alone: they read an atomic count or post a thread
 * message. stop() ends the loop, joins the thread and only then moves the vector out.
 */
#include "app/input_recorder_win.h"

#include <cstddef>
#include <utility>

#include "app/window_messages.h"
#include "base/unique_handle_win.h"

namespace qelvo {

namespace {

// Low-level hook procedures get no context: the hook thread's recorder.
thread_local InputRecorder* hookThreadRecorder = nullptr;

// The button's enum value is its bit position, so one unsigned holds several held buttons: value 2
// gives 1u << 2 = 4.
unsigned buttonBit(MouseButton button) { return 1u << static_cast<unsigned>(button); }

bool windowIsOurs(HWND window, DWORD ownProcess) {
  DWORD process = 0;
  // The thread id is 0 for a window that no longer exists, so a null or vanished window counts as
  // not ours and its input is kept.
  return window && GetWindowThreadProcessId(window, &process) && process == ownProcess;
}

// Keys go to the foreground window; our main window, hidden for the recording,
// may stay the foreground one while the user types elsewhere.
bool keysGoToUs(DWORD ownProcess) {
  HWND foreground = GetForegroundWindow();
  return windowIsOurs(foreground, ownProcess) && IsWindowVisible(foreground);
}

}  // namespace

InputRecorder::InputRecorder(InputActions& clock, Options options) : clock_(clock), options_(options) {}

InputRecorder::~InputRecorder() { stop(); }

bool InputRecorder::start(HWND whenFull) {
  if (thread_.joinable()) return hooked_;
  // Done before the thread exists, so a failed allocation throws to the caller with nothing to
  // undo.
  events_.reserve(options_.mostEvents);
  whenFull_ = whenFull;
  UniqueKernelHandle ready(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!ready) return false;
  thread_ = std::thread([this, event = ready.get()] { hookThread(event); });
  // The hook thread writes threadId_ and hooked_ before it signals, so this wait is what lets the
  // plain members be read here and in stop().
  WaitForSingleObject(ready.get(), INFINITE);
  if (!hooked_) {
    thread_.join();
    return false;
  }
  return true;
}

std::vector<InputEvent> InputRecorder::stop() {
  if (thread_.joinable()) {
    // WM_QUIT makes GetMessageW return 0, which ends the loop and lets the hooks go. The join must
    // come before events_ is read below.
    PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
    thread_.join();
    hooked_ = false;
  }
  queued_.store(0, std::memory_order_release);
  // The member is left empty, so a second stop(), such as the destructor's, returns no events.
  return std::exchange(events_, {});
}

void InputRecorder::leaveOutLatestPress(MouseButton button) {
  // Only the hook thread may change events_, so the request goes to its message loop. The count
  // drops when that loop handles the message, not when this returns.
  if (thread_.joinable()) PostThreadMessageW(threadId_, kLeaveOutPressMessage, static_cast<WPARAM>(button), 0);
}

void InputRecorder::hookThread(HANDLE ready) {
  hookThreadRecorder = this;
  threadId_ = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue, for the quit message
  HINSTANCE module = GetModuleHandleW(nullptr);
  // Thread id 0 hooks the whole desktop. The system delivers low-level hook calls through this
  // thread's message loop, so it must keep pumping. If only one hook is set, returning below
  // removes it.
  UniqueHook keyboard(SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, module, 0));
  UniqueHook mouse(SetWindowsHookExW(WH_MOUSE_LL, mouseHook, module, 0));
  hooked_ = keyboard && mouse;
  SetEvent(ready);
  if (!hooked_) return;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // A thread message has no window, so DispatchMessageW would not deliver it anywhere; it has to
    // be handled here.
    if (!msg.hwnd && msg.message == kLeaveOutPressMessage) {
      takeOutLatestPress(static_cast<MouseButton>(msg.wParam));
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The hooks go with the UniqueHooks, before the thread ends.
}

void InputRecorder::queue(const InputEvent& event) {
  if (paused_.load(std::memory_order_acquire) || full_.load(std::memory_order_relaxed)) return;
  // The first event that finds no room sets full_, not the last one that fits. With room for 3,
  // the fourth is dropped and posts the message, and later ones return at the check above.
  if (events_.size() >= options_.mostEvents) {
    full_.store(true, std::memory_order_release);
    if (whenFull_) PostMessageW(whenFull_, kRecordingFullMessage, 0, 0);
    return;
  }
  events_.push_back(event);  // within the room taken at the start
  if (event.kind == InputEventKind::ButtonDown) buttonsDown_ |= buttonBit(event.button);
  queued_.store(events_.size(), std::memory_order_release);
}

void InputRecorder::takeOutLatestPress(MouseButton button) {
  bool releaseSeen = false;
  // Walks from the newest event back. For press, release, move: the move is skipped, the release
  // noted, the press erased. Had a key followed the release, the walk would stop at the key and
  // change nothing.
  for (size_t i = events_.size(); i-- > 0;) {
    const InputEvent& e = events_[i];
    if (e.kind == InputEventKind::Move) continue;
    if (e.kind == InputEventKind::ButtonUp && e.button == button && !releaseSeen) {
      releaseSeen = true;
      continue;
    }
    if (e.kind == InputEventKind::ButtonDown && e.button == button) {
      events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(i));
      queued_.store(events_.size(), std::memory_order_release);
    }
    return;
  }
}

LRESULT CALLBACK InputRecorder::keyboardHook(int code, WPARAM message, LPARAM data) {
  InputRecorder* self = hookThreadRecorder;
  if (code == HC_ACTION && self) {
    const auto& key = *reinterpret_cast<const KBDLLHOOKSTRUCT*>(data);
    const bool injected = (key.flags & LLKHF_INJECTED) != 0;
    if ((!injected || self->options_.keepInjected) && !keysGoToUs(self->ownProcess_)) {
      // With Alt held, keys arrive as the SYS messages, so both forms of release are tested.
      // Everything else is a press, including the repeats of a held key.
      const bool up = message == WM_KEYUP || message == WM_SYSKEYUP;
      InputEvent e;
      e.kind = up ? InputEventKind::KeyUp : InputEventKind::KeyDown;
      e.microseconds = self->clock_.microsecondsNow();
      e.virtualKey = static_cast<int32_t>(key.vkCode);
      self->queue(e);
    }
  }
  return CallNextHookEx(nullptr, code, message, data);
}

LRESULT CALLBACK InputRecorder::mouseHook(int code, WPARAM message, LPARAM data) {
  InputRecorder* self = hookThreadRecorder;
  if (code == HC_ACTION && self) {
    const auto& mouse = *reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const bool injected = (mouse.flags & LLMHF_INJECTED) != 0;
    InputEvent e;
    e.x = mouse.pt.x;
    e.y = mouse.pt.y;
    bool known = true;
    switch (message) {
      case WM_MOUSEMOVE:
        // Only a drag's path is ever written.
        if (self->buttonsDown_ == 0) known = false;
        e.kind = InputEventKind::Move;
        break;
      case WM_LBUTTONDOWN: e.kind = InputEventKind::ButtonDown; e.button = MouseButton::Left; break;
      case WM_LBUTTONUP: e.kind = InputEventKind::ButtonUp; e.button = MouseButton::Left; break;
      case WM_RBUTTONDOWN: e.kind = InputEventKind::ButtonDown; e.button = MouseButton::Right; break;
      case WM_RBUTTONUP: e.kind = InputEventKind::ButtonUp; e.button = MouseButton::Right; break;
      case WM_MBUTTONDOWN: e.kind = InputEventKind::ButtonDown; e.button = MouseButton::Middle; break;
      case WM_MBUTTONUP: e.kind = InputEventKind::ButtonUp; e.button = MouseButton::Middle; break;
      case WM_MOUSEWHEEL:
        e.kind = InputEventKind::Wheel;
        // The wheel's turn is the signed high word: 0xFF88 becomes -120, where an unsigned reading
        // would give 65416.
        e.wheelDelta = static_cast<short>(HIWORD(mouse.mouseData));
        break;
      case WM_XBUTTONDOWN:
      case WM_MOUSEHWHEEL:
        e.kind = InputEventKind::Unnameable;
        break;
      default:
        known = false;  // an extra button's release: its press was counted
        break;
    }
    // Cleared before the filters below, so a release over our own window still ends the drag.
    // Otherwise later plain moves would go on being queued.
    if (e.kind == InputEventKind::ButtonUp) self->buttonsDown_ &= ~buttonBit(e.button);
    // A move is only ever part of a drag, whose press decided already.
    if (known && (!injected || self->options_.keepInjected) &&
        (e.kind == InputEventKind::Move || !windowIsOurs(WindowFromPoint(mouse.pt), self->ownProcess_))) {
      e.microseconds = self->clock_.microsecondsNow();
      self->queue(e);
    }
  }
  // The event is passed on whether or not it was queued, so recording does not hold input back
  // from other programs.
  return CallNextHookEx(nullptr, code, message, data);
}

DoubleClickRule systemDoubleClickRule() {
  return DoubleClickRule{static_cast<int32_t>(GetDoubleClickTime()), GetSystemMetrics(SM_CXDOUBLECLK),
                         GetSystemMetrics(SM_CYDOUBLECLK)};
}

}  // namespace qelvo
