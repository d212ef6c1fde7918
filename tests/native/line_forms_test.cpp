// The line forms beyond the five: what each line means (its kind and fields),
// what a malformed one lacks, and how the line editor reads any line aloud,
// the five's included: what they lack, skip and take in place of a number.
#include "script/line_reading.h"
#include "script/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelvo {
namespace {

// A step's fields that matter for its kind, as one line of text.
std::string fieldsOf(const RecognisedLine& r) {
  // Built before the switch because Hold, Tap and the key presses and releases all print it; for
  // other kinds it is not used.
  std::string keys;
  // Keys keep the order of the chord, and an e marks an extended key: Win+上光标 gives "91e+38e",
  // while Ctrl+C gives "17+67". The flag is thus compared along with the code.
  for (const KeyStroke& k : r.chord) keys += (keys.empty() ? "" : "+") + std::to_string(k.code) + (k.extended ? "e" : "");
  // A field that a kind's text leaves out is not checked by the table, so a new field needs its
  // place here before a row can test it.
  switch (r.kind) {
    case LineKind::Hold:
      // Only chords reach this with a filled key list; 按住Ctrl+Shift+S键1秒 gives "17+16+83 for 1s".
      return keys + " for " + std::to_string(r.seconds) + "s";
    case LineKind::Tap:
    case LineKind::KeyPress:
    case LineKind::KeyRelease:
      return keys;
    case LineKind::ButtonPress:
    case LineKind::ButtonRelease:
    case LineKind::DoubleClick:
      // Prints the enum's number, so the rows depend on its values: 1 for 左键, 2 for 右键, 3 for 中键.
      // Renumbering the enum breaks them.
      return "button " + std::to_string(static_cast<int>(r.button));
    case LineKind::Wheel:
      // The sign carries the direction: 向下3格 is -3 and 向上12格 is 12.
      return "notches " + std::to_string(r.notches);
    case LineKind::RandomWait:
      // Shows the limits as stored, lower first: a line written 200到100 must still give
      // "100..200ms".
      return std::to_string(r.fromMilliseconds) + ".." + std::to_string(r.toMilliseconds) + "ms";
    case LineKind::Text:
      // The brackets make spaces at either end visible; a text line keeps them, as it is typed
      // exactly as written.
      return "text [" + r.text + "]";
    case LineKind::Repeat:
      return "times " + std::to_string(r.repeats);
    case LineKind::PictureWait:
    case LineKind::MoveToPicture:
    case LineKind::ClickPicture:
    case LineKind::IfPicture:
      // A picture line without 容差 has tolerance 0, and one without 最多 has limit -1, which differs
      // from 最多0毫秒 with its limit of 0.
      return "[" + r.picture + "] within " + std::to_string(r.tolerance) + " limit " +
             std::to_string(r.limitMilliseconds);
    case LineKind::IfColour:
    case LineKind::ColourWait: {
      // Six digits and the closing zero take seven of the eight bytes, and snprintf never writes
      // past the size it is given.
      char colour[8];
      // Pads to six digits and prints capitals, so black shows as 000000 and a colour written
      // 00ff7f compares as 00FF7F.
      std::snprintf(colour, sizeof colour, "%06X", static_cast<unsigned>(r.colour));
      // A condition is tested at once and has no time limit, but it can be negated by 颜色不为; a wait
      // is the reverse, so each prints its own part.
      if (r.kind == LineKind::IfColour) {
        return "at " + std::to_string(r.x) + "," + std::to_string(r.y) + (r.negated ? " not " : " is ") + colour;
      }
      // As with pictures, a limit of -1 means the line gave none.
      return "at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + colour + " limit " +
             std::to_string(r.limitMilliseconds);
    }
    // Kinds with nothing to carry, such as Else or StopRun, print nothing, which matches the empty
    // fields in their rows.
    default:
      return "";
  }
}

// Runs each row through recogniseLine and compares kind, fault and, for a good line, the fields.
// Many rows stand in pairs around a limit: 1000 notches pass and 1001 fail, 999999 repeats pass
// and 1000000 fail, tolerance 255 passes and 256 fails. Others show that full-width digits count
// as digits, even mixed as in １6, while a full-width comma between coordinates does not count as a
// comma.
TEST(LineForms, RecognitionTable) {
  using K = LineKind;
  using F = LineFault;
  const struct {
    std::string line;
    // Chosen by the words the line begins with and kept when the rest is faulty: 滚轮向下0格 is still a
    // Wheel, with BadNotches. None is for lines such as 双击 or 结束, which begin no form completely.
    LineKind kind;
    // None stands both for a good line and for a line of no kind, so a fault of None proves a line
    // usable only together with its kind.
    LineFault fault;
    std::string fields;  // for a line without fault
  } cases[] = {
      // Chords and the names beyond the 55 in the five's own tap and hold lines.
      {"按键盘Ctrl+C键一次", K::Tap, F::None, "17+67"},
      {"按键盘Alt+Tab键一次", K::Tap, F::None, "18+9"},
      {"按键盘Ctrl+Shift+Esc键一次", K::Tap, F::None, "17+16+27"},
      {"按键盘Win+上光标键一次", K::Tap, F::None, "91e+38e"},
      {"按键盘右Ctrl+右Alt+Delete键一次", K::Tap, F::None, "163e+165e+46e"},
      {"按键盘F12键一次", K::Tap, F::None, "123"},
      {"按键盘PageDown键一次", K::Tap, F::None, "34e"},
      {"按键盘小键盘7键一次", K::Tap, F::None, "103"},
      {"按键盘退格键一次", K::Tap, F::None, "8"},
      {"按键盘\\键一次", K::Tap, F::None, "220"},
      {"按键盘`键一次", K::Tap, F::None, "192"},
      {"按住Ctrl+Shift+S键1秒", K::Hold, F::None, "17+16+83 for 1s"},
      {"按住Insert键２秒", K::Hold, F::None, "45e for 2s"},
      {"按住Shift+小键盘7键3秒", K::Hold, F::None, "16+103 for 3s"},
      {"按键盘A+B键一次", K::Tap, F::NotModifier, ""},
      {"按键盘Ctrl+键一次", K::Tap, F::UnknownKey, ""},
      {"按键盘Ctrl+Home键一次", K::Tap, F::UnknownKey, ""},
      {"按键盘End键一次", K::Tap, F::UnknownKey, ""},
      {"按键盘ctrl+c键一次", K::Tap, F::UnknownKey, ""},
      // Presses and releases of keys and buttons.
      {"按下Shift键", K::KeyPress, F::None, "16"},
      {"松开Shift键", K::KeyRelease, F::None, "16"},
      {"按下Ctrl+Alt+右光标键", K::KeyPress, F::None, "17+18+39e"},
      {"按下;键", K::KeyPress, F::None, "186"},
      {"按下Home键", K::KeyPress, F::UnknownKey, ""},
      {"按下Shift", K::KeyPress, F::MissingKeyWord, ""},
      {"按下键", K::KeyPress, F::UnknownKey, ""},
      {"按下鼠标左键", K::ButtonPress, F::None, "button 1"},
      {"松开鼠标右键", K::ButtonRelease, F::None, "button 2"},
      {"按下鼠标中键", K::ButtonPress, F::None, "button 3"},
      {"按下鼠标侧键", K::ButtonPress, F::MissingButton, ""},
      {"双击鼠标左键", K::DoubleClick, F::None, "button 1"},
      {"双击鼠标右键", K::DoubleClick, F::None, "button 2"},
      {"双击鼠标中键", K::DoubleClick, F::MissingButton, ""},
      // The wheel.
      {"滚轮向下3格", K::Wheel, F::None, "notches -3"},
      {"滚轮向上1000格", K::Wheel, F::None, "notches 1000"},
      {"滚轮向上１２格", K::Wheel, F::None, "notches 12"},
      {"滚轮向下abc格", K::Wheel, F::BadNotches, ""},
      {"滚轮向下0格", K::Wheel, F::BadNotches, ""},
      {"滚轮向下1001格", K::Wheel, F::BadNotches, ""},
      {"滚轮向下3", K::Wheel, F::BadNotches, ""},
      {"滚轮向下-3格", K::Wheel, F::BadNotches, ""},
      // Random waits.
      {"随机延时100到200毫秒", K::RandomWait, F::None, "100..200ms"},
      {"随机延时200到100毫秒", K::RandomWait, F::None, "100..200ms"},
      {"随机延时0到0毫秒", K::RandomWait, F::None, "0..0ms"},
      {"随机延时100200毫秒", K::RandomWait, F::MissingTo, ""},
      {"随机延时100到毫秒", K::RandomWait, F::BadMilliseconds, ""},
      {"随机延时100到200", K::RandomWait, F::BadMilliseconds, ""},
      {"随机延时1到2到3毫秒", K::RandomWait, F::BadMilliseconds, ""},
      {"随机延时1000000000到1毫秒", K::RandomWait, F::BadMilliseconds, ""},
      // Text, typed exactly as written.
      {"输入文字你好, world", K::Text, F::None, "text [你好, world]"},
      {"输入文字 按住F1键1秒 ", K::Text, F::None, "text [ 按住F1键1秒 ]"},
      {"输入文字", K::Text, F::EmptyText, ""},
      // Colour waits.
      {"等待屏幕坐标(100,200)颜色为FF0000最多5000毫秒", K::ColourWait, F::None, "at 100,200 FF0000 limit 5000"},
      {"等待屏幕坐标(-5,７)颜色为00ff7f", K::ColourWait, F::None, "at -5,7 00FF7F limit -1"},
      {"等待屏幕坐标(1,2)颜色为000000最多0毫秒", K::ColourWait, F::None, "at 1,2 000000 limit 0"},
      {"等待屏幕坐标(100,200)颜色为FF000", K::ColourWait, F::BadColour, ""},
      {"等待屏幕坐标(100,200)颜色为GG0000", K::ColourWait, F::BadColour, ""},
      {"等待屏幕坐标(100,200)颜色为FF0000最多", K::ColourWait, F::BadMilliseconds, ""},
      {"等待屏幕坐标(100,200)颜色为FF0000最多5秒", K::ColourWait, F::BadMilliseconds, ""},
      {"等待屏幕坐标(100)颜色为FF0000", K::ColourWait, F::BadPosition, ""},
      {"等待屏幕坐标(100，200)颜色为FF0000", K::ColourWait, F::BadPosition, ""},
      {"等待屏幕坐标(100,200)", K::ColourWait, F::BadPosition, ""},
      // Blocks and the ways out of them.
      {"重复10次", K::Repeat, F::None, "times 10"},
      {"重复１次", K::Repeat, F::None, "times 1"},
      {"重复999999次", K::Repeat, F::None, "times 999999"},
      {"重复0次", K::Repeat, F::BadCount, ""},
      {"重复1000000次", K::Repeat, F::BadCount, ""},
      {"重复-1次", K::Repeat, F::BadCount, ""},
      {"重复10", K::Repeat, F::BadCount, ""},
      {"重复", K::Repeat, F::BadCount, ""},
      {"重复十次", K::Repeat, F::BadCount, ""},
      {"结束重复", K::EndRepeat, F::None, ""},
      {"结束重复 ", K::EndRepeat, F::TrailingText, ""},
      {"如果屏幕坐标(100,200)颜色为FF0000", K::IfColour, F::None, "at 100,200 is FF0000"},
      {"如果屏幕坐标(-3,４)颜色不为00ff7f", K::IfColour, F::None, "at -3,4 not 00FF7F"},
      {"如果屏幕坐标(100,200)颜色为FF000", K::IfColour, F::BadColour, ""},
      {"如果屏幕坐标(100,200)颜色为FF0000最多5毫秒", K::IfColour, F::BadColour, ""},
      {"如果屏幕坐标(100)颜色为FF0000", K::IfColour, F::BadPosition, ""},
      {"如果屏幕坐标(1,2)颜色为FF0000)颜色为FF0000", K::IfColour, F::TrailingText, ""},
      {"如果", K::IfColour, F::BadCondition, ""},
      {"如果坐标(1,2)颜色为FF0000", K::IfColour, F::BadCondition, ""},
      {"否则", K::Else, F::None, ""},
      {"否则吧", K::Else, F::TrailingText, ""},
      {"结束如果", K::EndIf, F::None, ""},
      {"跳出重复", K::BreakLoop, F::None, ""},
      {"结束本遍", K::EndPass, F::None, ""},
      {"停止运行", K::StopRun, F::None, ""},
      {"停止运行了", K::StopRun, F::TrailingText, ""},
      {"结束", K::None, F::None, ""},
      {"停止", K::None, F::None, ""},
      {"等待屏幕出现图片(确定.png)", K::PictureWait, F::None, "[确定.png] within 0 limit -1"},
      {"等待屏幕出现图片(确定.png)容差16最多5000毫秒", K::PictureWait, F::None, "[确定.png] within 16 limit 5000"},
      {"等待屏幕出现图片(确定.png)最多0毫秒", K::PictureWait, F::None, "[确定.png] within 0 limit 0"},
      {"等待屏幕出现图片(确定.png)最多5秒", K::PictureWait, F::BadMilliseconds, ""},
      {"等待屏幕出现图片(确定.png)最多5000毫秒容差16", K::PictureWait, F::BadMilliseconds, ""},
      {"移动鼠标到图片(图 1.bmp)容差255", K::MoveToPicture, F::None, "[图 1.bmp] within 255 limit -1"},
      {"移动鼠标到图片(a.png)容差256", K::MoveToPicture, F::BadTolerance, ""},
      {"点击图片(a.png)容差１６", K::ClickPicture, F::None, "[a.png] within 16 limit -1"},
      {"等待屏幕出现图片(a.png)容差１6最多５毫秒", K::PictureWait, F::None, "[a.png] within 16 limit 5"},
      {"点击图片(a.png)容差２５６", K::ClickPicture, F::BadTolerance, ""},
      {"移动鼠标到图片(a.png)容差", K::MoveToPicture, F::BadTolerance, ""},
      {"移动鼠标到图片(a.png)容差-1", K::MoveToPicture, F::BadTolerance, ""},
      {"移动鼠标到图片(a.png)最多5毫秒", K::MoveToPicture, F::TrailingText, ""},
      {"点击图片(确定.png)", K::ClickPicture, F::None, "[确定.png] within 0 limit -1"},
      {"点击图片(a(1).png)", K::ClickPicture, F::TrailingText, ""},
      {"点击图片()", K::ClickPicture, F::BadPictureName, ""},
      {"点击图片(确定.png", K::ClickPicture, F::BadPictureName, ""},
      {"点击图片(..\\a.png)", K::ClickPicture, F::PicturePath, ""},
      {"点击图片(子\\a.png)", K::ClickPicture, F::PicturePath, ""},
      {"点击图片(a/b.png)", K::ClickPicture, F::PicturePath, ""},
      {"点击图片(C:a.png)", K::ClickPicture, F::PicturePath, ""},
      {"点击图片(a..png)", K::ClickPicture, F::PicturePath, ""},
      // 圽 ends in the byte of a backslash: a character of the name, not a path.
      {"点击图片(圽.png)", K::ClickPicture, F::None, "[圽.png] within 0 limit -1"},
      {"如果屏幕出现图片(确定.png)容差8", K::IfPicture, F::None, "[确定.png] within 8 limit -1"},
      {"如果屏幕出现图片(确定.png)最多5毫秒", K::IfPicture, F::TrailingText, ""},
      {"如果屏幕出现图片()", K::IfPicture, F::BadPictureName, ""},
      {"点击", K::None, F::None, ""},
      {"移动鼠标到(1,2)", K::None, F::None, ""},
      // Near misses that begin with no form's words.
      {"按下", K::KeyPress, F::MissingKeyWord, ""},
      {"双击", K::None, F::None, ""},
      {"滚轮3格", K::None, F::None, ""},
      {"等待100毫秒", K::None, F::None, ""},
  };
  // The checks are EXPECT, so one run reports all rows that differ instead of stopping at the
  // first.
  for (const auto& c : cases) {
    // Names the row in each failure below; without it a message would show two values and not
    // which line gave them.
    SCOPED_TRACE("line [" + c.line + "]");
    const RecognisedLine r = recogniseLine(c.line);
    EXPECT_EQ(r.kind, c.kind);
    EXPECT_EQ(r.fault, c.fault);
    // A line of no kind has no fields to compare; what matters is that it is neither one of the
    // five nor complete.
    if (c.kind == K::None) {
      EXPECT_EQ(r.form, LineForm::None);
      EXPECT_FALSE(r.complete);
    } else if (c.fault == F::None) {
      // Faulty rows are left out, so the table promises nothing about the fields of a line with a
      // fault.
      EXPECT_EQ(fieldsOf(r), c.fields);
    }
    // A new form means nothing to a program that knows only the five.
    if (c.kind != K::Tap && c.kind != K::Hold) {
      // Tap and Hold are exempt because the five have them too, and this table makes no claim
      // about the form a chord gets.
      EXPECT_EQ(r.form, LineForm::None);
    }
  }
}

// Guards the boundary between the older lines and the wider key names. An empty chord is the sign
// that a tap or hold was read in the old way, so a name that moves to the chord side shows up
// here.
TEST(LineForms, TheOriginalFormsKeepTheirOwnKeysAndQuirks) {
  // The 55 names stay on the five's road: no chord, and findKey still knows
  // only them, so a program that knows the five reads these lines as before.
  for (std::string_view name : keyListNames()) {
    // The line is built and read back, so this also fails if buildTapLine and recogniseLine stop
    // agreeing on a name.
    EXPECT_TRUE(recogniseLine(buildTapLine(name)).chord.empty()) << name;
    EXPECT_TRUE(recogniseLine(buildHoldLine(name, "1")).chord.empty()) << name;
  }
  // F10 and Esc must stay unknown to findKey even though recogniseLine takes Esc in a chord such
  // as Ctrl+Shift+Esc; adding them to the old list would change what the old lines mean.
  EXPECT_EQ(findKey("F10"), nullptr);
  EXPECT_EQ(findKey("Esc"), nullptr);
  // These two are refused by the wider lookup as well, which is why 按下Home键 and Ctrl+Home end in
  // UnknownKey; the line editor's text explains that they are hotkeys of the program.
  EXPECT_FALSE(findKeyStroke("Home"));
  EXPECT_FALSE(findKeyStroke("End"));
  // Key names are matched by case: F1 is a key, f1 is not.
  const RecognisedLine unknown = recogniseLine("按住f1键5秒");
  EXPECT_TRUE(unknown.complete);  // the five's extraction worked; the key is what is missing
  // Complete and faulty together: whoever acts on a line must look at the fault too, not only at
  // complete.
  EXPECT_EQ(unknown.fault, LineFault::UnknownKey);
}

// One row for readLine: a line, the status it must get and the whole sentence the editor must show
// for it.
struct ReadingCase {
  std::string line;
  // OfAForm means the line was read as a form, not that it does what its writer hoped: 延时-5毫秒 has
  // this status and waits for nothing. Malformed lines begin a form but lack something, and NoForm
  // covers the rest, the empty line included.
  LineStatus status;
  // Compared character for character, punctuation included, so a change of wording in the reading
  // needs the same change here.
  std::string text;
};

// Shared by both LineReading tests. Status and text are checked separately, so a row with both
// wrong reports both.
void expectReadings(const std::vector<ReadingCase>& cases) {
  for (const ReadingCase& c : cases) {
    SCOPED_TRACE("line [" + c.line + "]");
    const LineReading reading = readLine(c.line);
    EXPECT_EQ(reading.status, c.status);
    EXPECT_EQ(reading.text, c.text);
  }
}

// Covers the sentence for good, malformed and unknown lines across the kinds. The sentence tells
// what a run will do with the line as written: 单机鼠标中键一次 is reported as a right click, with a note
// that 中键 is not read.
TEST(LineReading, SaysWhatARunDoesOrWhyNothing) {
  using S = LineStatus;
  // Values appear as the run uses them, not as typed: ff0000 is shown as FF0000. Limits are
  // spelled out in both cases: with 最多 the longest wait is given, without it the text says the
  // wait lasts until the colour changes or the run stops. For pictures, tolerance 0 is worded as
  // an exact match and 16 as a difference allowed in each colour component.
  expectReadings({
      {"按键盘Ctrl+C键一次", S::OfAForm, "按下并松开 Ctrl+C"},
      {"按键盘F1键一次", S::OfAForm, "按下并松开 F1"},
      {"按住F1键3秒", S::OfAForm, "按住 F1 3 秒后松开"},
      {"单机鼠标中键一次", S::OfAForm, "在鼠标所在处单击右键；运行时不读“中键”"},
      {"延时100毫秒", S::OfAForm, "等待 100 毫秒"},
      {"鼠标移动到屏幕坐标(100,200)", S::OfAForm, "把鼠标移到屏幕坐标 (100, 200)"},
      {"按下Shift键", S::OfAForm, "按下 Shift 不松开"},
      {"松开鼠标左键", S::OfAForm, "松开鼠标左键"},
      {"双击鼠标右键", S::OfAForm, "在鼠标所在处双击右键"},
      {"滚轮向下3格", S::OfAForm, "滚轮向下滚动 3 格"},
      {"随机延时100到200毫秒", S::OfAForm, "等待 100 到 200 毫秒之间的随机时长"},
      {"输入文字你好", S::OfAForm, "输入文字“你好”"},
      {"等待屏幕坐标(100,200)颜色为ff0000最多5000毫秒", S::OfAForm,
       "等待屏幕坐标 (100, 200) 的颜色变为 FF0000，最多等 5000 毫秒"},
      {"等待屏幕坐标(1,2)颜色为000000", S::OfAForm, "等待屏幕坐标 (1, 2) 的颜色变为 000000，一直等到变色或运行停止"},
      {"随机延时100200毫秒", S::Malformed, "两个时长之间缺少“到”，运行时不做任何事"},
      {"滚轮向下abc格", S::Malformed, "格数应为 1 到 1000 之间的整数，后面跟“格”，运行时不做任何事"},
      {"等待屏幕坐标(1,2)颜色为FF000", S::Malformed, "颜色应为六位十六进制数 RRGGBB，如 FF0000，运行时不做任何事"},
      {"按键盘A+B键一次", S::Malformed, "组合键“A+B”中，最后一个键前面只能是 Ctrl、Alt、Shift、Win，运行时不做任何事"},
      {"按下End键", S::Malformed, "不认识键名“End”（Home 和 End 是本程序的热键，不能用作键名），运行时不做任何事"},
      {"延时", S::Malformed, "“时”后面缺少毫秒数，运行时不做任何事"},
      {"鼠标移动到屏幕坐标(坐标编辑框)", S::Malformed,
       "坐标中缺少分开 x 和 y 的半角逗号“,”，运行时提示“脚本中存在错误的坐标值”，不移动鼠标"},
      {"重复3次", S::OfAForm, "把从下一行到对应的“结束重复”之间的各行执行 3 次"},
      {"如果屏幕坐标(1,2)颜色不为00FF00", S::OfAForm,
       "屏幕坐标 (1, 2) 的颜色不是 00FF00 时执行下面各行，否则跳到对应的“否则”或“结束如果”"},
      {"停止运行", S::OfAForm, "立即停止运行，松开运行中按下的键和鼠标键"},
      {"等待屏幕出现图片(确定.png)最多3000毫秒", S::OfAForm,
       "等待屏幕上出现图片“确定.png”（颜色须完全相同），最多等 3000 毫秒"},
      {"点击图片(确定.png)容差16", S::OfAForm,
       "把鼠标移到屏幕上图片“确定.png”的中心并单击左键（每个颜色分量可差 16）；找不到时不移动、不单击"},
      {"移动鼠标到图片(..\\系统.png)", S::Malformed,
       "图片名“..\\系统.png”含有路径（\\、/、: 或 ..）：图片只从“脚本\\图片”文件夹中读取，运行时不做任何事"},
      {"如果屏幕出现图片(确定.png)", S::OfAForm,
       "屏幕上出现图片“确定.png”（颜色须完全相同）时执行下面各行，否则跳到对应的“否则”或“结束如果”"},
      {"如果屏幕出现图片(确定.png)容差300", S::Malformed, "容差应为 0 到 255 之间的整数；脚本中有这一行时不能运行"},
      // A malformed block line leaves the structure unknown; a malformed way out does nothing.
      {"重复0次", S::Malformed, "次数应为 1 到 999999 之间的整数，后面跟“次”；脚本中有这一行时不能运行"},
      {"如果天气好", S::Malformed,
       "“如果”后面应为“屏幕坐标(x,y)颜色为RRGGBB”、“屏幕坐标(x,y)颜色不为RRGGBB”或“屏幕出现图片(图片名)”；"
       "脚本中有这一行时不能运行"},
      {"结束如果。", S::Malformed, "行末有多余的文字；脚本中有这一行时不能运行"},
      {"跳出重复吧", S::Malformed, "行末有多余的文字，运行时不做任何事"},
      {"hello", S::NoForm, "这一行不属于任何格式，运行时不做任何事"},
      {"", S::NoForm, "这一行不属于任何格式，运行时不做任何事"},
  });
}

// Every way a line of the five falls short of its extraction, every place
// where the reading of the five stops and skips the rest, and every number a
// run takes otherwise than it is written.
TEST(LineReading, TheFiveSayWhatTheyLackWhatARunSkipsAndWhatItUses) {
  using S = LineStatus;
  // The ending for move lines where a run finds the bracket but cannot get both coordinates from
  // what follows. A line with no half-width bracket, or with nothing after it, ends instead in the
  // plain sentence that a run does nothing. Being a std::string, it can be joined to the literals
  // with +.
  const std::string kBadCoordinates = "，运行时提示“脚本中存在错误的坐标值”，不移动鼠标";
  // Numbers are read from their leading digits: 1.5 gives 1 and leaves .5 unread, 100px gives 100,
  // and no digits give 0. Values beyond 32 bits wrap round by 4294967296: 4294967297 becomes 1,
  // and 2147483648 becomes -2147483648. Hold seconds can also wrap when turned into milliseconds:
  // 5000000 s is 5000000000 ms, less 4294967296 is 705032704, while 3000000 s gives -1294967296
  // and so no wait. Skipped text is quoted in the reading, but surrounding spaces are passed over
  // silently.
  expectReadings({
      // Hold: 按住 key 键 seconds 秒.
      {"按住", S::Malformed, "“按住”后面缺少键名、“键”和秒数，运行时不做任何事"},
      {"按住住F1键1秒", S::Malformed, "“按住”后面缺少键名、“键”和秒数；运行时不读“住F1键1秒”，不做任何事"},
      {"按住F1", S::Malformed, "键名后面缺少“键”字，读不到秒数，运行时不做任何事"},
      {"按住F1 3秒", S::Malformed, "键名后面缺少“键”字，读不到秒数，运行时不做任何事"},
      {"按住F1键", S::Malformed, "“键”后面缺少秒数，运行时不做任何事"},
      {"按住F1键住3秒", S::Malformed, "“键”后面缺少秒数；运行时不读“住3秒”，不做任何事"},
      {"按住键", S::Malformed, "“键”前面缺少键名，后面缺少秒数，运行时不做任何事"},
      {"按住键1秒", S::Malformed, "“键”前面缺少键名，运行时不做任何事"},
      {"按住F1键1秒两次", S::OfAForm, "按住 F1 1 秒后松开；运行时不读“两次”"},
      {"按住F1键1.5秒", S::OfAForm, "按住 F1 1 秒后松开；运行时不读“.5”"},
      {"按住F1键1秒住键9", S::OfAForm, "按住 F1 1 秒后松开；运行时不读“住键9”"},
      {"按住F1键１０秒", S::OfAForm, "按住 F1 10 秒后松开"},
      {"按住F1键 2 秒", S::OfAForm, "按住 F1 2 秒后松开"},
      {"按住Ctrl+Shift+S键2秒钟", S::OfAForm, "按住 Ctrl+Shift+S 2 秒后松开；运行时不读“钟”"},
      {"按住F1键秒", S::OfAForm, "按下 F1 后不等待，随即松开；秒数没有写数字，按 0 算"},
      {"按住F1键-5秒", S::OfAForm, "按下 F1 后不等待，随即松开"},
      {"按住F1键4294967297秒", S::OfAForm, "按住 F1 1 秒后松开；秒数“4294967297”超出 32 位整数，运行时按 1 算"},
      {"按住F1键5000000秒", S::OfAForm,
       "按住 F1 705032704 毫秒后松开；5000000 秒即 5000000000 毫秒，超出 32 位整数，运行时按 705032704 毫秒算"},
      {"按住F1键3000000秒", S::OfAForm,
       "按下 F1 后不等待，随即松开；3000000 秒即 3000000000 毫秒，超出 32 位整数，运行时按 -1294967296 毫秒算，不等待"},
      // Tap: 按键盘 key 键一次.
      {"按键盘", S::Malformed, "“按键盘”后面缺少键名，运行时不做任何事"},
      {"按键盘盘F1键一次", S::Malformed, "“按键盘”后面缺少键名；运行时不读“盘F1键一次”，不做任何事"},
      {"按键盘键一次", S::Malformed, "“键”前面缺少键名，运行时不做任何事"},
      {"按键盘F1一次", S::Malformed, "键名后面缺少“键”字（读到的键名“F1一次”不认识），运行时不做任何事"},
      {"按键盘F1键两次", S::OfAForm, "按下并松开 F1；运行时不读“两次”"},
      {"按键盘F1键一次两次", S::OfAForm, "按下并松开 F1；运行时不读“两次”"},
      {"按键盘F1盘键一次", S::OfAForm, "按下并松开 F1；运行时不读“盘键”"},
      {"按键盘Ctrl+C键两次", S::OfAForm, "按下并松开 Ctrl+C；运行时不读“两次”"},
      {"按键盘F1", S::OfAForm, "按下并松开 F1"},
      {"按键盘F1键一次　", S::OfAForm, "按下并松开 F1"},
      // Click: 单 and whether 左键 stands anywhere.
      {"单机鼠标左键两次", S::OfAForm, "在鼠标所在处单击左键；运行时不读“两次”"},
      {"单机鼠标右键两次", S::OfAForm, "在鼠标所在处单击右键；运行时不读“两次”"},
      {"单击左键", S::OfAForm, "在鼠标所在处单击左键；运行时不读“击”"},
      {"单机鼠标右键一次左键", S::OfAForm, "在鼠标所在处单击左键；运行时不读“右键一次”"},
      {"单", S::OfAForm, "在鼠标所在处单击右键"},
      // Delay: 延 时 milliseconds 毫秒.
      {"延", S::Malformed, "“延”后面缺少“时”，读不到毫秒数，运行时不做任何事"},
      {"延迟100毫秒", S::Malformed, "“延”后面缺少“时”，读不到毫秒数，运行时不做任何事"},
      {"延时时100毫秒", S::Malformed, "“时”后面缺少毫秒数；运行时不读“时100毫秒”，不做任何事"},
      {"延时100秒", S::OfAForm, "等待 100 毫秒；运行时不读“秒”"},
      {"延时1000毫秒两次", S::OfAForm, "等待 1000 毫秒；运行时不读“两次”"},
      {"延长时间100毫秒", S::OfAForm, "等待 0 毫秒；毫秒数没有写数字，按 0 算；运行时不读“长”、“间100”"},
      {"延时毫秒", S::OfAForm, "等待 0 毫秒；毫秒数没有写数字，按 0 算"},
      {"延时１０００毫秒", S::OfAForm, "等待 1000 毫秒"},
      {"延时-5毫秒", S::OfAForm, "不等待（毫秒数为负）"},
      {"延时99999999999毫秒", S::OfAForm, "等待 1215752191 毫秒；毫秒数“99999999999”超出 32 位整数，运行时按 1215752191 算"},
      {"延时2147483648毫秒", S::OfAForm,
       "不等待（毫秒数为负）；毫秒数“2147483648”超出 32 位整数，运行时按 -2147483648 算"},
      // Move: 鼠 ( x , y ).
      {"鼠标", S::Malformed, "缺少半角括号“(”，读不到坐标，运行时不做任何事"},
      {"鼠标移动到屏幕坐标（100,200）", S::Malformed, "缺少半角括号“(”，读不到坐标，运行时不做任何事"},
      {"鼠标移动到屏幕坐标(", S::Malformed, "“(”后面缺少坐标，运行时不做任何事"},
      {"鼠标移动到屏幕坐标((100,200)", S::Malformed, "“(”后面缺少坐标" + kBadCoordinates + "；运行时不读“(100,200)”"},
      {"鼠标移动到屏幕坐标(100)", S::Malformed, "坐标中缺少分开 x 和 y 的半角逗号“,”" + kBadCoordinates},
      {"鼠标移动到屏幕坐标(100，200)", S::Malformed,
       "x 和 y 之间要用半角逗号“,”，不能用全角逗号“，”" + kBadCoordinates},
      {"鼠标移动到屏幕坐标(100,", S::Malformed, "逗号“,”后面缺少 y 坐标" + kBadCoordinates},
      {"鼠标移动到屏幕坐标(100,200,300)", S::OfAForm, "把鼠标移到屏幕坐标 (100, 200)；运行时不读“,300”"},
      {"鼠标移动到屏幕坐标(100,200)(300,400)", S::OfAForm, "把鼠标移到屏幕坐标 (100, 200)；运行时不读“(300,400)”"},
      {"鼠标移到(100px,200)", S::OfAForm, "把鼠标移到屏幕坐标 (100, 200)；运行时不读“标移到”、“px”"},
      {"鼠标移动到屏幕坐标( 100, 200 )", S::OfAForm, "把鼠标移到屏幕坐标 (100, 200)"},
      {"鼠标移动到屏幕坐标(100,)", S::OfAForm, "把鼠标移到屏幕坐标 (100, 0)；y 坐标没有写数字，按 0 算"},
      {"鼠标移动到屏幕坐标(4294967396,-1)", S::OfAForm,
       "把鼠标移到屏幕坐标 (100, -1)；x 坐标“4294967396”超出 32 位整数，运行时按 100 算"},
      {"鼠标移动到屏幕坐标(１００,９９９９９９９９９９)", S::OfAForm,
       "把鼠标移到屏幕坐标 (100, 1410065407)；y 坐标“９９９９９９９９９９”超出 32 位整数，运行时按 1410065407 算"},
  });
}

}  // namespace
}  // namespace qelvo
