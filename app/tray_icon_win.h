#pragma once
// Putting the main window away into the notification area and back. One icon
// at most, present only while the window is hidden; UI thread only.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <string_view>

#include "app/window_messages.h"
#include "base/unique_handle_win.h"
#include "platform/system_functions_win.h"

namespace qelvo {

inline constexpr UINT kTrayIconId = 100;

// The shell's Shell_NotifyIconW (shellNotifyIcon), or a recorder in tests.
using NotifyIconCall = BOOL(WINAPI*)(DWORD message, PNOTIFYICONDATAW data);

// The picture the icon shows while a recording goes on: a red dot, `size`
// pixels square.
UniqueIcon makeRecordingIcon(int size);

class TrayIcon {
 public:
  // `picture` is the window's own icon; the tray shows a copy of it.
  TrayIcon(HWND owner, HICON picture, NotifyIconCall notify = shellNotifyIcon);
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The tray button: hide the window, add the icon (or replace it if one shows);
  // `picture` instead of the window's own icon when given.
  void hideWindow(HICON picture = nullptr);
  // The icon's callback message; `mouseMessage` is its second parameter.
  void onCallback(LPARAM mouseMessage);
  // Event type 1 and "显示   ": show the window, remove the icon.
  void showWindow();
  // Removing when no icon shows does nothing.
  void removeIcon();
  // The shell's notification area was re-created: it forgot our icon.
  void onTaskbarCreated();
  // What the icon says when the pointer rests on it (cut to what the shell
  // keeps); the icon that shows takes it at once.
  void setTip(std::wstring_view tip);

  UINT taskbarCreatedMessage() const { return taskbarCreated_; }
  HWND owner() const { return owner_; }

 private:
  NOTIFYICONDATAW record(HICON icon) const;
  void popUpMenu();

  HWND owner_;
  HICON picture_;
  NotifyIconCall notify_;
  UniqueIcon icon_;  // the icon the notification area shows, or none
  UINT taskbarCreated_;
  std::wstring tip_ = L"Qelvo";
};

}  // namespace qelvo
