#include "hotkeys/hotkeys_win.h"

#include <windows.h>

#include <new>
#include <utility>

#include "base/unique_handle_win.h"

namespace qelvo {
namespace {

constexpr UINT_PTR kPollTimerId = 6665;
constexpr UINT kPollPeriodMs = 10;
// With no key event for a while nothing can have changed, so the poll slows
// down; a press shorter than that still leaves its mark in the key state.
constexpr UINT kQuietPeriodMs = 200;
// How long after a key event the poll stays at 10 ms: the async key state may
// show the change only some tens of milliseconds after the event.
constexpr DWORD kKeepPollingMs = 250;
// After a press that no key event announced, the system is withholding the
// events from us: the poll keeps to 10 ms for this long after the last such press.
constexpr DWORD kUnheardSpellMs = 10000;
constexpr int16_t kWentDownSinceLastRead = 0x0001;
constexpr wchar_t kPollWindowClass[] = L"QelvoHotkeyPoll";

// Under Wine a thread takes milliseconds to start, which would add to every
// hotkey's reaction; so the thread of the next firing is started ahead and waits
// for it. Each firing still runs on a thread of its own.
struct Firing {
  UniqueKernelHandle go{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  const HotkeyAction* action = nullptr;  // none: the thread ends unused
  int32_t id = 0;
};

DWORD WINAPI runFiring(LPVOID parameter) noexcept {
  std::unique_ptr<Firing> firing(static_cast<Firing*>(parameter));
  WaitForSingleObject(firing->go.get(), INFINITE);
  const HotkeyAction* action = firing->action;
  const int32_t id = firing->id;
  firing.reset();
  if (action == nullptr) return 0;
  try {
    (*action)(id);
  } catch (...) {
    // No exception leaves a thread entry.
  }
  return 0;
}

// Starts a thread that waits for its firing; null when none can be started.
Firing* startFiringThread() noexcept {
  std::unique_ptr<Firing> firing(new (std::nothrow) Firing);
  if (firing == nullptr || !firing->go) return nullptr;
  UniqueKernelHandle thread(CreateThread(nullptr, 0, runFiring, firing.get(), 0, nullptr));
  return thread ? firing.release() : nullptr;  // the thread owns it from here
}

}  // namespace

// The poll timer lives on a message-only window of the registering (UI) thread,
// which also hears every keyboard event of the system (raw input, which takes
// nothing from anyone): an event wakes the poll to 10 ms; idle it ticks five times
// a second, so an idle program costs next to nothing.
class HotkeyPoll::Platform final : public HotkeyPlatform {
 public:
  explicit Platform(const InputActions& programInput) : programInput_(programInput) {}
  ~Platform() { stop(); }

  HotkeyRegistry registry{*this};

  int16_t asyncKeyState(int32_t virtualKey) override {
    const auto state = static_cast<int16_t>(GetAsyncKeyState(virtualKey));
    const bool pressed = state < 0 || (state & kWentDownSinceLastRead) != 0;
    if (polling_ && pressed && listening_ && GetTickCount() - lastKeyEvent_ > kKeepPollingMs) {
      // A registered key down, or down and up again, since the last tick with no
      // event heard for a while: the system withholds the events from us.
      unheardPressAt_ = GetTickCount();
      unheardPressSeen_ = true;
    }
    return state;
  }

  bool heldByProgram(int32_t virtualKey) override { return programInput_.holdsKey(virtualKey); }

  void startThread(const HotkeyAction& action, int32_t id) override {
    Firing* firing = std::exchange(next_, nullptr);
    if (firing == nullptr) firing = startFiringThread();
    if (firing != nullptr) {
      firing->action = &action;
      firing->id = id;
      SetEvent(firing->go.get());  // the waiting thread owns it from here
    }
    next_ = startFiringThread();
  }

  void startPollTimer() override {
    window_ = createPollWindow(this);
    listen(true);
    onKeyEvent();  // 10 ms for a while: a key already down is seen at once
  }

  void setSteady(bool steady) noexcept {
    if (window_ == nullptr) return;
    listen(!steady);
    onKeyEvent();
  }

  void hearKeyEvents(bool on) noexcept { deaf_ = !on; }

  void stop() noexcept {
    if (Firing* next = std::exchange(next_, nullptr)) SetEvent(next->go.get());  // ends unused
    listen(false);
    if (window_ != nullptr) {
      KillTimer(window_, kPollTimerId);
      DestroyWindow(window_);
    }
    window_ = nullptr;
    period_ = 0;
  }

 private:
  void onKeyEvent() noexcept {
    lastKeyEvent_ = GetTickCount();
    setPeriod(kPollPeriodMs);
  }

  void onTick() noexcept {
    polling_ = true;
    registry.pollHotkeys();
    polling_ = false;
    const DWORD now = GetTickCount();
    if (unheardPressSeen_ && now - unheardPressAt_ <= kUnheardSpellMs) {
      setPeriod(kPollPeriodMs);
    } else if (listening_ && now - lastKeyEvent_ > kKeepPollingMs) {
      unheardPressSeen_ = false;
      setPeriod(kQuietPeriodMs);
      // Not at registration: at program start the window comes first.
      if (next_ == nullptr) next_ = startFiringThread();
    }
  }

  void setPeriod(UINT period) noexcept {
    if (window_ == nullptr || period == period_) return;
    // The same window and id: a new period for the one timer.
    if (SetTimer(window_, kPollTimerId, period, nullptr) != 0) period_ = period;
  }

  // Every keyboard event of the system to the window, or none. Without them the
  // poll keeps to 10 ms throughout.
  void listen(bool on) noexcept {
    if (window_ != nullptr && on != listening_) {
      const DWORD flags = on ? RIDEV_INPUTSINK : RIDEV_REMOVE;
      RAWINPUTDEVICE keyboard{1, 6, flags, on ? window_ : nullptr};  // generic desktop: keyboard
      if (RegisterRawInputDevices(&keyboard, 1, sizeof keyboard)) listening_ = on;
    }
  }

  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_NCCREATE) {
      const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Platform*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
      if (message == WM_TIMER && wParam == kPollTimerId) {
        self->onTick();
        return 0;
      }
      if (message == WM_INPUT && !self->deaf_) self->onKeyEvent();
      if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static HWND createPollWindow(Platform* self) noexcept {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW cls{};
    cls.lpfnWndProc = windowProc;
    cls.hInstance = instance;
    cls.lpszClassName = kPollWindowClass;
    RegisterClassW(&cls);  // fails harmlessly when a former poll registered it
    return CreateWindowExW(0, kPollWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, self);
  }

  const InputActions& programInput_;
  HWND window_ = nullptr;  // message-only: the timer and the key events
  UINT period_ = 0;
  bool listening_ = false;
  bool deaf_ = false;    // the test seam
  bool polling_ = false;  // inside a tick
  DWORD lastKeyEvent_ = 0;
  bool unheardPressSeen_ = false;
  DWORD unheardPressAt_ = 0;
  Firing* next_ = nullptr;  // owned by its waiting thread
};

HotkeyPoll::HotkeyPoll(const InputActions& programInput) : platform_(std::make_unique<Platform>(programInput)) {}

HotkeyPoll::~HotkeyPoll() = default;

int32_t HotkeyPoll::registerHotkey(const HotkeyAction& action, int32_t keyCode, int32_t modifiers,
                                   int32_t secondKey) {
  try {
    return platform_->registry.registerHotkey(action, keyCode, modifiers, secondKey);
  } catch (const std::bad_alloc&) {
    return 0;  // out of memory: the key stays unregistered, like a taken one
  }
}

void HotkeyPoll::setSteady(bool steady) { platform_->setSteady(steady); }

void HotkeyPoll::stop() { platform_->stop(); }

void HotkeyPoll::hearKeyEvents(bool on) { platform_->hearKeyEvents(on); }

}  // namespace qelvo
