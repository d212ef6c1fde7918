#pragma once
// The user's keys, buttons, wheel and pointer as low-level hooks see them, kept
// for a recording. The hooks live on a thread of their own whose callbacks only
// queue the event: a slow callback would make the system drop the hook. The
// queue belongs to that thread: its room is taken before the hooks are set, so
// a callback never allocates, and other threads reach it by thread messages.
#include <windows.h>

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

#include "script/input_actions.h"
#include "script/recording.h"

namespace qelvo {

class InputRecorder {
 public:
  // A recording's events at most: about 40 MB of room, taken at its start.
  static constexpr size_t kMostEvents = 1'000'000;

  struct Options {
    // Injected input (a run's, any program's) is left out; tests that inject
    // their own events turn this on.
    bool keepInjected = false;
    size_t mostEvents = kMostEvents;
  };

  // `clock` stamps each event (its steady microseconds).
  explicit InputRecorder(InputActions& clock, Options options);
  explicit InputRecorder(InputActions& clock) : InputRecorder(clock, Options{}) {}
  ~InputRecorder();  // stops
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Takes the queue's room (std::bad_alloc when there is none), starts the hook
  // thread and returns once its hooks are in place; false when the system
  // refused them (nothing then runs). Once the queue is full, nothing more is
  // queued and `whenFull` is posted kRecordingFullMessage, once.
  bool start(HWND whenFull = nullptr);
  // Removes the hooks, ends the thread and hands over what was queued.
  std::vector<InputEvent> stop();

  // Any thread.
  size_t queuedCount() const { return queued_.load(std::memory_order_acquire); }
  bool full() const { return full_.load(std::memory_order_acquire); }

  // The press of `button` that the hooks saw last was input to the program
  // itself (its notification-area icon): it is taken out, and the fold then
  // drops its release too. Only when nothing but its release and pointer moves
  // came after it, so that the user's own press is never taken.
  void leaveOutLatestPress(MouseButton button);
  // Nothing is queued while paused: the icon's menu is open.
  void pause(bool paused) { paused_.store(paused, std::memory_order_release); }

 private:
  static LRESULT CALLBACK keyboardHook(int code, WPARAM message, LPARAM data);
  static LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM data);
  void hookThread(HANDLE ready);
  // Hook thread only.
  void queue(const InputEvent& event);
  void takeOutLatestPress(MouseButton button);

  InputActions& clock_;
  Options options_;
  DWORD ownProcess_ = GetCurrentProcessId();
  HWND whenFull_ = nullptr;
  std::thread thread_;
  DWORD threadId_ = 0;
  bool hooked_ = false;
  std::vector<InputEvent> events_;  // the hook thread's while it runs
  unsigned buttonsDown_ = 0;        // hook thread: the buttons whose press was queued
  std::atomic<size_t> queued_{0};
  std::atomic<bool> full_{false};
  std::atomic<bool> paused_{false};
};

// The system's double-click time and area, as the recording folds clicks.
DoubleClickRule systemDoubleClickRule();

}  // namespace qelvo
