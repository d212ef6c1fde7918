#pragma once
// The start-up window: the line editor, the script list, run control, save/load
// and the tray button. The script and the run state live in memory (the model
// and the runner); the window mirrors them on the UI thread. The run thread only
// posts to it and never waits for it; the window only makes requests of the run.
// This class makes the window, lays it out and hands each message on; the jobs
// live in members of their own: the script list (ScriptListView), its commands
// (ListCommands), a recording (RecordingSession) and the start-up (StartupSequence).
#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "app/input_recorder_win.h"
#include "app/list_commands_win.h"
#include "app/main_window_controls.h"
#include "app/recording_session_win.h"
#include "app/script_list_view_win.h"
#include "app/skin_loader_win.h"
#include "app/startup_sequence_win.h"
#include "app/tray_icon_win.h"
#include "app/window_messages.h"
#include "base/unique_handle_win.h"
#include "hotkeys/hotkey_registry.h"
#include "notices/notice_addresses.h"
#include "platform/picture_files_win.h"
#include "script/input_actions.h"
#include "script/line_reading.h"
#include "script/messages.h"
#include "script/runner.h"
#include "script/script_lines.h"
#include "script/script_model.h"
#include "scriptfiles/recovery_file_win.h"
#include "ui/control_table_win.h"

namespace qelvo {

class HotkeyPoll;

struct MainWindowServices {
  InputActions& input;
  // The window's own messages, shown on its thread.
  MessageSink& messages;
  // The last step of every way out; the run has ended, everything it held is
  // released and the tray icon is gone. The program ends its message loop here.
  std::function<void()> endProgram;
  // The start-up sequence's steps that reach outside the window: the hotkeys,
  // the skin and the notices. Tests of the window alone leave them out.
  bool fullStartup = true;
  NotifyIconCall notifyIcon = shellNotifyIcon;
  // Where Home and End are registered (with a full start-up): the program's poll,
  // which outlives the window.
  HotkeyPoll* hotkeys = nullptr;
  // Opens the update notice, modal over the window; none: the real notice.
  std::function<void()> openUpdateNotice = nullptr;
  // What the line editor says a line will do, and what is wrong with a picture it names.
  LineReader readLine = readLineAndItsPicture;
  // Opens the line editor on a line; none: the real one. Nothing when cancelled.
  std::function<std::optional<std::string>(std::string_view line)> editLine = nullptr;
  // How a recording listens (tests keep their own injected input).
  InputRecorder::Options recording{};
  // The run's messages, shown while the run waits for them; none: `messages`.
  MessageSink* runMessages = nullptr;
  // The address the contact line ends with; empty: the line is hidden.
  std::string_view contactAddress = kContactAddress;
  // Where unsaved rows are kept; empty: nowhere.
  std::wstring recoveryPath = {};
  // What makes a recording's lines (tests make it fail).
  RecordingSession::Fold foldRecording = qelvo::foldRecording;
};

class MainWindow final : public RunnerView {
 public:
  explicit MainWindow(MainWindowServices services);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window with its controls, centred, not yet shown; runs the
  // start-up sequence. Returns null on failure.
  HWND create(HINSTANCE instance);
  HWND hwnd() const { return hwnd_; }
  HWND control(Control id) const;
  ScriptRunner& runner() { return runner_; }
  ScriptModel& script() { return script_; }

  // The Home key's work: the pointer's position into the coordinate box, and a
  // message on a thread of its own, so that the window stays usable while it shows.
  // Neither Home nor End does anything while a text box of our dialogs that takes
  // them as text keys (the line editor's) has the focus.
  void capturePosition();

  // Posted by the worker that reads the notice pages, once per result.
  static constexpr UINT kStartupReadMessage = qelvo::kStartupReadMessage;

  // The list's command, as its menu item and its key do it: nothing when it
  // cannot apply now (a command that changes rows during a run, say).
  void runListCommand(ListCommand command);
  bool listCommandApplies(ListCommand command) const;
  // The window's own keys, before the dialog keys: Tab and Shift+Tab in reading
  // order, Enter in the delay and coordinate boxes. True when the key was used.
  bool handleWindowKey(const MSG& message);

  // A recording: the window goes to the notification area and the hooks listen
  // until End (or the tray icon) ends it; its lines then go in before the
  // selected row, else at the end, as one change. UI thread; nothing during a
  // run, and no run starts during a recording.
  void startRecording();
  void endRecording();
  bool recording() const { return recording_.active(); }
  // The End key's work: ends a recording, otherwise starts or stops a run.
  void onEndKey();

  // RunnerView, any thread: from memory, so that the run never waits for the window.
  std::string repeatText() override;
  void runStateChanged() override;

 private:
  static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void onCreate();
  void createControls();
  void createHoldRow();
  void fillKeyList(Control box);
  void onCommand(int id, int code);
  LRESULT onNotify(const NMHDR& header);
  void endProgram();

  // Shows the script at once on the UI thread; from elsewhere a posted message
  // brings it there.
  void onScriptChanged();
  void showRunState();
  void onRunTimer();
  void onDropFiles(HDROP drop);

  std::string controlText(Control id) const;
  std::string selectedItemText(Control id) const;

  MainWindowServices services_;
  ScriptModel script_;
  RecoveryFile recovery_;
  ScriptRunner runner_;
  HWND hwnd_ = nullptr;
  DWORD uiThread_ = 0;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  ControlLayout layout_;
  std::unique_ptr<TrayIcon> tray_;
  // The skin and the notice pages.
  StartupSequence startup_;
  // What the hotkeys do: Home captures the pointer's position, End starts or
  // stops a run.
  HotkeyAction homeKey_{[this](int32_t) { capturePosition(); }};
  HotkeyAction endKey_{[this](int32_t) { onEndKey(); }};
  RecordingSession recording_;
  ScriptListView listView_;
  ListCommands listCommands_;
  bool ending_ = false;  // UI thread only
  // The repeat box's text, kept on every edit so that a run never asks the box.
  std::mutex repeatMutex_;
  std::string repeatText_;
  // UI thread only: what the controls show, the pass and loop in the tray
  // icon's tip, and the control to give the focus back to.
  bool showsRunning_ = false;
  int32_t shownPass_ = 0;
  ScriptRunner::LoopPlace shownLoop_;
  HWND focusWhenActive_ = nullptr;
};

}  // namespace qelvo
