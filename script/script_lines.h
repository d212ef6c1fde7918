#pragma once
// Script lines: the five line forms, their builders, the key-name table, the
// editing operations on the script list, and the recognition of a line again.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/input_actions.h"
#include "script/messages.h"

namespace qelvo {

struct KeyName {
  std::string_view name;   // GBK, compared byte for byte
  int32_t code;            // Windows virtual-key code
  bool holdExtended;       // a hold sends its key-down with the extended flag
  int listPosition;        // 1-based place in the editor's key lists
};

// In the order in which the runner asks the rows.
extern const std::array<KeyName, 55> KeyNameTable;

// The 55 names in the order the editor's key lists offer them (keyboard order).
std::array<std::string_view, 55> keyListNames();

const KeyName* findKey(std::string_view name);

std::string buildTapLine(std::string_view keyName);
std::string buildHoldLine(std::string_view keyName, std::string_view seconds);
std::string buildClickLine(std::string_view buttonName);
std::string buildDelayLine(std::string_view milliseconds);
// Refuses an empty coordinates text with a message and builds nothing.
std::optional<std::string> buildMoveLine(std::string_view coordinates, MessageSink& messages);

extern const std::string_view kMoveNeedsCoordinatesMessage;

// The script list as the editor and the file windows see it: the rows are the
// script, with at most one selected row.
class ScriptList {
 public:
  virtual int rowCount() const = 0;
  // The empty text for a row that does not exist.
  virtual std::string rowText(int row) const = 0;
  // -1 when no row is selected.
  virtual int selectedRow() const = 0;
  // Grows with every change of the rows (not of the selection): whoever saw one
  // value and meets another knows the rows changed meanwhile.
  virtual uint64_t revision() const = 0;
  // Inserting at or before the selected row moves the selection down with its row.
  virtual void insertRow(int index, std::string_view text) = 0;
  virtual void removeRow(int index) = 0;
  // Every row at once (a loaded file); nothing stays selected.
  virtual void replaceRows(std::vector<std::string> rows) = 0;

 protected:
  ~ScriptList() = default;
};

void insertLine(ScriptList& list, std::string_view line);
void appendLine(ScriptList& list, std::string_view line);
void deleteSelectedLine(ScriptList& list);

// Which of the five first tests a line passes: what it means to a program that
// knows only those five.
enum class LineForm { None, Hold, Tap, Click, Delay, Move };

// Every kind of line the runner performs: the five, and the forms that begin
// with characters none of the five tests accepts.
enum class LineKind {
  None,
  Hold,
  Tap,
  Click,
  Delay,
  Move,
  KeyPress,       // 按下Shift键
  KeyRelease,     // 松开Shift键
  ButtonPress,    // 按下鼠标左键
  ButtonRelease,  // 松开鼠标左键
  DoubleClick,    // 双击鼠标左键
  Wheel,          // 滚轮向下3格
  RandomWait,     // 随机延时100到200毫秒
  Text,           // 输入文字你好
  ColourWait,     // 等待屏幕坐标(100,200)颜色为FF0000最多5000毫秒
  PictureWait,    // 等待屏幕出现图片(确定.png)容差16最多5000毫秒
  MoveToPicture,  // 移动鼠标到图片(确定.png)容差16
  ClickPicture,   // 点击图片(确定.png)
  // Blocks and the ways out of them: rows like any other, which the runner
  // follows through the script's block structure (script/blocks.h).
  Repeat,         // 重复10次
  EndRepeat,      // 结束重复
  IfColour,       // 如果屏幕坐标(100,200)颜色为FF0000 (颜色不为: negated)
  IfPicture,      // 如果屏幕出现图片(确定.png)容差16
  Else,           // 否则
  EndIf,          // 结束如果
  BreakLoop,      // 跳出重复
  EndPass,        // 结束本遍
  StopRun,        // 停止运行
};

// The kinds that open, divide or close a block, and those that leave a loop, a
// pass or the run: the runner follows them through the script's block
// structure, not line by line.
bool isBlockKind(LineKind kind);
bool isWayOutKind(LineKind kind);
// The kinds that open a condition block.
bool isConditionKind(LineKind kind);
// The kinds that look for a picture on the screen.
bool isPictureKind(LineKind kind);

// Why a line of a known kind does nothing when run.
enum class LineFault {
  None,
  // One of the five without a member its extraction needs:
  MissingKeyName,      // nothing after 按住 or 按键盘 (or a second 住 or 盘 at once)
  MissingSeconds,      // a hold's 键 with nothing after it
  MissingTimeWord,     // a delay without 时
  MissingMilliseconds, // a delay's 时 with nothing after it
  MissingBracket,      // a move without "("
  MissingCoordinates,  // a move's "(" with nothing after it
  UnknownKey,          // a key name no table knows (Home and End among them)
  NotModifier,         // a chord member before its last key that is no modifier
  MissingKeyWord,      // a key line without the 键 after its name
  MissingButton,       // a button line naming no button
  BadNotches,          // a wheel's notches not a whole number from 1 to 1000
  MissingTo,           // a random wait without 到 between its two times
  BadMilliseconds,     // a time that is no whole number of milliseconds
  BadPosition,         // a colour wait's coordinates
  BadColour,           // not six hex digits
  EmptyText,           // a text line with nothing to type
  TrailingText,        // characters after the form's last word
  BadCount,            // a repeat's count not a whole number from 1 to kMostRepeats
  BadCondition,        // 如果 followed by no condition it knows
  BadPictureName,      // no name between "(" and ")"
  PicturePath,         // a name that reaches outside the pictures' folder
  BadTolerance,        // 容差 not followed by a whole number from 0 to kMostTolerance
};

// One key event of the new forms, with the extended flag the key really has.
struct KeyStroke {
  int32_t code = 0;
  bool extended = false;
  bool operator==(const KeyStroke&) const = default;
};

// Why a move line's coordinates are bad: the run says so and moves nothing.
enum class CoordinatesFault {
  None,
  Empty,           // a second "(" right after the first
  NoComma,         // no "," between x and y
  FullWidthComma,  // "，" where "," belongs
  NoY,             // nothing after the ","
};

// A number of the five as written, for a reader to tell when a run uses
// another value.
struct WrittenNumber {
  std::string text;      // sign and digits as written; empty when no digit (the run takes 0)
  bool wrapped = false;  // outside 32 bits: the run takes it modulo 2^32
};

// The most notches one wheel line turns.
constexpr int32_t kMostWheelNotches = 1000;
// The most times one repeat block runs its rows.
constexpr int32_t kMostRepeats = 999999;
// The most a colour channel of a picture may differ on the screen.
constexpr int32_t kMostTolerance = 255;

// What a line means to the runner: a kind plus its fields. A line that passes a
// form's test but lacks a member its extraction needs is `complete == false` and
// does nothing; so does a line of a new kind that is malformed (`fault` says why).
struct RecognisedLine {
  LineForm form = LineForm::None;
  LineKind kind = LineKind::None;
  bool complete = false;
  LineFault fault = LineFault::None;
  std::string keyName;              // Hold, Tap
  int32_t seconds = 0;              // Hold
  // Click (左键 written or not), ButtonPress, ButtonRelease, DoubleClick.
  MouseButton button = MouseButton::Left;
  int32_t milliseconds = 0;         // Delay
  CoordinatesFault badCoordinates = CoordinatesFault::None;  // Move
  int32_t x = 0;                    // Move, ColourWait, IfColour
  int32_t y = 0;                    // Move, ColourWait, IfColour
  // Hold and Tap of a name beyond the 55 or of a chord, KeyPress, KeyRelease:
  // the modifiers in their written order, the key last.
  std::vector<KeyStroke> chord;
  int32_t notches = 0;              // Wheel: above 0 away from the user (up)
  int32_t fromMilliseconds = 0;     // RandomWait, never above toMilliseconds
  int32_t toMilliseconds = 0;       // RandomWait
  std::string text;                 // Text: GBK, typed as written
  uint32_t colour = 0;              // ColourWait, IfColour: 0xRRGGBB
  bool negated = false;             // IfColour: 颜色不为
  int32_t repeats = 0;              // Repeat
  int32_t limitMilliseconds = -1;   // ColourWait, PictureWait: -1 waits until it comes or the run stops
  std::string picture;              // the picture kinds: a file name in the pictures' folder, GBK
  int32_t tolerance = 0;            // the picture kinds
  // The five: the text a run does not read, less the form's own words at that
  // place (a tap's 一次, a hold's 秒, a delay's 毫秒, a move's ")"); blanks left out.
  std::vector<std::string> unread;
  // Hold: the seconds; Delay: the milliseconds; Move: x, then y.
  std::vector<WrittenNumber> numbers;
};

RecognisedLine recogniseLine(std::string_view line);

// Why a picture's name cannot name a file of the pictures' folder (None when it
// can): empty, or a path (\ / : or ..) that could reach beyond it. GBK, read by
// characters: a double-byte character's trail byte is never taken for a "\".
LineFault pictureNameFault(std::string_view gbkName);

// False for every line that recogniseLine finds of no block kind; a test of the
// first bytes only, for walking long scripts.
bool mayBeBlockLine(std::string_view line);

// A hold's wait: seconds x 1000 in double, cut to 64 bits, of which the low 32
// are passed (negative: no wait).
int32_t holdWaitMilliseconds(int32_t seconds);

// The key a name stands for in the new forms (the 55 names and the names beyond
// them), with its real extended flag; none for an unknown name, Home and End.
std::optional<KeyStroke> findKeyStroke(std::string_view name);
// The name a line gives a virtual key (the reverse of findKeyStroke); none for a
// key no table names, Home and End.
std::optional<std::string_view> keyNameOf(int32_t virtualKey);
bool isModifierKey(int32_t virtualKey);

}  // namespace qelvo
