#pragma once
// The process's global hotkeys, polled on the thread that registers them (the UI
// thread); a firing runs its action there too, from the message loop, with the
// record's id.
#include <cstdint>
#include <memory>

#include "hotkeys/hotkey_registry.h"
#include "script/input_actions.h"

namespace qelvo {

class HotkeyPoll {
 public:
  // `programInput` sends the program's own keys: a modifier it holds down is not
  // the user's and blocks no hotkey. Creates the empty table; nothing polls yet.
  explicit HotkeyPoll(const InputActions& programInput);
  ~HotkeyPoll();
  HotkeyPoll(const HotkeyPoll&) = delete;
  HotkeyPoll& operator=(const HotkeyPoll&) = delete;

  // UI thread only. The first registration starts the poll timer. Returns the
  // record's id, or 0 when the keys are taken by another action.
  int32_t registerHotkey(const HotkeyAction& action, int32_t keyCode, int32_t modifiers = 0,
                         int32_t secondKey = 0);
  // UI thread only. While a run injects input, the poll keeps to 10 ms instead of
  // waking on key events, which would then be the run's own keys.
  void setSteady(bool steady);
  // UI thread only: the poll stops, and firings not yet run are dropped. The
  // program's way out; the table stays until the object goes.
  void stop();
  // Test seam: keyboard events stop reaching the poll while it believes it hears
  // them, as where the system withholds them (an elevated program in front).
  void hearKeyEvents(bool on);

 private:
  class Platform;
  std::unique_ptr<Platform> platform_;
};

}  // namespace qelvo
