// ctest runs this program twice: in the prefix whose ANSI code page is 936 and in
// one whose code page is 1252, where the system's own conversions would turn GBK
// into Latin letters.
#include "base/gbk_text_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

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

TEST(GbkText, NamesEachCharacterThatHasNoGbkFormOnce) {
  const struct {
    std::wstring_view text, lost;
  } cases[] = {
      {L"按键盘A键一次 ·é?", L""},
      {L"输入文字\U0001F600\uC548\uB155\U0001F600", L"\U0001F600\uC548\uB155"},
      {L"\xD800" L"a", L"\xD800"},  // half a pair
      {L"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606\U0001F607\U0001F608\U0001F609"
       L"\U0001F60A",
       L"\U0001F600\U0001F601\U0001F602\U0001F603\U0001F604\U0001F605\U0001F606\U0001F607\U0001F608\U0001F609"
       L"\u2026"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(charactersWithoutGbkForm(c.text), c.lost) << "case " << i;
    // Each lost character becomes "?" as a row, every other one its own GBK form.
    const std::wstring back = widen(narrowRowText(c.text));
    EXPECT_EQ(back.find_first_of(c.lost), std::wstring::npos) << "case " << i;
  }
  const std::wstring hangul = L"a\uC548b";
  EXPECT_EQ(narrowRowText(hangul), "a?b");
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
