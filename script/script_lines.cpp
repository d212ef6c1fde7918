#include "script/script_lines.h"

#include <algorithm>
#include <vector>

#include "base/text_bytes.h"
#include "script/text.h"

namespace qelvo {

const std::array<KeyName, 55> KeyNameTable = {{
    {"F1", 112, false, 1},   {"F2", 113, false, 2},   {"F3", 114, false, 3},
    {"F4", 115, false, 4},   {"F5", 116, false, 5},   {"F6", 117, false, 6},
    {"F7", 118, false, 7},   {"F8", 119, false, 8},   {"A", 65, false, 19},
    {"B", 66, false, 32},    {"C", 67, false, 30},    {"D", 68, false, 21},
    {"E", 69, false, 11},    {"F", 70, false, 22},    {"G", 71, false, 23},
    {"H", 72, false, 24},    {"I", 73, false, 16},    {"J", 74, false, 25},
    {"K", 75, false, 26},    {"L", 76, false, 27},    {"M", 77, false, 34},
    {"N", 78, false, 33},    {"O", 79, false, 17},    {"P", 80, false, 18},
    {"Q", 81, false, 9},     {"R", 82, false, 12},    {"S", 83, false, 20},
    {"T", 84, false, 13},    {"U", 85, false, 15},    {"V", 86, false, 31},
    {"W", 87, false, 10},    {"X", 88, false, 29},    {"Y", 89, false, 14},
    {"Z", 90, false, 28},    {"1", 49, false, 35},    {"2", 50, false, 36},
    {"3", 51, false, 37},    {"4", 52, false, 38},    {"5", 53, false, 39},
    {"6", 54, false, 40},    {"7", 55, false, 41},    {"8", 56, false, 42},
    {"9", 57, false, 43},    {"0", 48, false, 44},    {"Tab", 9, false, 45},
    {"CapsLock", 20, false, 46}, {"Shift", 16, false, 47}, {"Ctrl", 17, false, 48},
    {"Alt", 18, false, 49},  {"上光标", 38, true, 52}, {"下光标", 40, false, 53},
    {"左光标", 37, false, 54}, {"右光标", 39, false, 55}, {"空格", 32, false, 50},
    {"回车", 13, false, 51},
}};

const std::string_view kMoveNeedsCoordinatesMessage = "请输入鼠标将要移动到的位置坐标";

std::array<std::string_view, 55> keyListNames() {
  std::array<std::string_view, 55> names{};
  for (const KeyName& k : KeyNameTable) names[static_cast<size_t>(k.listPosition - 1)] = k.name;
  return names;
}

const KeyName* findKey(std::string_view name) {
  // Row names hold no wildcard, so the pattern test is exact equality.
  for (const KeyName& k : KeyNameTable) {
    if (likeMatch(k.name, name)) return &k;
  }
  return nullptr;
}

namespace {
std::string concat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s += p;
  return s;
}
}  // namespace

std::string buildTapLine(std::string_view keyName) { return concat({"按键盘", keyName, "键一次"}); }

std::string buildHoldLine(std::string_view keyName, std::string_view seconds) {
  return concat({"按住", keyName, "键", seconds, "秒"});
}

std::string buildClickLine(std::string_view buttonName) {
  return concat({"单机鼠标", buttonName, "一次"});
}

std::string buildDelayLine(std::string_view milliseconds) {
  return concat({"延时", milliseconds, "毫秒"});
}

std::optional<std::string> buildMoveLine(std::string_view coordinates, MessageSink& messages) {
  if (coordinates.empty()) {
    messages.show(kMoveNeedsCoordinatesMessage);
    return std::nullopt;
  }
  return concat({"鼠标移动到屏幕坐标(", coordinates, ")"});
}

void insertLine(ScriptList& list, std::string_view line) {
  const int selected = list.selectedRow();
  list.insertRow(selected >= 0 ? selected : list.rowCount(), line);
}

void appendLine(ScriptList& list, std::string_view line) { list.insertRow(list.rowCount(), line); }

void deleteSelectedLine(ScriptList& list) {
  const int selected = list.selectedRow();
  if (selected >= 0) list.removeRow(selected);
}

namespace {

// The names beyond the 55 that the new forms and the chords accept. Home and End
// are left out: they are the program's own keys.
struct MoreKeyName {
  std::string_view name;
  int32_t code;
};
constexpr MoreKeyName kMoreKeyNames[] = {
    {"F9", 120},       {"F10", 121},      {"F11", 122},      {"F12", 123},
    {"Esc", 27},       {"退格", 8},       {"Delete", 46},    {"Insert", 45},
    {"PageUp", 33},    {"PageDown", 34},  {"Win", 91},       {"右Ctrl", 163},
    {"右Alt", 165},    {"右Shift", 161},  {"小键盘0", 96},   {"小键盘1", 97},
    {"小键盘2", 98},   {"小键盘3", 99},   {"小键盘4", 100},  {"小键盘5", 101},
    {"小键盘6", 102},  {"小键盘7", 103},  {"小键盘8", 104},  {"小键盘9", 105},
    {"-", 189},        {"=", 187},        {"[", 219},        {"]", 221},
    {";", 186},        {"'", 222},        {",", 188},        {".", 190},
    {"/", 191},        {"\\", 220},       {"`", 192},
};

// Keys whose events carry the extended flag on a standard keyboard.
bool isExtendedKey(int32_t code) {
  switch (code) {
    case 33: case 34: case 35: case 36:  // PageUp, PageDown, End, Home
    case 37: case 38: case 39: case 40:  // the arrows
    case 45: case 46:                    // Insert, Delete
    case 91: case 92:                    // the Windows keys
    case 163: case 165:                  // right Ctrl, right Alt
      return true;
    default:
      return false;
  }
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Where `word` starts in the text at a character boundary, first to last.
std::vector<size_t> wordPlaces(std::string_view text, std::string_view word) {
  std::vector<size_t> places;
  for (size_t i = 0; i < text.size(); i += gbkCharLength(text, i)) {
    if (text.substr(i, word.size()) == word) places.push_back(i);
  }
  return places;
}

// The text without `word` at its end, when it ends so at a character boundary.
std::optional<std::string_view> withoutLast(std::string_view text, std::string_view word) {
  const std::vector<size_t> places = wordPlaces(text, word);
  if (places.empty() || places.back() + word.size() != text.size()) return std::nullopt;
  return text.substr(0, places.back());
}

struct Digit {
  int value = -1;
  size_t bytes = 0;  // 0: no digit here
};

// The digit at `text[i]`: ASCII, or full-width (GBK A3B0-A3B9).
Digit digitAt(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  if (b >= '0' && b <= '9') return {b - '0', 1};
  if (b == 0xA3 && i + 1 < text.size()) {
    const auto trail = static_cast<unsigned char>(text[i + 1]);
    if (trail >= 0xB0 && trail <= 0xB9) return {trail - 0xB0, 2};
  }
  return {};
}

// A whole number written in ASCII or full-width digits, at most nine of them,
// with an ASCII minus in front where a sign is allowed; none for anything else.
std::optional<int32_t> wholeNumber(std::string_view text, bool signAllowed) {
  bool negative = false;
  if (signAllowed && startsWith(text, "-")) {
    negative = true;
    text.remove_prefix(1);
  }
  int32_t value = 0;
  int digits = 0;
  for (size_t i = 0; i < text.size();) {
    const Digit digit = digitAt(text, i);
    if (digit.bytes == 0 || ++digits > 9) return std::nullopt;
    value = value * 10 + digit.value;
    i += digit.bytes;
  }
  if (digits == 0) return std::nullopt;
  return negative ? -value : value;
}

std::optional<uint32_t> hexColour(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const char lower = asciiLower(c);
    int digit = -1;
    if (lower >= '0' && lower <= '9') digit = lower - '0';
    if (lower >= 'a' && lower <= 'f') digit = lower - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<uint32_t>(digit);
  }
  return value;
}

// A key name or a chord (modifiers and one key joined by "+") as key strokes.
LineFault readChord(std::string_view name, std::vector<KeyStroke>& chord) {
  chord.clear();
  // "+" is ASCII below any trail byte, so it never cuts a double-byte name.
  const std::vector<std::string> members = splitText(name, "+");
  if (members.empty() || name.back() == '+') return LineFault::UnknownKey;
  for (size_t m = 0; m < members.size(); ++m) {
    const std::optional<KeyStroke> key = findKeyStroke(members[m]);
    if (!key) return LineFault::UnknownKey;
    if (m + 1 < members.size() && !isModifierKey(key->code)) return LineFault::NotModifier;
    chord.push_back(*key);
  }
  return LineFault::None;
}

std::optional<MouseButton> buttonNamed(std::string_view word, bool middleAllowed) {
  if (word == "左键") return MouseButton::Left;
  if (word == "右键") return MouseButton::Right;
  if (middleAllowed && word == "中键") return MouseButton::Middle;
  return std::nullopt;
}

// 按下 / 松开: a mouse button, or a key name or chord followed by 键.
void readPressOrRelease(std::string_view rest, bool press, RecognisedLine& r) {
  // No key name begins with 鼠标.
  if (startsWith(rest, "鼠标")) {
    r.kind = press ? LineKind::ButtonPress : LineKind::ButtonRelease;
    const std::optional<MouseButton> button = buttonNamed(rest.substr(std::string_view("鼠标").size()), true);
    if (button) {
      r.button = *button;
    } else {
      r.fault = LineFault::MissingButton;
    }
    return;
  }
  r.kind = press ? LineKind::KeyPress : LineKind::KeyRelease;
  const std::optional<std::string_view> name = withoutLast(rest, "键");
  if (!name) {
    r.fault = LineFault::MissingKeyWord;
    return;
  }
  r.keyName = *name;
  r.fault = readChord(*name, r.chord);
}

void readRandomWait(std::string_view rest, RecognisedLine& r) {
  r.kind = LineKind::RandomWait;
  const std::optional<std::string_view> times = withoutLast(rest, "毫秒");
  const std::vector<size_t> toPlaces = wordPlaces(times.value_or(rest), "到");
  if (toPlaces.empty()) {
    r.fault = LineFault::MissingTo;
    return;
  }
  const std::string_view both = times.value_or(rest);
  const std::optional<int32_t> from = wholeNumber(both.substr(0, toPlaces[0]), false);
  const std::optional<int32_t> to = wholeNumber(both.substr(toPlaces[0] + std::string_view("到").size()), false);
  if (!times || !from || !to) {
    r.fault = LineFault::BadMilliseconds;
    return;
  }
  r.fromMilliseconds = std::min(*from, *to);
  r.toMilliseconds = std::max(*from, *to);
}

void readWheel(std::string_view rest, bool up, RecognisedLine& r) {
  r.kind = LineKind::Wheel;
  const std::optional<std::string_view> count = withoutLast(rest, "格");
  const std::optional<int32_t> notches = count ? wholeNumber(*count, false) : std::nullopt;
  if (!notches || *notches < 1 || *notches > kMostWheelNotches) {
    r.fault = LineFault::BadNotches;
    return;
  }
  r.notches = up ? *notches : -*notches;
}

// "x,y" + `word` + the rest, of a colour wait or condition: x and y read, and
// the rest returned; none, with the fault noted, when the place is malformed.
std::optional<std::string> readPositionThen(std::string_view text, std::string_view word, RecognisedLine& r) {
  const std::vector<std::string> around = splitText(text, word);
  if (around.size() != 2) {
    r.fault = around.size() < 2 ? LineFault::BadPosition : LineFault::TrailingText;
    return std::nullopt;
  }
  const std::vector<std::string> xy = splitText(around[0], ",");
  const std::optional<int32_t> x = xy.size() == 2 ? wholeNumber(xy[0], true) : std::nullopt;
  const std::optional<int32_t> y = xy.size() == 2 ? wholeNumber(xy[1], true) : std::nullopt;
  if (!x || !y) {
    r.fault = LineFault::BadPosition;
    return std::nullopt;
  }
  r.x = *x;
  r.y = *y;
  return around[1];
}

// (x,y)颜色为RRGGBB, then nothing or 最多 + ms + 毫秒.
void readColourWait(std::string_view rest, RecognisedLine& r) {
  r.kind = LineKind::ColourWait;
  const std::optional<std::string> after = readPositionThen(rest, ")颜色为", r);
  if (!after) return;
  const std::vector<std::string> colourAndLimit = splitText(*after, "最多");
  const std::optional<uint32_t> colour =
      colourAndLimit.empty() ? std::nullopt : hexColour(colourAndLimit[0]);
  if (!colour) {
    r.fault = LineFault::BadColour;
    return;
  }
  r.colour = *colour;
  if (colourAndLimit.size() == 1 && after->size() == 6) return;  // no limit
  const std::optional<std::string_view> limitText =
      colourAndLimit.size() == 2 ? withoutLast(colourAndLimit[1], "毫秒") : std::nullopt;
  const std::optional<int32_t> limit = limitText ? wholeNumber(*limitText, false) : std::nullopt;
  if (!limit) {
    r.fault = LineFault::BadMilliseconds;
    return;
  }
  r.limitMilliseconds = *limit;
}

// name + ")" + [容差N] + [最多ms毫秒 where a limit is allowed].
void readPictureLine(std::string_view rest, bool limitAllowed, RecognisedLine& r) {
  const size_t close = rest.find(')');  // ")" is never a trail byte
  if (close == std::string_view::npos || close == 0) {
    r.fault = LineFault::BadPictureName;
    return;
  }
  r.picture = rest.substr(0, close);
  r.fault = pictureNameFault(r.picture);
  if (r.fault != LineFault::None) return;
  rest.remove_prefix(close + 1);
  if (startsWith(rest, "容差")) {
    rest.remove_prefix(std::string_view("容差").size());
    size_t digits = 0;
    while (digits < rest.size()) {
      const size_t bytes = digitAt(rest, digits).bytes;
      if (bytes == 0) break;
      digits += bytes;
    }
    const std::optional<int32_t> tolerance = digits > 0 ? wholeNumber(rest.substr(0, digits), false) : std::nullopt;
    if (!tolerance || *tolerance > kMostTolerance) {
      r.fault = LineFault::BadTolerance;
      return;
    }
    r.tolerance = *tolerance;
    rest.remove_prefix(digits);
  }
  if (limitAllowed && startsWith(rest, "最多")) {
    const std::optional<std::string_view> limitText = withoutLast(rest.substr(std::string_view("最多").size()), "毫秒");
    const std::optional<int32_t> limit = limitText ? wholeNumber(*limitText, false) : std::nullopt;
    if (!limit) {
      r.fault = LineFault::BadMilliseconds;
      return;
    }
    r.limitMilliseconds = *limit;
    return;
  }
  if (!rest.empty()) r.fault = LineFault::TrailingText;
}

template <LineKind kind>
void readPicture(std::string_view rest, RecognisedLine& r) {
  r.kind = kind;
  readPictureLine(rest, kind == LineKind::PictureWait, r);
}

// 如果 + 屏幕坐标(x,y)颜色为RRGGBB, or 颜色不为.
void readCondition(std::string_view rest, RecognisedLine& r) {
  if (startsWith(rest, "屏幕出现图片(")) {
    readPicture<LineKind::IfPicture>(rest.substr(std::string_view("屏幕出现图片(").size()), r);
    return;
  }
  r.kind = LineKind::IfColour;
  if (!startsWith(rest, "屏幕坐标(")) {
    r.fault = LineFault::BadCondition;
    return;
  }
  rest.remove_prefix(std::string_view("屏幕坐标(").size());
  r.negated = !wordPlaces(rest, ")颜色不为").empty();
  const std::optional<std::string> after = readPositionThen(rest, r.negated ? ")颜色不为" : ")颜色为", r);
  if (!after) return;
  const std::optional<uint32_t> colour = hexColour(*after);
  if (!colour) {
    r.fault = LineFault::BadColour;
    return;
  }
  r.colour = *colour;
}

void readRepeat(std::string_view rest, RecognisedLine& r) {
  r.kind = LineKind::Repeat;
  const std::optional<std::string_view> count = withoutLast(rest, "次");
  const std::optional<int32_t> repeats = count ? wholeNumber(*count, false) : std::nullopt;
  if (!repeats || *repeats < 1 || *repeats > kMostRepeats) {
    r.fault = LineFault::BadCount;
    return;
  }
  r.repeats = *repeats;
}

// A line that is one word and nothing after it.
template <LineKind kind>
void readWord(std::string_view rest, RecognisedLine& r) {
  r.kind = kind;
  if (!rest.empty()) r.fault = LineFault::TrailingText;
}

void readDoubleClick(std::string_view rest, RecognisedLine& r) {
  r.kind = LineKind::DoubleClick;
  const std::optional<MouseButton> button = buttonNamed(rest, false);
  if (button) {
    r.button = *button;
  } else {
    r.fault = LineFault::MissingButton;
  }
}

void readText(std::string_view rest, RecognisedLine& r) {
  r.kind = LineKind::Text;
  r.text = rest;
  if (rest.empty()) r.fault = LineFault::EmptyText;
}

constexpr std::string_view kHoldOpening = "按住";
constexpr std::string_view kTapOpening = "按键盘";
constexpr std::string_view kKeyWord = "键";

// White space and ideographic spaces (A1 A1) only.
bool isBlank(std::string_view text) {
  for (size_t i = 0; i < text.size(); i += gbkCharLength(text, i)) {
    if (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r') || text.substr(i, 2) == "\xA1\xA1") continue;
    return false;
  }
  return true;
}

// Notes text of the line that a run skips, less the form's own words at that
// place: at its start, or else at its end (秒 after 1 and after 1.5 alike).
void noteUnread(RecognisedLine& r, std::string_view text, std::string_view formWords = {}) {
  if (!formWords.empty()) {
    if (startsWith(text, formWords)) {
      text.remove_prefix(formWords.size());
    } else if (const std::optional<std::string_view> before = withoutLast(text, formWords)) {
      text = *before;
    }
  }
  if (!isBlank(text)) r.unread.emplace_back(text);
}

// leadingInt of a member that starts `at` bytes into the line, noted as written.
// A member ends at a separator, which is no digit, so the run stops reading
// the line where it stops reading the member: `end`.
int32_t readNumber(RecognisedLine& r, std::string_view member, size_t at, size_t& end) {
  const LeadingNumber n = readLeadingInt(member);
  r.numbers.push_back({std::string(member.substr(n.begin, n.end - n.begin)), n.wrapped});
  end = at + n.end;
  return n.value;
}

// A click reads its 单 and whether 左键 stands anywhere in the line.
void noteUnreadOfClick(std::string_view line, RecognisedLine& r) {
  std::string_view rest = line.substr(std::string_view("单").size());
  const std::string_view button = r.button == MouseButton::Left ? "左键" : "右键";
  const std::vector<size_t> places = wordPlaces(rest, button);
  if (places.empty()) {
    if (startsWith(rest, "机鼠标")) rest.remove_prefix(std::string_view("机鼠标").size());
    noteUnread(r, rest, "一次");
    return;
  }
  noteUnread(r, rest.substr(0, places[0]), "机鼠标");
  noteUnread(r, rest.substr(places[0] + button.size()), "一次");
}

CoordinatesFault coordinatesFault(std::string_view coordinates) {
  if (coordinates.empty()) return CoordinatesFault::Empty;
  // With fewer than two members, a "," can only be the last character.
  if (!wordPlaces(coordinates, ",").empty()) return CoordinatesFault::NoY;
  if (!wordPlaces(coordinates, "，").empty()) return CoordinatesFault::FullWidthComma;
  return CoordinatesFault::NoComma;
}

// The five forms exactly as a program that knows only them reads a line, and
// what of it that reading skips. Members are cut at separators found at
// character boundaries, so a member's place in the line is the sum of the
// members and separators before it.
RecognisedLine recogniseFirstForms(std::string_view line) {
  RecognisedLine r;
  if (likeMatch("按住*", line)) {
    r.form = LineForm::Hold;
    const auto p = splitText(line, "住");
    if (p.size() < 2 || p[1].empty()) {
      r.fault = LineFault::MissingKeyName;
      noteUnread(r, line.substr(kHoldOpening.size()));  // from a second 住 on
      return r;
    }
    const auto q = splitText(p[1], "键");
    r.keyName = q[0];
    if (q.size() < 2) {
      r.fault = q[0].size() < p[1].size() ? LineFault::MissingSeconds : LineFault::MissingKeyWord;
      noteUnread(r, line.substr(kHoldOpening.size() + p[1].size()));
      return r;
    }
    size_t end = 0;
    r.seconds = readNumber(r, q[1], kHoldOpening.size() + q[0].size() + kKeyWord.size(), end);
    noteUnread(r, line.substr(end), "秒");
  } else if (likeMatch("按键盘*", line)) {
    r.form = LineForm::Tap;
    const auto p = splitText(line, "盘");
    if (p.size() < 2 || p[1].empty()) {
      r.fault = LineFault::MissingKeyName;
      noteUnread(r, line.substr(kTapOpening.size()));
      return r;
    }
    const auto q = splitText(p[1], "键");
    r.keyName = q[0];
    const size_t nameEnd = kTapOpening.size() + q[0].size();
    noteUnread(r, line.substr(q[0].size() < p[1].size() ? nameEnd + kKeyWord.size() : nameEnd), "一次");
  } else if (likeMatch("单*", line)) {
    r.form = LineForm::Click;
    r.button = likeMatch("*左键*", line) ? MouseButton::Left : MouseButton::Right;
    noteUnreadOfClick(line, r);
  } else if (likeMatch("延*", line)) {
    r.form = LineForm::Delay;
    const auto p = splitText(line, "时");
    if (p.size() < 2) {
      r.fault = p[0].size() == line.size() ? LineFault::MissingTimeWord : LineFault::MissingMilliseconds;
      return r;
    }
    const size_t millisecondsAt = p[0].size() + std::string_view("时").size();
    if (p[1].empty()) {
      r.fault = LineFault::MissingMilliseconds;
      noteUnread(r, line.substr(millisecondsAt));
      return r;
    }
    const auto q = splitText(p[1], "毫");
    noteUnread(r, std::string_view(p[0]).substr(std::string_view("延").size()));
    size_t end = 0;
    r.milliseconds = readNumber(r, q[0], millisecondsAt, end);
    noteUnread(r, line.substr(end), "毫秒");
  } else if (likeMatch("鼠*", line)) {
    r.form = LineForm::Move;
    const auto p = splitText(line, "(");
    if (p.size() < 2) {
      r.fault = p[0].size() == line.size() ? LineFault::MissingBracket : LineFault::MissingCoordinates;
      return r;
    }
    noteUnread(r, std::string_view(p[0]).substr(std::string_view("鼠").size()), "标移动到屏幕坐标");
    const size_t xAt = p[0].size() + 1;
    const auto q = splitText(p[1], ",");
    if (q.size() < 2) {
      r.badCoordinates = coordinatesFault(p[1]);
      noteUnread(r, line.substr(xAt + p[1].size()));
    } else {
      size_t xEnd = 0;
      size_t yEnd = 0;
      r.x = readNumber(r, q[0], xAt, xEnd);
      noteUnread(r, line.substr(xEnd, xAt + q[0].size() - xEnd));
      r.y = readNumber(r, q[1], xAt + q[0].size() + 1, yEnd);
      noteUnread(r, line.substr(yEnd), ")");
    }
  } else {
    return r;
  }
  r.complete = true;
  return r;
}

// A tap or hold line whose key the five's extraction does not know. Names such as
// 小键盘7 hold the words that extraction cuts at, so the name here runs from the
// form's first words to the line's last 键; a hold's seconds follow that 键.
void readNewKeyName(std::string_view line, RecognisedLine& r) {
  const size_t nameAt = (r.kind == LineKind::Hold ? kHoldOpening : kTapOpening).size();
  const std::string_view rest = line.substr(nameAt);
  const std::vector<size_t> keyWords = wordPlaces(rest, kKeyWord);
  const std::string_view name = keyWords.empty() ? rest : rest.substr(0, keyWords.back());
  r.keyName = name;
  r.unread.clear();
  r.numbers.clear();
  r.fault = readChord(name, r.chord);
  // A tap without 键 took the whole rest for its name.
  if (r.fault == LineFault::UnknownKey && keyWords.empty()) r.fault = LineFault::MissingKeyWord;
  if (r.fault != LineFault::None) return;
  const size_t afterName = nameAt + name.size() + (keyWords.empty() ? 0 : kKeyWord.size());
  if (r.kind == LineKind::Hold) {
    size_t end = 0;
    r.seconds = readNumber(r, line.substr(afterName), afterName, end);
    noteUnread(r, line.substr(end), "秒");
  } else {
    noteUnread(r, line.substr(afterName), "一次");
  }
}

// The forms beyond the five, by the words they begin with; none of those words
// passes any of the five tests.
struct FormByOpening {
  std::string_view start;
  void (*read)(std::string_view rest, RecognisedLine& r);
};
constexpr FormByOpening kFormsByOpening[] = {
    {"按下", [](std::string_view rest, RecognisedLine& r) { readPressOrRelease(rest, true, r); }},
    {"松开", [](std::string_view rest, RecognisedLine& r) { readPressOrRelease(rest, false, r); }},
    {"双击鼠标", readDoubleClick},
    {"滚轮向上", [](std::string_view rest, RecognisedLine& r) { readWheel(rest, true, r); }},
    {"滚轮向下", [](std::string_view rest, RecognisedLine& r) { readWheel(rest, false, r); }},
    {"随机延时", readRandomWait},
    {"输入文字", readText},
    {"等待屏幕坐标(", readColourWait},
    {"等待屏幕出现图片(", readPicture<LineKind::PictureWait>},
    {"移动鼠标到图片(", readPicture<LineKind::MoveToPicture>},
    {"点击图片(", readPicture<LineKind::ClickPicture>},
    {"重复", readRepeat},
    {"结束重复", readWord<LineKind::EndRepeat>},
    {"如果", readCondition},
    {"否则", readWord<LineKind::Else>},
    {"结束如果", readWord<LineKind::EndIf>},
    {"跳出重复", readWord<LineKind::BreakLoop>},
    {"结束本遍", readWord<LineKind::EndPass>},
    {"停止运行", readWord<LineKind::StopRun>},
};

// The first characters of the openings above of the block kinds.
constexpr std::string_view kBlockLeads[] = {"重", "结", "如", "否", "跳", "停"};

void recogniseByOpening(std::string_view line, RecognisedLine& r) {
  for (const FormByOpening& form : kFormsByOpening) {
    if (!startsWith(line, form.start)) continue;
    form.read(line.substr(form.start.size()), r);
    r.complete = r.fault == LineFault::None;
    return;
  }
}

}  // namespace

std::optional<KeyStroke> findKeyStroke(std::string_view name) {
  for (const KeyName& k : KeyNameTable) {
    if (k.name == name) return KeyStroke{k.code, isExtendedKey(k.code)};
  }
  for (const MoreKeyName& k : kMoreKeyNames) {
    if (k.name == name) return KeyStroke{k.code, isExtendedKey(k.code)};
  }
  return std::nullopt;
}

std::optional<std::string_view> keyNameOf(int32_t virtualKey) {
  for (const KeyName& k : KeyNameTable) {
    if (k.code == virtualKey) return k.name;
  }
  for (const MoreKeyName& k : kMoreKeyNames) {
    if (k.code == virtualKey) return k.name;
  }
  return std::nullopt;
}

bool isModifierKey(int32_t virtualKey) {
  switch (virtualKey) {
    case 16: case 17: case 18:             // Shift, Ctrl, Alt
    case 91:                               // Win
    case 161: case 163: case 165:          // right Shift, Ctrl, Alt
      return true;
    default:
      return false;
  }
}

RecognisedLine recogniseLine(std::string_view line) {
  RecognisedLine r = recogniseFirstForms(line);
  switch (r.form) {
    case LineForm::None:
      recogniseByOpening(line, r);
      return r;
    case LineForm::Hold:
    case LineForm::Tap:
      r.kind = r.form == LineForm::Hold ? LineKind::Hold : LineKind::Tap;
      // Beyond the 55 names: a new name or a chord; the five's own keys keep their road.
      if (r.complete && findKey(r.keyName) == nullptr) readNewKeyName(line, r);
      return r;
    case LineForm::Click:
      r.kind = LineKind::Click;
      return r;
    case LineForm::Delay:
      r.kind = LineKind::Delay;
      return r;
    case LineForm::Move:
      r.kind = LineKind::Move;
      return r;
  }
  return r;
}

bool isBlockKind(LineKind kind) {
  switch (kind) {
    case LineKind::Repeat:
    case LineKind::EndRepeat:
    case LineKind::IfColour:
    case LineKind::IfPicture:
    case LineKind::Else:
    case LineKind::EndIf:
      return true;
    default:
      return false;
  }
}

bool isConditionKind(LineKind kind) { return kind == LineKind::IfColour || kind == LineKind::IfPicture; }

bool isPictureKind(LineKind kind) {
  return kind == LineKind::PictureWait || kind == LineKind::MoveToPicture || kind == LineKind::ClickPicture ||
         kind == LineKind::IfPicture;
}

LineFault pictureNameFault(std::string_view gbkName) {
  if (gbkName.empty()) return LineFault::BadPictureName;
  if (gbkName.find("..") != std::string_view::npos) return LineFault::PicturePath;
  for (size_t i = 0; i < gbkName.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(gbkName[i]);
    if (c >= 0x81 && i + 1 < gbkName.size()) {
      ++i;  // a double-byte character: its trail byte may be 0x5C
      continue;
    }
    if (c == '\\' || c == '/' || c == ':') return LineFault::PicturePath;
  }
  return LineFault::None;
}

bool isWayOutKind(LineKind kind) {
  return kind == LineKind::BreakLoop || kind == LineKind::EndPass || kind == LineKind::StopRun;
}

bool mayBeBlockLine(std::string_view line) {
  for (std::string_view lead : kBlockLeads) {
    if (startsWith(line, lead)) return true;
  }
  return false;
}

int32_t holdWaitMilliseconds(int32_t seconds) {
  const auto wide = static_cast<int64_t>(static_cast<double>(seconds) * 1000.0);
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
}

}  // namespace qelvo
