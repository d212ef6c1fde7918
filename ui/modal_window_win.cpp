#include "ui/modal_window_win.h"

#include <utility>

namespace qelvo {

DisabledOwner::DisabledOwner(HWND owner)
    : owner_(owner), wasEnabled_(owner != nullptr && IsWindowEnabled(owner)) {
  if (wasEnabled_) EnableWindow(owner_, FALSE);
}

void DisabledOwner::enable() {
  if (std::exchange(wasEnabled_, false) && IsWindow(owner_)) EnableWindow(owner_, TRUE);
}

void runModal(HWND window, DisabledOwner& owner, HWND focus) {
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  SetForegroundWindow(window);
  if (focus) SetFocus(focus);
  MSG msg;
  while (IsWindow(window)) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // the program is ending: the outer loop sees it too
      break;
    }
    if (got == -1) break;
    if (!IsDialogMessageW(window, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  owner.enable();
  if (IsWindow(window)) DestroyWindow(window);
}

}  // namespace qelvo
