// ctest runs this program twice: in the prefix whose ANSI code page is 936 and in
// one whose code page is 1252, where the system's own conversions would turn GBK
// into Latin letters.
#include "base/gbk_text_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace qelvo {
namespace {

TEST(GbkText, RunsUnderTheAnsiCodePageItWasRegisteredFor) {
  const char* expected = std::getenv("QELVO_EXPECTED_ACP");
  ASSERT_NE(expected, nullptr) << "run through ctest, which names the code page of the prefix";
  EXPECT_EQ(GetACP(), std::strtoul(expected, nullptr, 10));
}

TEST(GbkText, ConvertsThroughCodePage936WhateverTheAnsiCodePage) {
  EXPECT_EQ(widen("脚本"), L"脚本");
  EXPECT_EQ(narrow(L"按键盘F1键一次"), "按键盘F1键一次");
  EXPECT_EQ(widen(""), L"");
  EXPECT_EQ(narrow(L""), "");
  EXPECT_EQ(narrow(widen("\xA1\xA2")), "、");
}

TEST(GbkText, WindowShowsAndGivesBackChineseWhateverTheAnsiCodePage) {
  HWND label = CreateWindowExW(0, L"STATIC", widen("运行脚本").c_str(), WS_POPUP, 0, 0, 100, 20, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(label, nullptr);
  wchar_t shown[32] = {};
  GetWindowTextW(label, shown, 32);
  EXPECT_STREQ(shown, L"运行脚本");
  EXPECT_EQ(narrow(shown), "运行脚本");
  DestroyWindow(label);
}

}  // namespace
}  // namespace qelvo
