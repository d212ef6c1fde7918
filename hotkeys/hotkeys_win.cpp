#include "hotkeys/hotkeys_win.h"

#include <windows.h>

#include <new>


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

// Posted to the poll's window for each firing: the action runs from the message
// loop, never nested in the poll (an action may run a modal loop of its own).
// A number clear of the program's own window messages, which keep below it.
constexpr UINT kFireMessage = WM_APP + 0x100;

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

  void fire(const HotkeyAction& action, int32_t id) override {
    PostMessageW(window_, kFireMessage, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&action));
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
      if (message == kFireMessage) {
        try {
          (*reinterpret_cast<const HotkeyAction*>(lParam))(static_cast<int32_t>(wParam));
        } catch (...) {
          // No exception leaves a window procedure.
        }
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
