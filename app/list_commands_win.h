#pragma once
// The script list's commands, as its context menu and its keys give them: edit,
// insert, move, the clipboard, clearing, undo and redo, the start of a
// recording, a picture captured from the screen, and taking back the unsaved
// rows of an earlier start.
// A command that changes rows does nothing during a run. UI thread only.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_window_controls.h"
#include "app/recording_session_win.h"
#include "script/line_reading.h"
#include "script/messages.h"
#include "script/runner.h"
#include "script/script_model.h"
#include "scriptfiles/recovery_file_win.h"

namespace qelvo {

class ListCommands {
 public:
  // Opens the line editor on a line: what the user confirmed, or nothing.
  using LineEditCall = std::function<std::optional<std::string>(std::string_view line)>;

  // `editLine` stands in for the line editor when set; the editor reads its
  // lines with `readLine`.
  ListCommands(ScriptModel& script, const ScriptRunner& runner, RecordingSession& recording,
               const RecoveryFile& recovery, MessageSink& messages, const LineEditCall& editLine,
               const LineReader& readLine);
  ListCommands(const ListCommands&) = delete;
  ListCommands& operator=(const ListCommands&) = delete;

  // `window` owns the menu, the line editor and the clipboard; `list` is the
  // script list, whose keys come here from now on.
  void attach(HWND window, HWND list);

  // The list's command that a menu item's id stands for, if any.
  static std::optional<ListCommand> commandOf(int id);
  // Whether the command does anything now.
  bool applies(ListCommand command) const;
  // The command, as its menu item and its key do it: nothing when it does not apply.
  void run(ListCommand command);
  // The context menu at `at`, a point on the screen, or at the selected row
  // when it is -1 (from the keyboard). The chosen item comes to the window as
  // WM_COMMAND, like a click on a button.
  void popUpMenu(LPARAM at);

 private:
  static LRESULT CALLBACK listProc(HWND list, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self);
  // A key in the list: the command it stands for, if any.
  bool onKey(WPARAM key);
  // The line editor on a line: what the user confirmed, or nothing when they
  // cancelled or a run began meanwhile.
  std::optional<std::string> editLineWhileIdle(std::string_view line);
  // A line before the selected row, else at the end; refused with a message
  // when a run began meanwhile.
  void insertLineWhileIdle(std::string_view line);
  void copySelectedRow();
  void pasteRows();

  ScriptModel& script_;
  const ScriptRunner& runner_;
  RecordingSession& recording_;
  const RecoveryFile& recovery_;
  MessageSink& messages_;
  const LineEditCall& editLine_;
  const LineReader& readLine_;
  HWND window_ = nullptr;
  HWND list_ = nullptr;
};

}  // namespace qelvo
