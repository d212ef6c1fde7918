#include "notices/update_notice_window_win.h"

#include <windows.h>

#include <string>
#include <vector>

#include "ui/control_table_win.h"
#include "ui/hypertext_box_win.h"
#include "ui/modal_table_window_win.h"

namespace qelvo {
namespace {

constexpr ModalTableWindowFrame kNoticeWindow = {L"QelvoUpdateNotice", L"更新提示：", 231, 112};
constexpr int kLabelId = 1;  // 标签1
constexpr int kLinkId = 2;   // 超级链接框2

std::string escapeMarkup(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

class UpdateNotice final : public ModalTableWindow {
 public:
  UpdateNotice(HWND owner, std::string_view gbkSiteName, std::string_view downloadUrl)
      : ModalTableWindow(kNoticeWindow, owner),
        label_(std::string("  Qelvo有新版本，如需更新请访问") + std::string(gbkSiteName) +
               "搜索“Qelvo”、或者直接点击以下地址下载新版本Qelvo。"),
        url_(escapeMarkup(downloadUrl)) {}

 private:
  std::vector<ControlPlacement> controls() const override {
    return {{kLabelId, ControlKind::WrappedLabel, {0, 8, 224, 48}, label_, false},
            {kLinkId, ControlKind::HypertextBox, {0, 48, 224, 80}, {}, false}};
  }
  void onCreated() override {
    if (const HWND link = control(kLinkId)) setHypertextContent(link, "<a href=\"" + url_ + "\">" + url_ + "</a>");
  }

  std::string label_;  // GBK; the label reads it when it is made
  std::string url_;    // escaped for the markup
};

}  // namespace

void showUpdateNotice(HWND owner, std::string_view gbkSiteName, std::string_view downloadUrl) {
  UpdateNotice(owner, gbkSiteName, downloadUrl).runModal();
}

}  // namespace qelvo
