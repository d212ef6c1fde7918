/*
 * Draws a red-dot icon and moves the owner window between the screen and the notification area.
 * The held icon handle doubles as the state: while it is set, an icon is taken to be showing, and
 * hiding, removal, tip changes and a re-created taskbar all branch on it. Each call to the shell
 * starts from the same record, so the owner and id that identify the icon stay the same from
 * adding to deleting.
 */
#include "app/tray_icon_win.h"

#include <cmath>
#include <cstdint>
#include <iterator>
#include <vector>

#include "app/main_window_controls.h"
#include "base/dpi_scale.h"
#include "base/gbk_text_win.h"
#include "base/gdi_win.h"
#include "base/window_dpi_win.h"

namespace qelvo {

// Gives an empty icon if a bitmap cannot be made; hideWindow takes a null picture as its cue to
// use picture_.
UniqueIcon makeRecordingIcon(int size) {
  UniqueBitmap colour = createPixels(nullptr, size, size);
  DIBSECTION section{};
  if (!colour || !GetObjectW(colour.get(), sizeof section, &section) || !section.dsBm.bmBits) return UniqueIcon();
  void* bits = section.dsBm.bmBits;
  // A red dot with a white rim; outside it the mask shows what lies behind.
  auto* pixels = static_cast<uint32_t*>(bits);
  // Rows of a one-bit bitmap are word aligned: size 20 needs 20 bits, so (20 + 15) / 16 * 2 gives
  // 4 bytes.
  const int maskRow = (size + 15) / 16 * 2;  // bytes, a whole number of words
  std::vector<uint8_t> maskBits(static_cast<size_t>(maskRow * size), 0);
  // Pixel centres count from 0, so size 16 has its middle at 7.5 and a radius of 6.72. In row 7, x
  // = 2 is red, x = 1 (distance about 6.52) is rim and x = 0 (about 7.52) is outside.
  const double centre = (size - 1) / 2.0;
  const double radius = size * 0.42;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - centre, y - centre);
      uint32_t pixel = 0;
      if (d <= radius - 1.0) {
        pixel = 0xFFD81E1Eu;
      } else if (d <= radius) {
        pixel = 0xFFFFFFFFu;
      } else {
        // The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
        maskBits[static_cast<size_t>(y * maskRow + x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      pixels[y * size + x] = pixel;
    }
  }
  UniqueBitmap mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
  if (!mask) return UniqueIcon();
  ICONINFO icon{};
  icon.fIcon = TRUE;
  icon.hbmColor = colour.get();
  icon.hbmMask = mask.get();
  // CreateIconIndirect copies both bitmaps, so they can be released on return.
  return UniqueIcon(CreateIconIndirect(&icon));
}

TrayIcon::TrayIcon(HWND owner, HICON picture, NotifyIconCall notify)
    : owner_(owner),
      picture_(picture),
      notify_(notify),
      taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated")) {}

NOTIFYICONDATAW TrayIcon::record(HICON icon) const {
  // The first form of the record: every shell version accepts it.
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = owner_;
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayCallbackMessage;
  data.hIcon = icon;
  // Stops one short of the array; the zeroed record supplies the terminator.
  tip_.copy(data.szTip, std::size(data.szTip) - 1);
  return data;
}

void TrayIcon::hideWindow(HICON picture) {
  ShowWindow(owner_, SW_HIDE);
  UniqueIcon fresh(CopyIcon(picture ? picture : picture_));
  NOTIFYICONDATAW data = record(fresh.get());
  // The old icon is still held here, so the shell never refers to a destroyed handle during the
  // change.
  notify_(icon_ ? NIM_MODIFY : NIM_ADD, &data);
  icon_ = std::move(fresh);  // releases the one it replaces
}

void TrayIcon::showWindow() {
  ShowWindow(owner_, SW_SHOW);
  removeIcon();
}

void TrayIcon::removeIcon() {
  if (!icon_) return;
  NOTIFYICONDATAW data = record(icon_.get());
  notify_(NIM_DELETE, &data);
  icon_.reset();
}

void TrayIcon::onTaskbarCreated() {
  if (!icon_) return;
  NOTIFYICONDATAW data = record(icon_.get());
  // Added, not modified, since the new area has no entry to modify.
  notify_(NIM_ADD, &data);
}

void TrayIcon::setTip(std::wstring_view tip) {
  if (tip == tip_) return;
  // Kept even with no icon showing: the next record carries it.
  tip_ = tip;
  if (!icon_) return;
  NOTIFYICONDATAW data = record(icon_.get());
  // Tip alone, leaving picture and callback untouched.
  data.uFlags = NIF_TIP;
  notify_(NIM_MODIFY, &data);
}

void TrayIcon::onCallback(LPARAM mouseMessage) {
  switch (static_cast<UINT>(mouseMessage)) {
    case WM_LBUTTONUP:
      showWindow();
      break;
    case WM_LBUTTONDBLCLK:  // the first click's release has already shown the window
      break;
    case WM_RBUTTONUP:
    case WM_CONTEXTMENU:
      popUpMenu();
      break;
    default:
      break;
  }
}

void TrayIcon::popUpMenu() {
  UniqueMenu menu(CreatePopupMenu());
  AppendMenuW(menu.get(), MF_STRING, kMenuShowId, widen(kMenuShowText).c_str());
  AppendMenuW(menu.get(), MF_STRING, kMenuExitId, widen(kMenuExitText).c_str());
  POINT at{};
  GetCursorPos(&at);
  // Foreground first and the empty message after: otherwise a click elsewhere
  // would not close the menu.
  SetForegroundWindow(owner_);
  const int offset = scaleToDpi(5, windowDpi(owner_));
  // Without TPM_RETURNCMD, the choice reaches the owner as WM_COMMAND.
  TrackPopupMenu(menu.get(), TPM_RIGHTALIGN, at.x - offset, at.y - offset, 0, owner_, nullptr);
  PostMessageW(owner_, WM_NULL, 0, 0);
}

}  // namespace qelvo
