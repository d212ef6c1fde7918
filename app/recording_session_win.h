#pragma once
// A recording: the window goes to the notification area, with a red dot for
// its icon, while the hooks listen; when it ends, what they heard goes into the
// script as one change. Input on the icon (the click or the menu that ends the
// recording) is left out. UI thread only.
#include <memory>

#include "app/input_recorder_win.h"
#include "app/tray_icon_win.h"
#include "base/unique_handle_win.h"
#include "script/input_actions.h"
#include "script/messages.h"
#include "script/runner.h"
#include "script/script_model.h"

namespace qelvo {

class RecordingSession {
 public:
  using Fold = Recording (*)(const std::vector<InputEvent>& events, const DoubleClickRule& doubleClick);

  // `input` stamps the events; `options` say how the hooks listen; `fold`
  // makes the lines.
  RecordingSession(InputActions& input, const InputRecorder::Options& options, ScriptModel& script,
                   const ScriptRunner& runner, MessageSink& messages, Fold fold);
  RecordingSession(const RecordingSession&) = delete;
  RecordingSession& operator=(const RecordingSession&) = delete;

  // The icon that puts the window away and brings it back; until it is given,
  // no recording starts.
  void attachTray(TrayIcon& tray) { tray_ = &tray; }

  // Nothing during a run, during a recording or once closed.
  void start();
  // The window comes back, and the recorded lines go in before the selected
  // row, else at the end; when they cannot be made, no row changes and a
  // message says so.
  void end();
  // The icon's mouse message during a recording: a left click ends it, the
  // right button opens the menu, whose 显示 ends it.
  void onTrayIcon(LPARAM mouseMessage);
  // The hooks asked for the end: their queue is full.
  void onQueueFull();
  // The way out: the hooks go, what was recorded is dropped, never kept
  // anywhere, and no recording starts again.
  void close();
  bool active() const { return active_; }

 private:
  InputActions& input_;
  const InputRecorder::Options& options_;
  ScriptModel& script_;
  const ScriptRunner& runner_;
  MessageSink& messages_;
  Fold fold_;
  TrayIcon* tray_ = nullptr;
  std::unique_ptr<InputRecorder> recorder_;
  bool active_ = false;
  bool closed_ = false;
  UniqueIcon icon_;
};

}  // namespace qelvo
