#include "notices/update_notice_window_win.h"

#include <windows.h>

#include <string>

#include "base/unique_handle_win.h"
#include "ui/control_table_win.h"
#include "ui/hypertext_box_win.h"
#include "ui/modal_window_win.h"
#include "ui/window_object_win.h"

namespace qelvo {
namespace {

constexpr wchar_t kClassName[] = L"QelvoUpdateNotice";
constexpr int kWidth = 231;
constexpr int kHeight = 112;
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

class UpdateNotice {
 public:
  explicit UpdateNotice(HWND owner) : owner_(owner) {}

  void show(std::string_view gbkSiteName, std::string_view downloadUrl);

 private:
  static LRESULT CALLBACK windowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    return objectWindowProc<UpdateNotice, &UpdateNotice::window_, &UpdateNotice::handleMessage>(w, msg, wp, lp);
  }

  LRESULT handleMessage(UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
      case WM_COMMAND:
        if (LOWORD(wp) == IDCANCEL || LOWORD(wp) == IDOK) {
          PostMessageW(window_, WM_CLOSE, 0, 0);
          return 0;
        }
        break;
      case WM_DPICHANGED:
        layout_.onDpiChanged(wp, lp);
        return 0;
      case WM_CLOSE:
        owner_.enable();
        DestroyWindow(window_);
        return 0;
      default:
        break;
    }
    return DefWindowProcW(window_, msg, wp, lp);
  }

  HWND window_ = nullptr;
  DisabledOwner owner_;
  ControlLayout layout_;
};

void UpdateNotice::show(std::string_view gbkSiteName, std::string_view downloadUrl) {
  if (!registerWindowClass({.name = kClassName, .procedure = windowProc})) return;
  const RECT at = centredWindowRect(kWidth, kHeight);
  CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT, kClassName, L"更新提示：",
                  WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, at.left, at.top, at.right - at.left, at.bottom - at.top,
                  owner_.owner(), nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) return;
  const std::string label = std::string("  Qelvo有新版本，如需更新请访问") + std::string(gbkSiteName) +
                            "搜索“Qelvo”、或者直接点击以下地址下载新版本Qelvo。";
  layout_.create(window_, {{kLabelId, ControlKind::WrappedLabel, {0, 8, 224, 48}, label, false},
                           {kLinkId, ControlKind::HypertextBox, {0, 48, 224, 80}, {}, false}});
  const HWND link = layout_.handle(kLinkId);
  const std::string url = escapeMarkup(downloadUrl);
  if (link) setHypertextContent(link, "<a href=\"" + url + "\">" + url + "</a>");
  runModal(window_, owner_);
}

}  // namespace

void showUpdateNotice(HWND owner, std::string_view gbkSiteName, std::string_view downloadUrl) {
  UpdateNotice(owner).show(gbkSiteName, downloadUrl);
}

}  // namespace qelvo
