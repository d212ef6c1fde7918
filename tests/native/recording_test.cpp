#include "script/recording.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_lines.h"

namespace qelvo {
namespace {

using Lines = std::vector<std::string>;
using K = InputEventKind;

// Events at whole milliseconds.
InputEvent down(int64_t ms, int32_t key) { return {K::KeyDown, ms * 1000, key}; }
InputEvent up(int64_t ms, int32_t key) { return {K::KeyUp, ms * 1000, key}; }
InputEvent press(int64_t ms, MouseButton b, int32_t x, int32_t y) { return {K::ButtonDown, ms * 1000, 0, b, x, y}; }
InputEvent release(int64_t ms, MouseButton b, int32_t x, int32_t y) { return {K::ButtonUp, ms * 1000, 0, b, x, y}; }
InputEvent moveTo(int64_t ms, int32_t x, int32_t y) { return {K::Move, ms * 1000, 0, MouseButton::Left, x, y}; }
InputEvent wheel(int64_t ms, int32_t delta) { return {K::Wheel, ms * 1000, 0, MouseButton::Left, 0, 0, delta}; }
InputEvent unnameable(int64_t ms) { return {K::Unnameable, ms * 1000}; }

constexpr int32_t kA = 'A', kC = 'C', kV = 'V', kLeftShift = 160, kLeftCtrl = 162, kRightAlt = 165;
constexpr int32_t kHome = 36, kEnd = 35, kF1 = 112, kVolumeUp = 175, kRightWin = 92;
constexpr auto L = MouseButton::Left, R = MouseButton::Right, M = MouseButton::Middle;

TEST(Recording, FoldsEventsIntoLines) {
  const struct {
    const char* what;
    std::vector<InputEvent> events;
    Lines lines;
    int32_t leftOut = 0;
  } cases[] = {
      {"a quick press and release is a tap", {down(0, kA), up(80, kA)}, {"按键盘A键一次"}},
      {"a key held longer is a press and a release",
       {down(0, kA), up(301, kA)}, {"按下A键", "延时301毫秒", "松开A键"}},
      {"auto-repeat is ignored",
       {down(0, kF1), down(30, kF1), down(60, kF1), up(90, kF1)}, {"按键盘F1键一次"}},
      {"modifiers held fold into a chord tap, the left ones by their plain names",
       {down(0, kLeftCtrl), down(100, kLeftShift), down(200, kC), up(250, kC), up(400, kLeftShift), up(420, kLeftCtrl)},
       {"按键盘Ctrl+Shift+C键一次"}},
      {"one held modifier serves several chord taps",
       {down(0, kLeftCtrl), down(100, kC), up(150, kC), down(400, kV), up(450, kV), up(600, kLeftCtrl)},
       {"按键盘Ctrl+C键一次", "延时300毫秒", "按键盘Ctrl+V键一次"}},
      {"a right-hand modifier keeps its own name",
       {down(0, kRightAlt), down(10, kA), up(40, kA), up(60, kRightAlt)}, {"按键盘右Alt+A键一次"}},
      {"a modifier tapped alone is a tap", {down(0, kLeftShift), up(100, kLeftShift)}, {"按键盘Shift键一次"}},
      {"a modifier held over a click is pressed and released around it",
       {down(0, kLeftShift), press(500, L, 10, 20), release(560, L, 10, 20), up(900, kLeftShift)},
       {"按下Shift键", "延时500毫秒", "鼠标移动到屏幕坐标(10,20)", "单机鼠标左键一次", "延时400毫秒", "松开Shift键"}},
      {"overlapping keys are presses and releases in their order",
       {down(0, kA), down(50, kC), up(100, kA), up(150, kC)},
       {"按下A键", "延时50毫秒", "按下C键", "延时50毫秒", "松开A键", "延时50毫秒", "松开C键"}},
      {"Home and End are never recorded, nor counted",
       {down(0, kHome), up(50, kHome), down(100, kA), up(150, kA), down(400, kEnd)}, {"按键盘A键一次"}},
      {"keys no line can name are left out and counted once a press",
       {down(0, kVolumeUp), down(40, kVolumeUp), up(60, kVolumeUp), down(100, kRightWin), up(140, kRightWin),
        down(200, kA), up(230, kA), unnameable(300)},
       {"按键盘A键一次"}, 3},
      {"a left-out key does not break a tap", {down(0, kA), down(20, kVolumeUp), up(50, kA)}, {"按键盘A键一次"}, 1},
      {"a click moves to where it went down",
       {moveTo(0, 5, 5), press(100, L, 300, 200), moveTo(150, 303, 202), release(200, L, 303, 202)},
       {"鼠标移动到屏幕坐标(300,200)", "单机鼠标左键一次"}},
      {"a right click", {press(0, R, 1, 2), release(90, R, 1, 2)}, {"鼠标移动到屏幕坐标(1,2)", "单机鼠标右键一次"}},
      {"the middle button is a press and a release",
       {press(0, M, 7, 8), release(90, M, 7, 8)}, {"鼠标移动到屏幕坐标(7,8)", "按下鼠标中键", "延时90毫秒", "松开鼠标中键"}},
      {"a button held long is a press and a release",
       {press(0, L, 7, 8), release(700, L, 7, 8)}, {"鼠标移动到屏幕坐标(7,8)", "按下鼠标左键", "延时700毫秒", "松开鼠标左键"}},
      {"two quick left clicks near each other are a double click",
       {press(0, L, 50, 50), release(60, L, 50, 50), press(200, L, 51, 49), release(260, L, 51, 49)},
       {"鼠标移动到屏幕坐标(50,50)", "双击鼠标左键"}},
      {"a third click after a double click is a click of its own",
       {press(0, L, 50, 50), release(60, L, 50, 50), press(200, L, 50, 50), release(260, L, 50, 50),
        press(400, L, 50, 50), release(460, L, 50, 50)},
       {"鼠标移动到屏幕坐标(50,50)", "双击鼠标左键", "延时400毫秒", "鼠标移动到屏幕坐标(50,50)", "单机鼠标左键一次"}},
      {"clicks too slow or too far apart for a double click",
       {press(0, L, 50, 50), release(60, L, 50, 50), press(600, L, 50, 50), release(660, L, 50, 50),
        press(800, L, 53, 50), release(860, L, 53, 50)},
       {"鼠标移动到屏幕坐标(50,50)", "单机鼠标左键一次", "延时600毫秒", "鼠标移动到屏幕坐标(50,50)", "单机鼠标左键一次",
        "延时200毫秒", "鼠标移动到屏幕坐标(53,50)", "单机鼠标左键一次"}},
      {"right clicks are never a double click",
       {press(0, R, 5, 5), release(50, R, 5, 5), press(100, R, 5, 5), release(150, R, 5, 5)},
       {"鼠标移动到屏幕坐标(5,5)", "单机鼠标右键一次", "延时100毫秒", "鼠标移动到屏幕坐标(5,5)", "单机鼠标右键一次"}},
      {"a drag writes its path at most every 50 ms and its end",
       {press(0, L, 100, 100), moveTo(20, 110, 100), moveTo(60, 120, 100), moveTo(80, 130, 100),
        moveTo(100, 140, 100), moveTo(130, 150, 100), moveTo(150, 155, 100), release(170, L, 160, 100)},
       {"鼠标移动到屏幕坐标(100,100)", "按下鼠标左键", "延时60毫秒", "鼠标移动到屏幕坐标(120,100)", "延时70毫秒",
        "鼠标移动到屏幕坐标(150,100)", "延时20毫秒", "鼠标移动到屏幕坐标(155,100)", "延时20毫秒",
        "鼠标移动到屏幕坐标(160,100)", "松开鼠标左键"}},
      {"a release away from the path's last point moves there first",
       {press(0, L, 0, 0), release(100, L, 9, 0)},
       {"鼠标移动到屏幕坐标(0,0)", "按下鼠标左键", "延时100毫秒", "鼠标移动到屏幕坐标(9,0)", "松开鼠标左键"}},
      {"wheel notches in a row are summed",
       {wheel(0, 120), wheel(100, 120), wheel(350, 240), wheel(800, -120)},
       {"滚轮向上4格", "延时800毫秒", "滚轮向下1格"}},
      {"a change of direction starts a new wheel line", {wheel(0, -120), wheel(50, 120)},
       {"滚轮向下1格", "延时50毫秒", "滚轮向上1格"}},
      {"gaps under 10 ms join the next one",
       {down(0, kA), up(5, kA), down(6, kC), up(8, kC), down(14, kV), up(20, kV)},
       {"按键盘A键一次", "按键盘C键一次", "延时14毫秒", "按键盘V键一次"}},
      {"the time before the first event is left out", {down(5000, kA), up(5050, kA)}, {"按键盘A键一次"}},
      {"what is still down at the end is let go",
       {down(0, kLeftShift), press(100, R, 3, 4), down(2000, kEnd)},
       {"按下Shift键", "延时100毫秒", "鼠标移动到屏幕坐标(3,4)", "按下鼠标右键", "延时1900毫秒", "松开Shift键", "松开鼠标右键"}},
      {"releases of what went down before the recording are ignored",
       {up(0, kA), release(10, L, 1, 1), down(20, kC), up(40, kC)}, {"按键盘C键一次"}},
      {"nothing recorded", {}, {}},
  };
  for (const auto& c : cases) {
    const Recording r = foldRecording(c.events, DoubleClickRule{});
    EXPECT_EQ(r.lines, c.lines) << c.what;
    EXPECT_EQ(r.leftOut, c.leftOut) << c.what;
    for (const std::string& line : r.lines)
      EXPECT_TRUE(recogniseLine(line).complete && recogniseLine(line).fault == LineFault::None) << c.what << ": " << line;
  }
}

TEST(Recording, AChordIsOneTapWhateverTheOrderOfRelease) {
  const struct {
    const char* what;
    std::vector<InputEvent> events;
    Lines lines;
  } cases[] = {
      {"the key let go first", {down(0, kLeftCtrl), down(10, kC), up(30, kC), up(40, kLeftCtrl)}, {"按键盘Ctrl+C键一次"}},
      {"the modifier let go first", {down(0, kLeftCtrl), down(10, kC), up(20, kLeftCtrl), up(30, kC)},
       {"按键盘Ctrl+C键一次"}},
      {"two modifiers let go first, in either order",
       {down(0, kLeftCtrl), down(10, kLeftShift), down(20, kC), up(30, kLeftCtrl), up(35, kLeftShift), up(40, kC)},
       {"按键盘Ctrl+Shift+C键一次"}},
      {"one modifier let go before the key, the other held on for the next chord",
       {down(0, kLeftCtrl), down(10, kLeftShift), down(20, kC), up(30, kLeftShift), up(40, kC), down(100, kV),
        up(110, kLeftCtrl), up(120, kV)},
       {"按键盘Ctrl+Shift+C键一次", "延时80毫秒", "按键盘Ctrl+V键一次"}},
      {"the key held too long after the modifier went up",
       {down(0, kLeftCtrl), down(10, kC), up(20, kLeftCtrl), up(400, kC)},
       {"按下Ctrl键", "延时10毫秒", "按下C键", "延时10毫秒", "松开Ctrl键", "延时380毫秒", "松开C键"}},
      {"the modifier let go after the key was held too long",
       {down(0, kLeftCtrl), down(10, kC), up(350, kLeftCtrl), up(360, kC)},
       {"按下Ctrl键", "延时10毫秒", "按下C键", "延时340毫秒", "松开Ctrl键", "延时10毫秒", "松开C键"}},
      {"another key goes down in between",
       {down(0, kLeftCtrl), down(10, kC), up(20, kLeftCtrl), down(30, kV), up(40, kC), up(50, kV)},
       {"按下Ctrl键", "延时10毫秒", "按下C键", "延时10毫秒", "松开Ctrl键", "延时10毫秒", "按下V键", "延时10毫秒",
        "松开C键", "延时10毫秒", "松开V键"}},
      {"the modifier goes down again in between",
       {down(0, kLeftCtrl), down(10, kC), up(20, kLeftCtrl), down(30, kLeftCtrl), up(40, kC), up(50, kLeftCtrl)},
       {"按下Ctrl键", "延时10毫秒", "按下C键", "延时10毫秒", "松开Ctrl键", "延时10毫秒", "按下Ctrl键", "延时10毫秒",
        "松开C键", "延时10毫秒", "松开Ctrl键"}},
      {"a modifier kept from a chord, pressed again for a key held long",
       {down(0, kLeftCtrl), down(10, kC), up(20, kC), down(100, kV), up(110, kLeftCtrl), up(500, kV)},
       {"按键盘Ctrl+C键一次", "延时90毫秒", "按下Ctrl键", "按下V键", "延时10毫秒", "松开Ctrl键", "延时390毫秒",
        "松开V键"}},
  };
  for (const auto& c : cases) EXPECT_EQ(foldRecording(c.events, DoubleClickRule{}).lines, c.lines) << c.what;
}

TEST(Recording, ReplayTimeFollowsTheRecordingWithoutDrift) {
  // Taps 333.4 ms apart: each delay rounds, but the replay's clock stays on the
  // recording's, so the total is the recorded span to the millisecond.
  std::vector<InputEvent> events;
  for (int64_t i = 0; i < 30; ++i) {
    events.push_back({K::KeyDown, i * 333'400, kA});
    events.push_back({K::KeyUp, i * 333'400 + 20'000, kA});
  }
  int64_t total = 0;
  for (const std::string& line : foldRecording(events, DoubleClickRule{}).lines) {
    const RecognisedLine step = recogniseLine(line);
    if (step.kind == LineKind::Delay) total += step.milliseconds;
  }
  EXPECT_EQ(total, (29 * 333'400 + 500) / 1000);
}

TEST(Recording, ManyNotchesAreSplitIntoLinesTheLanguageAccepts) {
  std::vector<InputEvent> events;
  for (int64_t i = 0; i < 2500; ++i) events.push_back(wheel(i, -120));
  EXPECT_EQ(foldRecording(events, DoubleClickRule{}).lines, (Lines{"滚轮向下1000格", "滚轮向下1000格", "滚轮向下500格"}));
}

}  // namespace
}  // namespace qelvo
