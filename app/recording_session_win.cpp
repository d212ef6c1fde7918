#include "app/recording_session_win.h"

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

}  // namespace

RecordingSession::RecordingSession(InputActions& input, const InputRecorder::Options& options, ScriptModel& script,
                                   const ScriptRunner& runner, MessageSink& messages)
    : input_(input), options_(options), script_(script), runner_(runner), messages_(messages) {}

void RecordingSession::start() {
  if (active_ || closed_ || runner_.running() || !tray_) return;
  auto recorder = std::make_unique<InputRecorder>(input_, options_);
  if (!recorder->start()) {
    messages_.show(kRecordingRefusedMessage);
    return;
  }
  active_ = true;
  recorder_ = std::move(recorder);
  if (!icon_) icon_ = makeRecordingIcon(systemMetricForDpi(SM_CXSMICON, windowDpi(nullptr)));
  tray_->setTip(L"Qelvo \u2014 " + widen("正在录制，按 End 结束"));
  tray_->hideWindow(icon_.get());
}

void RecordingSession::end() {
  if (!active_ || !recorder_) return;
  const std::vector<InputEvent> events = recorder_->stop();
  recorder_.reset();
  const Recording made = foldRecording(events, systemDoubleClickRule());
  const int selected = script_.selectedRow();
  script_.insertRows(selected >= 0 ? selected : script_.rowCount(), made.lines);
  active_ = false;
  tray_->setTip(L"Qelvo");
  tray_->showWindow();
  if (made.leftOut > 0) {
    messages_.show("录制时有 " + decimalText(made.leftOut) + " 个按键或按钮无法写成脚本行，已略去。");
  }
}

void RecordingSession::close() {
  closed_ = true;
  recorder_.reset();
  active_ = false;
}

}  // namespace qelvo
