#include "ui/line_reading.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "script/script_lines.h"

namespace qelvo {
namespace {

using Kind = LineReading::Kind;

TEST(BasicLineReading, SaysWhatEachOfTheFiveFormsDoesAndWhatAMalformedOneLacks) {
  const struct {
    std::string line;
    Kind kind;
    std::string text;
  } cases[] = {
      {"按键盘A键一次", Kind::Form, "按下并松开 A"},
      {"按键盘回车键一次", Kind::Form, "按下并松开 回车"},
      {"按键盘", Kind::Malformed, "缺少键名，运行时不做任何事"},
      {"按键盘Ctrl+C键一次", Kind::Malformed, "没有名为“Ctrl+C”的键，运行时不做任何事"},
      {"按住F1键3秒", Kind::Form, "按住 F1 3 秒后松开"},
      {"按住F1", Kind::Malformed, "缺少键名和“键”字，运行时不做任何事"},
      {"单机鼠标左键一次", Kind::Form, "在鼠标指针处单击左键"},
      {"单", Kind::Form, "在鼠标指针处单击右键"},  // no 左键: the right button, as a run does
      {"延时250毫秒", Kind::Form, "等待 250 毫秒"},
      {"延", Kind::Malformed, "缺少“时”后面的毫秒数，运行时不做任何事"},
      {"鼠标移动到屏幕坐标(-5,7)", Kind::Form, "把鼠标指针移到屏幕坐标 (-5, 7)"},
      {"鼠标移动到屏幕坐标(坐标编辑框)", Kind::Malformed, "坐标缺少“,”，运行到这一行时会提示坐标错误"},
      {"鼠标", Kind::Malformed, "缺少“(”和坐标，运行时不做任何事"},
      {"", Kind::NoForm, "这一行不属于任何格式，运行时不做任何事"},
      {"随机延时100到200毫秒", Kind::NoForm, "这一行不属于任何格式，运行时不做任何事"},
  };
  for (const auto& c : cases) {
    const LineReading reading = readBasicLine(c.line);
    EXPECT_EQ(reading.kind, c.kind) << c.line;
    EXPECT_EQ(reading.text, c.text) << c.line;
  }
}

TEST(LineFormExamples, EveryFormOnceAndTheFiveExamplesReadAsTheirForms) {
  std::set<std::string_view> forms;
  for (const LineFormExample& f : kLineFormExamples) {
    EXPECT_TRUE(forms.insert(f.form).second) << f.form;
    EXPECT_FALSE(f.example.empty()) << f.form;
  }
  // The five known ones come first; each example is a whole, working line.
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(readBasicLine(kLineFormExamples[i].example).kind, Kind::Form) << i;
}

}  // namespace
}  // namespace qelvo
