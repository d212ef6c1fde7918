#pragma once
// The user's keys, buttons, wheel and pointer as low-level hooks see them, kept
// for a recording. The hooks live on a thread of their own whose callbacks only
// queue the event: a slow callback would make the system drop the hook.
#include <windows.h>

#include <mutex>
#include <thread>
#include <vector>

#include "script/input_actions.h"
#include "script/recording.h"

namespace qelvo {

class InputRecorder {
 public:
  struct Options {
    // Injected input (a run's, any program's) is left out; tests that inject
    // their own events turn this on.
    bool keepInjected = false;
  };

  // `clock` stamps each event (its steady microseconds).
  explicit InputRecorder(InputActions& clock, Options options);
  explicit InputRecorder(InputActions& clock) : InputRecorder(clock, Options{}) {}
  ~InputRecorder();  // stops
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Starts the hook thread and returns once its hooks are in place; false when
  // the system refused them (nothing then runs).
  bool start();
  // Removes the hooks, ends the thread and hands over what was queued.
  std::vector<InputEvent> stop();

  // How many events are queued so far; any thread.
  size_t queuedCount() const;

 private:
  static LRESULT CALLBACK keyboardHook(int code, WPARAM message, LPARAM data);
  static LRESULT CALLBACK mouseHook(int code, WPARAM message, LPARAM data);
  void hookThread(HANDLE ready);
  void queue(const InputEvent& event);

  InputActions& clock_;
  Options options_;
  DWORD ownProcess_ = GetCurrentProcessId();
  std::thread thread_;
  DWORD threadId_ = 0;
  bool hooked_ = false;
  mutable std::mutex queueMutex_;
  std::vector<InputEvent> events_;
};

// The system's double-click time and area, as the recording folds clicks.
DoubleClickRule systemDoubleClickRule();

}  // namespace qelvo
