/*
 * Turns live keyboard and mouse input into script rows. start() sets a recorder listening and puts
 * the window away; end() takes the events back, folds them into lines and inserts those into the
 * script, while close() drops them. A tray icon must be attached before start() can do anything.
 * active_ and recorder_ are set and cleared together, and the other entry points check them, so
 * late or repeated calls do nothing.
 */
#include "app/recording_session_win.h"

#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/gbk_text_win.h"
#include "base/window_dpi_win.h"
#include "script/recording.h"
#include "script/text.h"

namespace qelvo {

namespace {

constexpr std::string_view kRecordingRefusedMessage = "系统拒绝了录制所需的键盘和鼠标钩子，无法录制。";
constexpr std::string_view kNoRoomToRecordMessage = "内存不足，无法录制。";
constexpr std::string_view kFoldFailedMessage = "内存不足，录下的输入未能写成脚本行，已放弃。";

}  // namespace

RecordingSession::RecordingSession(InputActions& input, const InputRecorder::Options& options, ScriptModel& script,
                                   const ScriptRunner& runner, MessageSink& messages, Fold fold)
    : input_(input), options_(options), script_(script), runner_(runner), messages_(messages), fold_(fold) {}

void RecordingSession::start() {
  if (active_ || closed_ || runner_.running() || !tray_) return;
  // Held locally until it has started: each early return destroys it and leaves the session
  // inactive.
  auto recorder = std::make_unique<InputRecorder>(input_, options_);
  bool started = false;
  try {
    started = recorder->start(tray_->owner());
  } catch (const std::bad_alloc&) {
    messages_.show(kNoRoomToRecordMessage);
    return;
  }
  if (!started) {
    messages_.show(kRecordingRefusedMessage);
    return;
  }
  active_ = true;
  recorder_ = std::move(recorder);
  // Made once and kept for later recordings; the tray gets only the raw handle.
  if (!icon_) icon_ = makeRecordingIcon(systemMetricForDpi(SM_CXSMICON, windowDpi(nullptr)));
  tray_->setTip(L"Qelvo \u2014 " + widen("正在录制，按 End 结束"));
  tray_->hideWindow(icon_.get());
}

void RecordingSession::end() {
  if (!active_ || !recorder_) return;
  std::vector<InputEvent> events = recorder_->stop();
  // Must be read before the reset below destroys the recorder.
  const bool full = recorder_->full();
  recorder_.reset();
  active_ = false;
  tray_->setTip(L"Qelvo");
  tray_->showWindow();
  Recording made;
  try {
    made = fold_(events, systemDoubleClickRule());
    events = {};
    const int selected = script_.selectedRow();
    // With 5 rows and none selected, the lines go in at index 5; with row 2 selected, at index 2.
    script_.insertRows(selected >= 0 ? selected : script_.rowCount(), std::move(made.lines));
  } catch (const std::exception&) {
    messages_.show(kFoldFailedMessage);
    return;
  }
  if (full) {
    messages_.show("录下的输入已达上限（" + decimalText(static_cast<int32_t>(options_.mostEvents)) +
                   " 个），录制已自动结束，此前录下的已写入脚本。");
  }
  if (made.leftOut > 0) {
    messages_.show("录制时有 " + decimalText(made.leftOut) + " 个按键或按钮无法写成脚本行，已略去。");
  }
}

void RecordingSession::onTrayIcon(LPARAM mouseMessage) {
  if (!active_ || !recorder_) return;
  switch (static_cast<UINT>(mouseMessage)) {
    // A press on the icon is meant for the program, so it must not become a script line.
    case WM_LBUTTONDOWN: recorder_->leaveOutLatestPress(MouseButton::Left); return;
    case WM_RBUTTONDOWN: recorder_->leaveOutLatestPress(MouseButton::Right); return;
    case WM_MBUTTONDOWN: recorder_->leaveOutLatestPress(MouseButton::Middle); return;
    case WM_LBUTTONUP: end(); return;  // the window comes back with the lines
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      // The menu: what is typed or clicked while it is open is ours. Its 显示
      // may have ended the recording, its 退出 the program, once it returns.
      recorder_->pause(true);
      tray_->onCallback(mouseMessage);
      if (recorder_) recorder_->pause(false);
      return;
    default: return;
  }
}

void RecordingSession::onQueueFull() {
  // A message that arrives late may find no recording, or a new one that is not yet full; neither
  // is ended.
  if (active_ && recorder_ && recorder_->full()) end();
}

void RecordingSession::close() {
  // Never cleared again, so start() refuses from here on.
  closed_ = true;
  recorder_.reset();
  active_ = false;
}

}  // namespace qelvo
