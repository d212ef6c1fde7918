#include "script/line_reading.h"

#include <cstdio>
#include <string>

namespace qelvo {

namespace {

constexpr std::string_view kDoesNothing = "，运行时不做任何事";

std::string number(int32_t value) { return std::to_string(value); }

std::string_view buttonWord(MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      return "左键";
    case MouseButton::Right:
      return "右键";
    case MouseButton::Middle:
      return "中键";
  }
  return "";
}

std::string colourText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  return text;
}

std::string position(int32_t x, int32_t y) { return "(" + number(x) + ", " + number(y) + ")"; }

// What is missing or wrong, for a line that does nothing although it begins like a form.
std::string faultText(const RecognisedLine& step) {
  switch (step.fault) {
    case LineFault::None:
      return "";
    case LineFault::MissingMembers:
      switch (step.form) {
        case LineForm::Hold:
          return "按住一行缺少键名后的“键”和秒数";
        case LineForm::Tap:
          return "按键盘一行缺少键名";
        case LineForm::Delay:
          return "延时一行缺少“时”后的毫秒数";
        case LineForm::Move:
          return "鼠标移动一行缺少“(”后的坐标";
        case LineForm::Click:
        case LineForm::None:
          break;
      }
      return "这一行缺少它的格式要求的部分";
    case LineFault::UnknownKey:
      return "不认识键名“" + step.keyName + "”（Home 和 End 是本程序的热键，不能用作键名）";
    case LineFault::NotModifier:
      return "组合键“" + step.keyName + "”中，最后一个键前面只能是 Ctrl、Alt、Shift、Win";
    case LineFault::MissingKeyWord:
      return "键名后面缺少“键”字";
    case LineFault::MissingButton:
      return "缺少鼠标按键：应为左键或右键";
    case LineFault::BadNotches:
      return "格数应为 1 到 " + number(kMostWheelNotches) + " 之间的整数，后面跟“格”";
    case LineFault::MissingTo:
      return "两个时长之间缺少“到”";
    case LineFault::BadMilliseconds:
      return "时长应为整数，后面跟“毫秒”";
    case LineFault::BadPosition:
      return "坐标应写成“(x,y)”，x 和 y 为整数";
    case LineFault::BadColour:
      return "颜色应为六位十六进制数 RRGGBB，如 FF0000";
    case LineFault::EmptyText:
      return "“输入文字”后面缺少要输入的文字";
    case LineFault::TrailingText:
      return "行末有多余的文字";
  }
  return "";
}

std::string actionText(const RecognisedLine& step) {
  switch (step.kind) {
    case LineKind::None:
      return "";
    case LineKind::Hold:
      return "按住 " + step.keyName + " " + number(step.seconds) + " 秒后松开";
    case LineKind::Tap:
      return "按下并松开 " + step.keyName;
    case LineKind::Click:
      return "在鼠标所在处单击" + std::string(buttonWord(step.button));
    case LineKind::Delay:
      return "等待 " + number(step.milliseconds) + " 毫秒";
    case LineKind::Move:
      return "把鼠标移到屏幕坐标 " + position(step.x, step.y);
    case LineKind::KeyPress:
      return "按下 " + step.keyName + " 不松开";
    case LineKind::KeyRelease:
      return "松开 " + step.keyName;
    case LineKind::ButtonPress:
      return "在鼠标所在处按下" + std::string(buttonWord(step.button)) + "不松开";
    case LineKind::ButtonRelease:
      return "松开鼠标" + std::string(buttonWord(step.button));
    case LineKind::DoubleClick:
      return "在鼠标所在处双击" + std::string(buttonWord(step.button));
    case LineKind::Wheel:
      return std::string(step.notches > 0 ? "滚轮向上" : "滚轮向下") + "滚动 " +
             number(step.notches > 0 ? step.notches : -step.notches) + " 格";
    case LineKind::RandomWait:
      return "等待 " + number(step.fromMilliseconds) + " 到 " + number(step.toMilliseconds) +
             " 毫秒之间的随机时长";
    case LineKind::Text:
      return "输入文字“" + step.text + "”";
    case LineKind::ColourWait:
      return "等待屏幕坐标 " + position(step.x, step.y) + " 的颜色变为 " + colourText(step.colour) +
             (step.limitMilliseconds < 0 ? "，一直等到变色或运行停止"
                                         : "，最多等 " + number(step.limitMilliseconds) + " 毫秒");
  }
  return "";
}

}  // namespace

LineReading describeStep(const RecognisedLine& step) {
  if (step.kind == LineKind::None) return {LineStatus::NoForm, "这一行不属于任何格式，运行时不做任何事"};
  if (step.fault != LineFault::None) return {LineStatus::Malformed, faultText(step) + std::string(kDoesNothing)};
  if (step.kind == LineKind::Move && step.badCoordinates) {
    return {LineStatus::Malformed, "坐标写得不对：运行时提示“脚本中存在错误的坐标值”，不移动鼠标"};
  }
  return {LineStatus::OfAForm, actionText(step)};
}

LineReading readLine(std::string_view gbkLine) { return describeStep(recogniseLine(gbkLine)); }

}  // namespace qelvo
