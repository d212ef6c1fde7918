#include "app/picture_capture_win.h"

#include <string_view>

#include "base/gbk_text_win.h"
#include "platform/picture_files_win.h"
#include "platform/timed_wait_win.h"
#include "script/text.h"
#include "ui/picture_name_dialog_win.h"
#include "ui/screen_still_win.h"

namespace qelvo {

namespace {

constexpr std::string_view kScreenNotTakenMessage = "无法截取屏幕。";

// A hidden window may stay on the screen a moment (the system fades it out),
// and the windows it uncovered paint themselves meanwhile.
constexpr int32_t kHiddenWindowGoneMs = 250;

}  // namespace

std::optional<std::string> capturePictureLine(HWND window, MessageSink& messages) {
  ShowWindow(window, SW_HIDE);
  waitPumpingByClock(kHiddenWindowGoneMs);
  ScreenCapture screen;
  const bool taken = screen.capture();
  std::optional<PixelRect> chosen;
  if (taken) chosen = chooseScreenRect(window, screen.view(), {screen.left(), screen.top()});
  ShowWindow(window, SW_SHOW);
  SetForegroundWindow(window);
  if (!taken) messages.show(kScreenNotTakenMessage);
  if (!chosen) return std::nullopt;
  // A larger one could never be read back to be looked for.
  if (chosen->width > kMostPictureSide || chosen->height > kMostPictureSide) {
    messages.show("框出的图片太大：宽和高最多 " + decimalText(kMostPictureSide) + " 像素，图片没有保存。");
    return std::nullopt;
  }
  const std::optional<std::wstring> name = savePictureAs(window, partOf(screen.view(), *chosen), kPictureFolder,
                                                         messages);
  // The name holds no character GBK lacks: the dialog refuses those.
  if (!name) return std::nullopt;
  return "点击图片(" + narrowRowText(*name) + ")";
}

}  // namespace qelvo
