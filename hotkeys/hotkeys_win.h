#pragma once
// The process's global hotkeys, polled every 10 ms on the UI thread; a firing
// runs the callback on a thread of its own with the record's id as its argument.
#include <windows.h>

#include <cstdint>

namespace qelvo {

// Creates the empty table at program start, before the main window exists.
void createHotkeyRegistry();
// Frees every record and the table at program end.
void releaseHotkeyRegistry();
// UI thread only. While a run injects input, the poll keeps to 10 ms instead of
// waking on key events, which would then be the run's own keys.
void setHotkeyPollSteady(bool steady);
// UI thread only. The first registration starts the poll timer.
// Returns the record's id, or 0 when the keys are taken by another callback.
int32_t registerHotkey(LPTHREAD_START_ROUTINE callback, int32_t keyCode, int32_t modifiers = 0,
                       int32_t secondKey = 0);

}  // namespace qelvo
