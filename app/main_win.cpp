// Program entry: working directory, hotkey poll, main window, message loop.
#include <windows.h>

#include <string>

#include "app/main_window_win.h"
#include "base/module_path_win.h"
#include "hotkeys/hotkeys_win.h"
#include "platform/input_actions_win.h"
#include "platform/message_box_win.h"

namespace {

// The script folder and the skin library are resolved against the working
// directory, which is therefore the program's own folder.
void enterProgramFolder() {
  const std::wstring folder = qelvo::programFolder();
  if (!folder.empty()) SetCurrentDirectoryW(folder.c_str());
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  enterProgramFolder();

  // The process ends in ExitProcess, from inside the window: what the window
  // uses lives as long as the process.
  static qelvo::WindowsInputActions input(GetCurrentThreadId());
  static qelvo::HotkeyPoll hotkeys(input);
  static qelvo::MainWindow window(qelvo::MainWindowServices{.input = input,
                                                           .messages = qelvo::systemMessages(),
                                                           .endProgram =
                                                               [] {
                                                                 hotkeys.stop();
                                                                 input.finishSending();  // a release still on its way
                                                                 ExitProcess(0);
                                                               },
                                                           .hotkeys = &hotkeys,
                                                           .openUpdateNotice = {}});
  HWND hwnd = window.create(instance);
  if (!hwnd) {
    hotkeys.stop();
    return 1;
  }
  ShowWindow(hwnd, SW_SHOW);
  UpdateWindow(hwnd);

  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (window.handleWindowKey(msg) || IsDialogMessageW(hwnd, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  hotkeys.stop();
  return static_cast<int>(msg.wParam);
}
