#pragma once
// Input actions through the system's input functions, and the timed wait that
// keeps the calling thread's messages flowing.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "script/input_actions.h"

namespace qelvo {

// Waits the given milliseconds while translating and dispatching the calling
// thread's messages; a quit message stays in the queue. 0 or less returns at once.
void waitPumping(int32_t milliseconds);

class WindowsInputActions final : public InputActions {
 public:
  // Events of the thread with the given id (the program's window thread) go out
  // through one thread without windows: under Wine a thread with windows also
  // answers its display while the system waits on the low-level hooks, which
  // makes each event late by a variable amount. Its calls return once the events
  // handed over before have gone out, so the next wait starts while they leave.
  // Other threads send their own, but for the calls that need the display (a
  // scan-code lookup, the pointer, a pixel), which that thread makes for them:
  // a fresh thread's first such call takes some 15 ms under Wine, and each run
  // started by End is a fresh thread. 0: every thread makes all its own calls.
  explicit WindowsInputActions(uint32_t windowThreadId = 0);
  ~WindowsInputActions();
  WindowsInputActions(const WindowsInputActions&) = delete;
  WindowsInputActions& operator=(const WindowsInputActions&) = delete;

  void keyDown(int32_t virtualKey, bool extended = false) override;
  void keyUp(int32_t virtualKey, bool extended = false) override;
  void tapKey(int32_t virtualKey) override;
  void clickMouse(MouseButton button) override;
  void moveCursor(int32_t x, int32_t y) override;
  void pressKey(int32_t virtualKey, bool extended) override;
  void releaseKey(int32_t virtualKey, bool extended) override;
  void pressButton(MouseButton button) override;
  void releaseButton(MouseButton button) override;
  void turnWheel(int32_t notches) override;
  void typeText(std::string_view gbkText) override;
  std::optional<uint32_t> screenColour(int32_t x, int32_t y) override;
  void waitPumping(int32_t milliseconds) override;
  ScreenPoint cursorPosition() override;
  bool holdsKey(int32_t virtualKey) const override;
  int64_t microsecondsNow() override;
  void pumpMessages() override;

  // Sends the events handed over and ends the sender thread, before the process
  // ends: under Wine a thread that the end kills while it has its own display
  // connection can keep the process from exiting. Later calls send their own.
  void finishSending();

 private:
  class EventThread;

  void markReleased(int32_t virtualKey);
  // Sends events that need nothing of the display: handed over from the window
  // thread, sent at once from the others.
  void sendEvents(std::function<void()> send);
  // Sends events that need the display: handed over from the window thread, and
  // from the others handed over and waited for.
  void sendThroughDisplay(std::function<void()> send);
  // Runs a call that reads what the events change, after them, and returns once it has.
  void onSender(const std::function<void()>& read);

  const uint32_t windowThreadId_;

  // Per virtual key, changed by whichever thread runs: down from keyDown until
  // keyUp, and the tick of the last release that these actions sent (0: none).
  std::array<std::atomic<bool>, 256> held_{};
  std::array<std::atomic<uint32_t>, 256> releasedAt_{};

  // Last: the batches it sends before it ends use the members above.
  std::unique_ptr<EventThread> eventThread_;  // null: each thread sends its own
};

}  // namespace qelvo
