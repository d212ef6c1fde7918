#include "scriptfiles/script_file.h"

#include <gtest/gtest.h>

#include "script/script_model.h"

namespace qelvo {
namespace {

using namespace std::string_literals;
using Rows = std::vector<std::string>;

std::string formatRows(Rows rows) {
  ScriptModel script;
  script.replaceRows(std::move(rows));
  return formatScriptFile(script);
}

TEST(ScriptFileFormat, RowsBecomeNumberedGbkLinesEachEndingInCrLf) {
  const struct {
    Rows rows;
    std::string bytes;
  } cases[] = {
      {{"按键盘F1键一次", "延时1000毫秒", "鼠标左键单击一次"},
       "1、按键盘F1键一次\r\n2、延时1000毫秒\r\n3、鼠标左键单击一次\r\n"},
      // The separator and the text are GBK bytes, with no BOM before them.
      {{"按"}, "1\xA1\xA2\xB0\xB4\r\n"},
      {{""}, "1、\r\n"},
      {{"a、b", ""}, "1、a、b\r\n2、\r\n"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(formatRows(c.rows), c.bytes);
  }
}

TEST(ScriptFileFormat, PositionsAreNeverPadded) {
  EXPECT_EQ(formatRows(Rows(11, "x")),
            "1、x\r\n2、x\r\n3、x\r\n4、x\r\n5、x\r\n6、x\r\n7、x\r\n8、x\r\n9、x\r\n10、x\r\n11、x\r\n");
}

TEST(ScriptFileParse, BytesBecomeRowsInFileOrder) {
  const struct {
    std::string bytes;
    Rows rows;
  } cases[] = {
      {"1、按键盘F1键一次\r\n2、延时1000毫秒\r\n", {"按键盘F1键一次", "延时1000毫秒"}},
      {"1、a\r\n2、b", {"a", "b"}},                       // no CR LF after the last line
      {"3、c\r\n1、a\r\n2、b\r\n", {"c", "a", "b"}},      // numbers are not read
      {"１２、a\r\n", {"a"}},
      // Everything after the first mark is the row: marks inside and at the end stay.
      {"1、abc、\r\n", {"abc、"}},
      {"1、鼠标移动到屏幕坐标(100、200)\r\n", {"鼠标移动到屏幕坐标(100、200)"}},
      {"1、、\r\n", {"、"}},
      {"3、\r\n", {""}},
      {"1、a\r\n2、\r\n3、b\r\n", {"a", "", "b"}},
      // A hand-written line without a mark is a row as it stands; empty lines are none.
      {"abc\r\n", {"abc"}},
      {"1、a\r\n\r\n\r\n2、b\r\n\r\n", {"a", "b"}},
      // A mark is found only where a character starts: 啊ⅰ is B0 A1 A2 A1.
      {"啊ⅰ\r\n", {"啊ⅰ"}},
      {"啊ⅰ、x\r\n", {"x"}},
      // The text ends at the first NUL or 0x1A; a line cut by it keeps its first part.
      {"1、a\r\n2、bc\0d\r\n3、e\r\n"s, {"a", "bc"}},
      {"1、a\r\n2、bc\x1A" "d\r\n3、e\r\n", {"a", "bc"}},
      {"\0" "1、a\r\n"s, {}},
      {"", {}},
      {"\r\n", {}},
      // Lines ended by LF alone (edited elsewhere) load as their lines; a CR that
      // does not stand before an LF stays in the row.
      {"1、a\n2、b\n", {"a", "b"}},
      {"1、a\n2、b\r\n3、c", {"a", "b", "c"}},
      {"1、a\rb\r\n", {"a\rb"}},
      {"1、a\r\r\n", {"a\r"}},
      {"\n\n1、a\n\n", {"a"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parseScriptFile(c.bytes), c.rows) << c.bytes;
  }
}

TEST(ScriptFileParse, EveryRowComesBackFromItsOwnFile) {
  const Rows rows = {"鼠标移动到屏幕坐标(100、200)", "abc、", "、", "", "１２３、４",
                     "按键盘回车键一次", "啊ⅰ", "3、x", ""};
  EXPECT_EQ(parseScriptFile(formatRows(rows)), rows);
}

TEST(ScriptFileParse, BytesThatAreNoValidGbkComeBackUnchanged) {
  // A lone lead byte, lead bytes before CR and before 、, undefined pairs, 0x80 and 0xFF.
  const std::string file =
      "1、\x81\r\n2、a\xFE\r\n3、\x80\xFF\x80\r\n4、\xA1\r\n5、\xFF\xFF、x\r\n6、\xC0\x7F\r\n";
  ScriptModel script;
  loadScriptRows(script, file);
  EXPECT_EQ(script.rowCount(), 6);
  EXPECT_EQ(formatScriptFile(script), file);
}

TEST(ScriptFileParse, LoadingReplacesEveryRow) {
  ScriptModel script;
  script.replaceRows({"old 1", "old 2"});
  script.select(1);
  loadScriptRows(script, "1、new\r\n2、\r\n");
  EXPECT_EQ(script.rows(), (Rows{"new", ""}));
  EXPECT_EQ(script.selectedRow(), -1);
}

TEST(PastedRows, ANumberingIsDroppedAndAnyOtherTextKept) {
  const struct {
    std::string text;
    Rows rows;
  } cases[] = {
      {"1、按键盘A键一次\r\n2、延时100毫秒\r\n", {"按键盘A键一次", "延时100毫秒"}},
      {"按键盘A键一次\r\n延时100毫秒", {"按键盘A键一次", "延时100毫秒"}},  // copied rows
      {" 12 、a\n１２、b\n", {"a", "b"}},                                      // spaces, full-width digits
      {"输入文字甲、乙\r\n", {"输入文字甲、乙"}},                               // a mark inside a row
      {"1、2、x\r\n", {"2、x"}},                                               // only the first numbering
      {"、x\r\nA1、y\r\n", {"、x", "A1、y"}},                                 // nothing or no number before it
      {"a\r\n\r\n\nb\r\n", {"a", "b"}},                                      // empty lines are none
      {"a\r\nb\0c\r\n"s, {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parsePastedRows(c.text), c.rows) << c.text;
}

TEST(PastedRows, CopiedRowsPasteAsThemselves) {
  const Rows rows = {"按键盘A键一次", "输入文字1、2", "鼠标移动到屏幕坐标(1,2)", "啊ⅰ"};
  EXPECT_EQ(copiedRowsText(rows), "按键盘A键一次\r\n输入文字1、2\r\n鼠标移动到屏幕坐标(1,2)\r\n啊ⅰ\r\n");
  EXPECT_EQ(parsePastedRows(copiedRowsText(rows)), rows);
}

TEST(ScriptName, OnlyPlainFileNamesAreAccepted) {
  const struct {
    std::wstring name;
    bool accepted;
  } cases[] = {
      {L"我的脚本", true}, {L"a b", true}, {L"a.ini", true}, {L" .x. ", true}, {L"..", true},
      {L"a\\b", false},    {L"..\\x", false}, {L"a/b", false}, {L"c:x", false}, {L"*", false},
      {L"a?", false},      {L"\"q\"", false}, {L"<", false},   {L"a>", false},  {L"|", false},
      {L"a\tb", false},    {L"a\nb", false},  {L"\x1F", false}, {L"\x7F", false},
      {L"a\0b"s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isAcceptableScriptName(c.name), c.accepted) << c.name.size();
  }
}

}  // namespace
}  // namespace qelvo
