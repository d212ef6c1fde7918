// COM, WinINet and the shell are bound by name at their first use; the 32-bit
// program runs this same binding, so every name must be found here.
#include "platform/system_functions_win.h"

#include <gtest/gtest.h>

namespace qelvo {
namespace {

TEST(SystemFunctions, EveryTableBindsCompletely) {
  const ComFunctions& com = comFunctions();
  ASSERT_TRUE(com.usable);
  EXPECT_TRUE(com.CoInitialize && com.CoUninitialize && com.CoCreateInstance && com.SafeArrayGetUBound);
  EXPECT_TRUE(winInetFunctions().usable);
  EXPECT_TRUE(shellFunctions().usable);
  // Bound once: later calls give the same table.
  EXPECT_EQ(&comFunctions(), &com);
}

TEST(SystemFunctions, TheBoundFunctionsAreTheSystemsOwn) {
  const HMODULE ole32 = GetModuleHandleW(L"ole32.dll");
  ASSERT_TRUE(ole32) << "loaded by the binding";
  EXPECT_EQ(reinterpret_cast<void*>(comFunctions().CoCreateInstance),
            reinterpret_cast<void*>(GetProcAddress(ole32, "CoCreateInstance")));
  const HMODULE shell32 = GetModuleHandleW(L"shell32.dll");
  ASSERT_TRUE(shell32);
  EXPECT_EQ(reinterpret_cast<void*>(shellFunctions().Shell_NotifyIconW),
            reinterpret_cast<void*>(GetProcAddress(shell32, "Shell_NotifyIconW")));
}

TEST(SystemFunctions, AMissingLibraryOrFunctionLeavesTheBindingIncomplete) {
  using Function = int(WINAPI*)();
  Function slot = reinterpret_cast<Function>(1);
  SystemFunctionBinder missingLibrary(L"qelvo-no-such-library.dll");
  missingLibrary.bind(slot, "CoInitialize");
  EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(missingLibrary.complete());

  SystemFunctionBinder ole32(L"ole32.dll");
  ole32.bind(slot, "CoUninitialize");
  EXPECT_NE(slot, nullptr);
  EXPECT_TRUE(ole32.complete());
  ole32.bind(slot, "QelvoNoSuchFunction");
  EXPECT_EQ(slot, nullptr);
  EXPECT_FALSE(ole32.complete()) << "one missing name makes the whole table unusable";
}

TEST(SystemFunctions, TheTrayCallGoesThroughTheShellsTable) {
  // Removing an icon that was never added fails in the shell itself.
  NOTIFYICONDATAW data{};
  data.cbSize = NOTIFYICONDATAW_V1_SIZE;
  data.hWnd = GetDesktopWindow();
  data.uID = 0xBEEF;
  EXPECT_FALSE(shellNotifyIcon(NIM_DELETE, &data));
}

}  // namespace
}  // namespace qelvo
