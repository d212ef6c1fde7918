#include "ui/line_reading.h"

#include "script/script_lines.h"
#include "script/text.h"

namespace qelvo {

const std::array<LineFormExample, 16> kLineFormExamples = {{
    {"按一次键", "按键盘A键一次"},
    {"按住键几秒", "按住A键1秒"},
    {"单击鼠标", "单机鼠标左键一次"},
    {"延时", "延时1000毫秒"},
    {"鼠标移动", "鼠标移动到屏幕坐标(100,200)"},
    {"组合键", "按键盘Ctrl+C键一次"},
    {"按住组合键", "按住Ctrl+Shift+S键1秒"},
    {"按下键", "按下Shift键"},
    {"松开键", "松开Shift键"},
    {"按下鼠标键", "按下鼠标左键"},
    {"松开鼠标键", "松开鼠标左键"},
    {"双击鼠标", "双击鼠标左键"},
    {"滚轮", "滚轮向下3格"},
    {"随机延时", "随机延时100到200毫秒"},
    {"输入文字", "输入文字你好, world"},
    {"等待颜色", "等待屏幕坐标(100,200)颜色为FF0000最多5000毫秒"},
}};

namespace {

constexpr std::string_view kDoesNothing = "，运行时不做任何事";

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view p : parts) text += p;
  return text;
}

LineReading form(std::string text) { return {LineReading::Kind::Form, std::move(text)}; }
LineReading malformed(std::string_view what) { return {LineReading::Kind::Malformed, joined({what, kDoesNothing})}; }

LineReading readKeyLine(const RecognisedLine& r, bool hold) {
  if (!r.complete) return malformed(hold ? "缺少键名和“键”字" : "缺少键名");
  if (findKey(r.keyName) == nullptr) return malformed(joined({"没有名为“", r.keyName, "”的键"}));
  if (!hold) return form(joined({"按下并松开 ", r.keyName}));
  return form(joined({"按住 ", r.keyName, " ", decimalText(r.seconds), " 秒后松开"}));
}

}  // namespace

LineReading readBasicLine(std::string_view line) {
  const RecognisedLine r = recogniseLine(line);
  switch (r.form) {
    case LineForm::Tap:
      return readKeyLine(r, false);
    case LineForm::Hold:
      return readKeyLine(r, true);
    case LineForm::Click:
      return form(r.button == MouseButton::Left ? "在鼠标指针处单击左键" : "在鼠标指针处单击右键");
    case LineForm::Delay:
      if (!r.complete) return malformed("缺少“时”后面的毫秒数");
      return form(joined({"等待 ", decimalText(r.milliseconds), " 毫秒"}));
    case LineForm::Move:
      if (!r.complete) return malformed("缺少“(”和坐标");
      if (r.badCoordinates) return {LineReading::Kind::Malformed, "坐标缺少“,”，运行到这一行时会提示坐标错误"};
      return form(joined({"把鼠标指针移到屏幕坐标 (", decimalText(r.x), ", ", decimalText(r.y), ")"}));
    case LineForm::None:
      break;
  }
  return {LineReading::Kind::NoForm, "这一行不属于任何格式，运行时不做任何事"};
}

}  // namespace qelvo
