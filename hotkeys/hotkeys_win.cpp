#include "hotkeys/hotkeys_win.h"

#include <memory>
#include <new>
#include <utility>

#include "hotkeys/hotkey_registry.h"
#include "base/unique_handle_win.h"

namespace qelvo {
namespace {

constexpr UINT_PTR kPollTimerId = 6665;
constexpr UINT kPollPeriodMs = 10;
// With no key event for a while nothing can have changed, so the poll slows
// down; it never stops, should the system withhold the events from us (a key
// held a fifth of a second is still seen then).
constexpr UINT kQuietPeriodMs = 200;
// How long after a key event the poll stays at 10 ms: the async key state may
// show the change only some tens of milliseconds after the event.
constexpr DWORD kKeepPollingMs = 250;
constexpr wchar_t kKeyEventClass[] = L"QelvoKeyEvents";

VOID CALLBACK pollTimerProc(HWND, UINT, UINT_PTR, DWORD) noexcept;
LRESULT CALLBACK keyEventProc(HWND, UINT, WPARAM, LPARAM) noexcept;

// Under Wine a thread takes milliseconds to start, which would add to every
// hotkey's reaction; so the thread of the next firing is started ahead and waits
// for it. Each firing still runs on a thread of its own.
struct Firing {
  UniqueKernelHandle go{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  HotkeyCallback callback = nullptr;  // none: the thread ends unused
  int32_t id = 0;
};

DWORD WINAPI waitForFiring(LPVOID parameter) noexcept {
  std::unique_ptr<Firing> firing(static_cast<Firing*>(parameter));
  WaitForSingleObject(firing->go.get(), INFINITE);
  const auto callback = reinterpret_cast<LPTHREAD_START_ROUTINE>(firing->callback);
  const auto id = reinterpret_cast<LPVOID>(static_cast<intptr_t>(firing->id));
  firing.reset();
  return callback != nullptr ? callback(id) : 0;
}

// The poll timer of the registering (UI) thread. Keyboard events of the whole
// system (raw input, which takes nothing from anyone) wake it to 10 ms; idle it
// ticks five times a second, so an idle program costs next to nothing.
class WindowsHotkeyPlatform final : public HotkeyPlatform {
 public:
  int16_t asyncKeyState(int32_t virtualKey) override { return static_cast<int16_t>(GetAsyncKeyState(virtualKey)); }

  void startThread(HotkeyCallback callback, int32_t id) override {
    if (Firing* next = std::exchange(next_, nullptr)) {
      next->callback = callback;
      next->id = id;
      SetEvent(next->go.get());  // the waiting thread owns it from here
    } else {
      // Nobody waits for the thread: its handle is closed at once.
      UniqueKernelHandle thread(CreateThread(nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(callback),
                                             reinterpret_cast<LPVOID>(static_cast<intptr_t>(id)), 0, nullptr));
    }
    prepareNextFiring();
  }

  void startPollTimer() override {
    keyEvents_ = createKeyEventWindow();
    listen(true);
    onKeyEvent();  // 10 ms for a while: a key already down is seen at once
  }

  // While a run injects input, each injected key would wake the poll: it keeps
  // to 10 ms then and listens to no key event.
  void setSteady(bool steady) noexcept {
    if (timer_ == 0) return;
    listen(!steady);
    onKeyEvent();
  }

  void onKeyEvent() noexcept {
    lastKeyEvent_ = GetTickCount();
    setPeriod(kPollPeriodMs);
  }

  void afterPoll() noexcept {
    if (listening_ && GetTickCount() - lastKeyEvent_ > kKeepPollingMs) {
      setPeriod(kQuietPeriodMs);
      // Not at registration: at program start the window comes first.
      prepareNextFiring();
    }
  }

  void stopPollTimer() noexcept {
    if (Firing* next = std::exchange(next_, nullptr)) SetEvent(next->go.get());  // ends unused
    listen(false);
    if (timer_ != 0) KillTimer(nullptr, timer_);
    timer_ = 0;
    if (keyEvents_) DestroyWindow(keyEvents_);
    keyEvents_ = nullptr;
  }

 private:
  // Without an event or a thread the next firing starts its own thread.
  void prepareNextFiring() noexcept {
    if (next_ != nullptr) return;
    std::unique_ptr<Firing> firing(new (std::nothrow) Firing);
    if (firing == nullptr || !firing->go) return;
    UniqueKernelHandle thread(CreateThread(nullptr, 0, waitForFiring, firing.get(), 0, nullptr));
    if (thread) next_ = firing.release();
  }

  void setPeriod(UINT period) noexcept {
    if (timer_ != 0 && period == period_) return;
    // A thread timer: with no window the id is only a request the first time;
    // the system's id, kept, then names it to change its period or stop it.
    timer_ = SetTimer(nullptr, timer_ != 0 ? timer_ : kPollTimerId, period, pollTimerProc);
    period_ = period;
  }

  // Every keyboard event of the system to the window, or none. Without them the
  // poll keeps to 10 ms throughout.
  void listen(bool on) noexcept {
    if (keyEvents_ != nullptr && on != listening_) {
      const DWORD flags = on ? RIDEV_INPUTSINK : RIDEV_REMOVE;
      RAWINPUTDEVICE keyboard{1, 6, flags, on ? keyEvents_ : nullptr};  // generic desktop: keyboard
      if (RegisterRawInputDevices(&keyboard, 1, sizeof keyboard)) listening_ = on;
    }
  }

  static HWND createKeyEventWindow() noexcept {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW cls{};
    cls.lpfnWndProc = keyEventProc;
    cls.hInstance = instance;
    cls.lpszClassName = kKeyEventClass;
    RegisterClassW(&cls);
    return CreateWindowExW(0, kKeyEventClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  }

  UINT_PTR timer_ = 0;
  UINT period_ = 0;
  HWND keyEvents_ = nullptr;  // message-only
  bool listening_ = false;
  DWORD lastKeyEvent_ = 0;
  Firing* next_ = nullptr;  // owned by its waiting thread
};

WindowsHotkeyPlatform platform;
// Touched by the UI thread only: registrations, the poll and the release. Freed at
// process exit too, should the program end without releasing it.
std::unique_ptr<HotkeyRegistry> registry;

VOID CALLBACK pollTimerProc(HWND, UINT, UINT_PTR, DWORD) noexcept {
  if (registry != nullptr) registry->pollHotkeys();
  platform.afterPoll();
}

LRESULT CALLBACK keyEventProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_INPUT) platform.onKeyEvent();
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void createHotkeyRegistry() {
  releaseHotkeyRegistry();
  registry.reset(new (std::nothrow) HotkeyRegistry(platform));
}

void setHotkeyPollSteady(bool steady) { platform.setSteady(steady); }

void releaseHotkeyRegistry() {
  platform.stopPollTimer();
  registry.reset();
}

int32_t registerHotkey(LPTHREAD_START_ROUTINE callback, int32_t keyCode, int32_t modifiers, int32_t secondKey) {
  if (registry == nullptr) return 0;
  try {
    return registry->registerHotkey(reinterpret_cast<HotkeyCallback>(callback), keyCode, modifiers, secondKey);
  } catch (const std::bad_alloc&) {
    return 0;  // out of memory: the key stays unregistered, like a taken one
  }
}

}  // namespace qelvo
