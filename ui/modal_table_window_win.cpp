#include "ui/modal_table_window_win.h"

#include <string>

#include "ui/window_object_win.h"

namespace qelvo {

void ModalTableWindow::runModal() {
  if (!registerWindowClass({.name = frame_.className, .procedure = windowProc})) return;
  // No WS_CLIPCHILDREN: transparent labels show the window's background, which
  // the window paints beneath them.
  constexpr DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
  const RECT at = centredWindowRect(frame_.width, frame_.height);
  const std::wstring title(frame_.title);
  CreateWindowExW(WS_EX_DLGMODALFRAME, frame_.className, title.c_str(), style, at.left, at.top, at.right - at.left,
                  at.bottom - at.top, owner_.owner(), nullptr, GetModuleHandleW(nullptr), this);
  if (window_) qelvo::runModal(window_, owner_, firstFocus() ? control(firstFocus()) : nullptr);
}

void ModalTableWindow::close() {
  owner_.enable();
  DestroyWindow(window_);
}

LRESULT CALLBACK ModalTableWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return objectWindowProc<ModalTableWindow, &ModalTableWindow::window_, &ModalTableWindow::handleMessage>(
      window, message, wParam, lParam);
}

LRESULT ModalTableWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      layout_.create(window_, controls());
      onCreated();
      return 0;
    case WM_CTLCOLORSTATIC:
      if (layout_.kindOf(reinterpret_cast<HWND>(lParam)) == ControlKind::TransparentLabel)
        return transparentLabelColours(reinterpret_cast<HDC>(wParam));
      break;
    case WM_DPICHANGED:
      layout_.onDpiChanged(wParam, lParam);
      return 0;
    case DM_GETDEFID:
      if (frame_.defaultButton) return MAKELRESULT(frame_.defaultButton, DC_HASDEFID);
      break;
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (id == IDCANCEL || (id == IDOK && !frame_.defaultButton)) {
        close();
      } else {
        onCommand(id, HIWORD(wParam));
      }
      return 0;
    }
    case WM_CLOSE:
      close();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace qelvo
