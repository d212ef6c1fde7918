#pragma once
// The program's own window messages, in one place so that no two share a
// number: for each, who sends it and which window takes it.
// A lower folder keeps the ids of a window of its own to itself, clear of
// these: hotkeys/ posts WM_APP + 0x100 to its poll window for each firing.
#include <windows.h>

namespace qelvo {

// The notices worker (StartupReads) -> the main window: one page read's result.
inline constexpr UINT kStartupReadMessage = WM_APP + 1;
// The main window -> itself, last in the start-up: the page reads begin once
// the window is shown and painted, so that their work never delays that.
inline constexpr UINT kStartReadsMessage = WM_APP + 2;
// The runner, through RunnerView, from any thread (the window's own too) -> the
// main window: show the run state as it is when the message arrives.
inline constexpr UINT kRunStateMessage = WM_APP + 3;
// Any thread that changed the script -> the main window: show the script as it
// is when the message arrives.
inline constexpr UINT kScriptMessage = WM_APP + 4;
// The main window -> itself, once its controls exist: the hold row, which lies
// off the window, is made once the window has shown.
inline constexpr UINT kHoldRowMessage = WM_APP + 5;
// The main window -> itself, when it is shown: a notice that waited for that opens.
inline constexpr UINT kShownMessage = WM_APP + 7;
// The recorder's hook thread -> the main window: the recording's queue is full,
// the recording ends (InputRecorder, RecordingSession).
inline constexpr UINT kRecordingFullMessage = WM_APP + 8;
// The main window's thread -> the recorder's hook thread, a thread message: the
// latest press of the button in wParam was on the notification-area icon.
inline constexpr UINT kLeaveOutPressMessage = WM_APP + 9;
// The shell -> the main window: the mouse on the notification-area icon
// (TrayIcon, which names it in the icon's record).
inline constexpr UINT kTrayCallbackMessage = WM_APP + 100;

}  // namespace qelvo
