/*
 * Turns a recognised script line into a Chinese sentence saying what a run would do with it, or
 * what is wrong with it. The path is one way: readLine recognises the text, and describeStep then
 * chooses between no form, a fault and an action. Notes on numbers that run differently from how
 * they are written, and text the run skips, are joined on after that choice. Nothing is kept
 * between calls, so each reading depends on its own line alone. The sentence for a picture that
 * cannot be looked for is built separately, from a file name and a state.
 */
#include "script/line_reading.h"

#include <cstdio>
#include <string>
#include <vector>

#include "script/picture_search.h"

namespace qelvo {

namespace {

// Starts with a comma because it is joined straight onto a fault's text. It is used only when the
// line has no unread text, whose own wording already says "运行时".
constexpr std::string_view kDoesNothing = "，运行时不做任何事";

std::string number(int32_t value) { return std::to_string(value); }

// The words are literals, so the returned view stays valid. A value outside the enum gives an
// empty view.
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

// The mask leaves at most six hex digits, so they and the terminator fit in the 8 bytes. Leading
// zeros are kept: 0xFF gives "0000FF".
std::string colourText(uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(colour & 0xFFFFFF));
  return text;
}

std::string position(int32_t x, int32_t y) { return "(" + number(x) + ", " + number(y) + ")"; }

// The bytes go in unchanged. Since script text is GBK, the literals joined to it here and below
// have to be GBK in the built program too, or one sentence would mix encodings.
std::string quoted(std::string_view text) { return "“" + std::string(text) + "”"; }

std::string toleranceText(int32_t tolerance) {
  return tolerance == 0 ? "（颜色须完全相同）" : "（每个颜色分量可差 " + number(tolerance) + "）";
}

}  // namespace

// The texts carry no closing punctuation, because describeStep continues them with "；" or "，".
// Some faults are worded by the line's kind or by whether a key name was read, so those fields
// must be filled in along with the fault.
std::string faultText(const RecognisedLine& step) {
  switch (step.fault) {
    case LineFault::None:
      return "";
    case LineFault::MissingKeyName:
      return step.kind == LineKind::Hold ? "“按住”后面缺少键名、“键”和秒数" : "“按键盘”后面缺少键名";
    case LineFault::MissingSeconds:
      return step.keyName.empty() ? "“键”前面缺少键名，后面缺少秒数" : "“键”后面缺少秒数";
    case LineFault::MissingTimeWord:
      return "“延”后面缺少“时”，读不到毫秒数";
    case LineFault::MissingMilliseconds:
      return "“时”后面缺少毫秒数";
    case LineFault::MissingBracket:
      return "缺少半角括号“(”，读不到坐标";
    case LineFault::MissingCoordinates:
      return "“(”后面缺少坐标";
    case LineFault::UnknownKey:
      // Without this case an empty name would be shown as an empty pair of quotes.
      if (step.keyName.empty()) return "“键”前面缺少键名";
      return "不认识键名" + quoted(step.keyName) + "（Home 和 End 是本程序的热键，不能用作键名）";
    case LineFault::NotModifier:
      return "组合键" + quoted(step.keyName) + "中，最后一个键前面只能是 Ctrl、Alt、Shift、Win";
    case LineFault::MissingKeyWord:
      if (step.kind == LineKind::Hold) return "键名后面缺少“键”字，读不到秒数";
      if (step.kind == LineKind::Tap) return "键名后面缺少“键”字（读到的键名" + quoted(step.keyName) + "不认识）";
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
    case LineFault::BadCount:
      return "次数应为 1 到 " + number(kMostRepeats) + " 之间的整数，后面跟“次”";
    case LineFault::BadCondition:
      return "“如果”后面应为“屏幕坐标(x,y)颜色为RRGGBB”、“屏幕坐标(x,y)颜色不为RRGGBB”或“屏幕出现图片(图片名)”";
    case LineFault::BadPictureName:
      return "括号“(”和“)”之间缺少图片名";
    case LineFault::PicturePath:
      return "图片名" + quoted(step.picture) + "含有路径（\\、/、: 或 ..）：图片只从“脚本\\图片”文件夹中读取";
    case LineFault::BadTolerance:
      return "容差应为 0 到 " + number(kMostTolerance) + " 之间的整数";
  }
  return "";
}

namespace {

// Serves Move lines whose fault is None but whose coordinates are still bad; describeStep asks for
// it only then.
std::string badCoordinatesText(CoordinatesFault fault) {
  switch (fault) {
    case CoordinatesFault::None:
      break;
    case CoordinatesFault::Empty:
      return "“(”后面缺少坐标";
    case CoordinatesFault::NoComma:
      return "坐标中缺少分开 x 和 y 的半角逗号“,”";
    case CoordinatesFault::FullWidthComma:
      return "x 和 y 之间要用半角逗号“,”，不能用全角逗号“，”";
    case CoordinatesFault::NoY:
      return "逗号“,”后面缺少 y 坐标";
  }
  return "";
}

// Expects a step without a fault, since it puts the fields into the sentence unchecked. The result
// has no full stop, so notes can follow it.
std::string actionText(const RecognisedLine& step) {
  switch (step.kind) {
    case LineKind::None:
      return "";
    case LineKind::Hold: {
      const int32_t wait = holdWaitMilliseconds(step.seconds);
      // Tested first, so that a zero or negative wait is never shown as a duration.
      if (wait <= 0) return "按下 " + step.keyName + " 后不等待，随即松开";
      // The product is taken in 64 bits: 3000000 seconds is 3000000000 milliseconds, more than an
      // int32_t holds. When the real wait differs from it, the sentence gives the wait in
      // milliseconds instead of the written seconds.
      if (wait != int64_t{step.seconds} * 1000) return "按住 " + step.keyName + " " + number(wait) + " 毫秒后松开";
      return "按住 " + step.keyName + " " + number(step.seconds) + " 秒后松开";
    }
    case LineKind::Tap:
      return "按下并松开 " + step.keyName;
    case LineKind::Click:
      return "在鼠标所在处单击" + std::string(buttonWord(step.button));
    case LineKind::Delay:
      if (step.milliseconds < 0) return "不等待（毫秒数为负）";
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
      // The sign becomes the direction and the number is shown without it: -3 reads "滚轮向下滚动 3 格".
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
    case LineKind::PictureWait:
      return "等待屏幕上出现图片“" + step.picture + "”" + toleranceText(step.tolerance) +
             (step.limitMilliseconds < 0 ? "，一直等到出现或运行停止"
                                         : "，最多等 " + number(step.limitMilliseconds) + " 毫秒");
    case LineKind::MoveToPicture:
      return "把鼠标移到屏幕上图片“" + step.picture + "”的中心" + toleranceText(step.tolerance) + "；找不到时不移动";
    case LineKind::ClickPicture:
      return "把鼠标移到屏幕上图片“" + step.picture + "”的中心并单击左键" + toleranceText(step.tolerance) +
             "；找不到时不移动、不单击";
    case LineKind::IfPicture:
      return "屏幕上出现图片“" + step.picture + "”" + toleranceText(step.tolerance) +
             "时执行下面各行，否则跳到对应的“否则”或“结束如果”";
    case LineKind::Repeat:
      return "把从下一行到对应的“结束重复”之间的各行执行 " + number(step.repeats) + " 次";
    case LineKind::EndRepeat:
      return "重复块到此为止：次数未满就回到对应的“重复”的下一行";
    case LineKind::IfColour:
      return "屏幕坐标 " + position(step.x, step.y) + " 的颜色" + (step.negated ? "不是 " : "是 ") +
             colourText(step.colour) + " 时执行下面各行，否则跳到对应的“否则”或“结束如果”";
    case LineKind::Else:
      return "对应的“如果”不成立时执行从这里到“结束如果”的各行；成立时跳到“结束如果”";
    case LineKind::EndIf:
      return "条件块到此为止";
    case LineKind::BreakLoop:
      return "立即跳出最里层的重复块，接着执行它的“结束重复”后面的行";
    case LineKind::EndPass:
      return "立即结束这一遍，还有下一遍时从第一行开始";
    case LineKind::StopRun:
      return "立即停止运行，松开运行中按下的键和鼠标键";
  }
  return "";
}

// Where what a run uses of a number of the five is not what is written.
std::vector<std::string> numberNotes(const RecognisedLine& step) {
  std::vector<std::string> notes;
  // Adds a note only when the number was left out or did not fit in 32 bits. An index past the end
  // of the list is skipped, so a step that recorded fewer numbers is harmless here.
  const auto note = [&](size_t i, std::string_view what, int32_t used) {
    if (i >= step.numbers.size()) return;
    const WrittenNumber& written = step.numbers[i];
    if (written.text.empty()) {
      notes.push_back(std::string(what) + "没有写数字，按 0 算");
    } else if (written.wrapped) {
      notes.push_back(std::string(what) + quoted(written.text) + "超出 32 位整数，运行时按 " + number(used) + " 算");
    }
  };
  switch (step.kind) {
    case LineKind::Hold: {
      note(0, "秒数", step.seconds);
      const int64_t exact = int64_t{step.seconds} * 1000;
      const int32_t wait = holdWaitMilliseconds(step.seconds);
      // A second check, apart from the one on the written number: the seconds may fit in 32 bits
      // while their milliseconds do not. One Hold line can therefore get both notes.
      if (wait != exact) {
        // The exact product needs std::to_string, as number() takes an int32_t and would cut it
        // down.
        notes.push_back(number(step.seconds) + " 秒即 " + std::to_string(exact) + " 毫秒，超出 32 位整数，运行时按 " +
                        number(wait) + " 毫秒算" + (wait <= 0 ? "，不等待" : ""));
      }
      break;
    }
    case LineKind::Delay:
      note(0, "毫秒数", step.milliseconds);
      break;
    case LineKind::Move:
      note(0, "x 坐标", step.x);
      note(1, "y 坐标", step.y);
      break;
    default:
      break;
  }
  return notes;
}

// Pieces "a" and "b" give "运行时不读“a”、“b”". With no pieces the result is empty, which callers test
// before adding a separator.
std::string unreadText(const RecognisedLine& step) {
  std::string text;
  for (const std::string& piece : step.unread) text += (text.empty() ? "" : "、") + quoted(piece);
  return text.empty() ? "" : "运行时不读" + text;
}

}  // namespace

LineReading describeStep(const RecognisedLine& step) {
  if (step.kind == LineKind::None) return {LineStatus::NoForm, "这一行不属于任何格式，运行时不做任何事"};
  const std::string unread = unreadText(step);
  if (step.fault != LineFault::None) {
    // A block's malformed line leaves its structure unknown: the script does not run.
    if (isBlockKind(step.kind)) {
      return {LineStatus::Malformed, faultText(step) + "；脚本中有这一行时不能运行"};
    }
    // With unread text the ending drops "运行时", which that text already holds, so the word appears
    // once.
    return {LineStatus::Malformed, faultText(step) + (unread.empty() ? std::string(kDoesNothing)
                                                                      : "；" + unread + "，不做任何事")};
  }
  LineReading reading{LineStatus::OfAForm, actionText(step)};
  // This line has a form and no fault, so it gets here with an action reading. Both status and
  // text are replaced, as the pointer will not move; the notes and unread text below are still
  // added.
  if (step.kind == LineKind::Move && step.badCoordinates != CoordinatesFault::None) {
    reading = {LineStatus::Malformed, badCoordinatesText(step.badCoordinates) +
                                          "，运行时提示“脚本中存在错误的坐标值”，不移动鼠标"};
  }
  for (const std::string& note : numberNotes(step)) reading.text += "；" + note;
  if (!unread.empty()) reading.text += "；" + unread;
  return reading;
}

// Unlike the fault texts, these are whole sentences ending in "。", so nothing should be joined
// after them.
std::string pictureProblemText(std::string_view gbkName, PictureState state) {
  const std::string file = quoted("脚本\\图片\\" + std::string(gbkName));
  switch (state) {
    case PictureState::Found:
    case PictureState::Absent:
      return "";
    case PictureState::Missing:
      return "找不到图片" + file + "。";
    case PictureState::NotAPicture:
      return file + "不是能读取的图片（应为 BMP 或 PNG 文件）。";
    case PictureState::TooLarge:
      return "图片" + file + "太大：宽和高最多 " + number(kMostPictureSide) + " 像素。";
    case PictureState::LargerThanScreen:
      return "图片" + file + "比整个屏幕还大，屏幕上不可能出现。";
  }
  return "";
}

LineReading readLine(std::string_view gbkLine) { return describeStep(recogniseLine(gbkLine)); }

}  // namespace qelvo
