// Program entry: where DLLs are looked for, working directory, input, hotkey
// poll, main window, message loop; on the way out each is taken down in the
// reverse order.
#include <windows.h>

#include <string>

#include "app/main_window_win.h"
#include "base/module_path_win.h"
#include "hotkeys/hotkeys_win.h"
#include "platform/input_actions_win.h"
#include "platform/message_box_win.h"
#include "platform/system_functions_win.h"

namespace {

// The script folder and the skin library are resolved against the working
// directory, which is therefore the program's own folder.
void enterProgramFolder() {
  const std::wstring folder = qelvo::programFolder();
  if (!folder.empty()) SetCurrentDirectoryW(folder.c_str());
}

// Unsaved rows are kept beside the program, outside the script folder.
std::wstring recoveryPath() {
  const std::wstring folder = qelvo::programFolder();
  if (folder.empty()) return {};
  return folder + (folder.back() == L'\\' ? L"" : L"\\") + std::wstring(qelvo::RecoveryFile::kFileName);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // Before anything loads a DLL by name: not from this folder, whoever wrote there.
  qelvo::searchSystemFolderOnly();
  enterProgramFolder();

  qelvo::WindowsInputActions input;
  qelvo::HotkeyPoll hotkeys(input);
  qelvo::MessagesFromOwnThread runMessages(qelvo::systemMessages());
  // Every way out (close box, 退出) ends the run and the poll, releases what the
  // run holds and takes the tray icon away, then ends this loop.
  qelvo::MainWindow window(qelvo::MainWindowServices{.input = input,
                                                     .messages = qelvo::systemMessages(),
                                                     .endProgram = [] { PostQuitMessage(0); },
                                                     .hotkeys = &hotkeys,
                                                     .runMessages = &runMessages,
                                                     .recoveryPath = recoveryPath()});
  HWND hwnd = window.create(instance);
  if (!hwnd) return 1;
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG msg{};
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (window.handleWindowKey(msg) || IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}
