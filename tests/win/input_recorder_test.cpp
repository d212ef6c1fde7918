// The recording's hooks on their own thread, fed by injected input (which the
// program itself leaves out) while this thread keeps sending.
#include "app/input_recorder_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/window_messages.h"
#include "platform/input_actions_win.h"
#include "tests/support/probe_window_win.h"

namespace qelvo {
namespace {

// Goes straight to SendInput and not through WindowsInputActions, so the recorder is fed
// independently of the program's own sender.
void sendKey(WORD key, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = key;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

// Every call also moves the pointer to (x, y), so flags of 0 make a pure move. The point must be
// on the primary screen.
void sendMouse(DWORD flags, int32_t x, int32_t y, DWORD data = 0) {
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Absolute coordinates in 0..65535 over the primary screen.
  in.mi.dx = static_cast<LONG>((x * 65536 + GetSystemMetrics(SM_CXSCREEN) - 1) / GetSystemMetrics(SM_CXSCREEN));
  // Rounded up, because the system rounds down on the way back. With a height of 1080, y = 500
  // gives 30341, which maps back to 500; rounded down it would be 30340 and land on 499.
  in.mi.dy = static_cast<LONG>((y * 65536 + GetSystemMetrics(SM_CYSCREEN) - 1) / GetSystemMetrics(SM_CYSCREEN));
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  in.mi.mouseData = data;
  SendInput(1, &in, sizeof in);
}

// What the hook thread has queued once n events are in (or 3 s passed).
size_t waitForQueued(const InputRecorder& recorder, size_t n) {
  for (int i = 0; i < 300 && recorder.queuedCount() < n; ++i) Sleep(10);
  Sleep(50);
  return recorder.queuedCount();
}

// A point on the screen that no window of ours covers.
constexpr int32_t kFreeX = 700, kFreeY = 500;

TEST(InputRecorderHooks, QueueTheUsersInputInOrderWithItsFields) {
  WindowsInputActions clock;
  // SendInput marks its events as injected, and by default the recorder leaves those out; without
  // this option the queue would stay empty.
  InputRecorder recorder(clock, {.keepInjected = true});
  ASSERT_TRUE(recorder.start());
  sendKey(VK_LSHIFT, false);
  sendKey('A', false);
  sendKey('A', true);
  sendKey(VK_LSHIFT, true);
  sendMouse(MOUSEEVENTF_LEFTDOWN, kFreeX, kFreeY);
  sendMouse(MOUSEEVENTF_LEFTUP, kFreeX + 3, kFreeY);
  // Two notches backwards. The field is unsigned, so the negative delta travels as its bit pattern
  // and must come out as -240 again.
  sendMouse(MOUSEEVENTF_WHEEL, kFreeX + 3, kFreeY, static_cast<DWORD>(-240));
  sendMouse(MOUSEEVENTF_XDOWN, kFreeX + 3, kFreeY, XBUTTON1);
  sendMouse(MOUSEEVENTF_XUP, kFreeX + 3, kFreeY, XBUTTON1);
  waitForQueued(recorder, 9);
  std::vector<InputEvent> events = recorder.stop();
  // Moves come with every absolute mouse event; the rest in the order sent.
  std::erase_if(events, [](const InputEvent& e) { return e.kind == InputEventKind::Move; });
  using K = InputEventKind;
  // Nine sends give eight entries: the extra button's press is recorded as Unnameable, and its
  // release leaves none.
  const struct {
    K kind;
    int32_t key;
    MouseButton button;
    int32_t x, wheel;
  } expected[] = {
      {K::KeyDown, VK_LSHIFT, MouseButton::Left, 0, 0}, {K::KeyDown, 'A', MouseButton::Left, 0, 0},
      {K::KeyUp, 'A', MouseButton::Left, 0, 0},         {K::KeyUp, VK_LSHIFT, MouseButton::Left, 0, 0},
      {K::ButtonDown, 0, MouseButton::Left, kFreeX, 0}, {K::ButtonUp, 0, MouseButton::Left, kFreeX + 3, 0},
      {K::Wheel, 0, MouseButton::Left, kFreeX + 3, -240}, {K::Unnameable, 0, MouseButton::Left, kFreeX + 3, 0},
  };
  ASSERT_EQ(events.size(), std::size(expected));
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, expected[i].kind) << i;
    EXPECT_EQ(events[i].virtualKey, expected[i].key) << i;
    EXPECT_EQ(events[i].button, expected[i].button) << i;
    // Positions are compared for mouse events only; a key's entry makes no promise here about x
    // and y.
    if (expected[i].kind != K::KeyDown && expected[i].kind != K::KeyUp) {
      EXPECT_EQ(events[i].x, expected[i].x) << i;
      EXPECT_EQ(events[i].y, kFreeY) << i;
    }
    EXPECT_EQ(events[i].wheelDelta, expected[i].wheel) << i;
    if (i > 0) {
      // Equal times are allowed, as two events may fall within one step of the clock.
      EXPECT_GE(events[i].microseconds, events[i - 1].microseconds) << i;
    }
  }
}

TEST(InputRecorderHooks, LeaveOutInjectedInputAndEndWithStop) {
  WindowsInputActions clock;
  InputRecorder recorder(clock);
  ASSERT_TRUE(recorder.start());
  sendKey('B', false);
  sendKey('B', true);
  sendMouse(MOUSEEVENTF_RIGHTDOWN, kFreeX, kFreeY);
  sendMouse(MOUSEEVENTF_RIGHTUP, kFreeX, kFreeY);
  // Waits for an event that must not come, so the full 3 s pass before the zero is accepted.
  EXPECT_EQ(waitForQueued(recorder, 1), 0u);
  EXPECT_TRUE(recorder.stop().empty());

  // Stopped, the hooks are gone: a later start listens afresh, from nothing.
  InputRecorder second(clock, {.keepInjected = true});
  ASSERT_TRUE(second.start());
  sendKey('C', false);
  sendKey('C', true);
  EXPECT_EQ(waitForQueued(second, 2), 2u);
  EXPECT_EQ(second.stop().size(), 2u);
  sendKey('C', false);
  sendKey('C', true);
  // No count can be awaited here, so a fixed pause gives a hook that was still in place time to
  // queue the keys.
  Sleep(100);
  EXPECT_EQ(second.queuedCount(), 0u);
}

TEST(InputRecorderHooks, QueuePointerMovesOnlyWhileAButtonIsDown) {
  WindowsInputActions clock;
  InputRecorder recorder(clock, {.keepInjected = true});
  ASSERT_TRUE(recorder.start());
  for (int32_t x : {kFreeX, kFreeX + 10, kFreeX + 20}) sendMouse(0, x, kFreeY);
  sendMouse(MOUSEEVENTF_LEFTDOWN, kFreeX + 20, kFreeY);
  for (int32_t x : {kFreeX + 30, kFreeX + 40}) sendMouse(0, x, kFreeY);
  sendMouse(MOUSEEVENTF_LEFTUP, kFreeX + 40, kFreeY);
  for (int32_t x : {kFreeX + 50, kFreeX + 60}) sendMouse(0, x, kFreeY);
  waitForQueued(recorder, 4);
  const std::vector<InputEvent> events = recorder.stop();
  // Press, two moves and release make four. More moves are allowed, because the button events
  // carry a move of their own.
  ASSERT_GE(events.size(), 4u);
  EXPECT_EQ(events.front().kind, InputEventKind::ButtonDown);
  EXPECT_EQ(events.back().kind, InputEventKind::ButtonUp);
  for (size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(events[i].kind, InputEventKind::Move) << i;
  // The last move before the release must be at the point where the button is let go, or a
  // recorded drag would end short.
  EXPECT_EQ(events[events.size() - 2].x, kFreeX + 40);
}

TEST(InputRecorderHooks, StopQueuingAtTheLimitAndAskTheWindowOnceToEnd) {
  // A message-only window is enough to receive the request. It belongs to this thread, so the
  // request waits in this thread's queue until it is peeked below.
  const UniqueWindow window(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  ASSERT_TRUE(window);
  WindowsInputActions clock;
  InputRecorder recorder(clock, {.keepInjected = true, .mostEvents = 4});
  ASSERT_TRUE(recorder.start(window.get()));
  for (WORD key : {'A', 'B', 'C', 'D'}) {
    sendKey(key, false);
    sendKey(key, true);
  }
  // Eight events are sent but only the first four are kept: A down, A up, B down, B up. That is
  // why the last entry checked below is B.
  EXPECT_EQ(waitForQueued(recorder, 8), 4u);
  EXPECT_TRUE(recorder.full());
  // Each comparison adds 0 or 1. Four more events came after the limit was reached, yet the window
  // must be asked just once.
  int asked = 0;
  MSG msg;
  while (PeekMessageW(&msg, window.get(), 0, 0, PM_REMOVE)) asked += msg.message == kRecordingFullMessage;
  EXPECT_EQ(asked, 1);
  const std::vector<InputEvent> events = recorder.stop();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].virtualKey, 'A');
  EXPECT_EQ(events[3].virtualKey, 'B');
}

// The press on the notification-area icon reaches the hooks before the shell
// tells the window; the window then has it left out.
TEST(InputRecorderHooks, LeaveOutTheLatestPressOnlyWhenNothingButItsReleaseFollowed) {
  const struct {
    const char* what;
    bool keyAfterTheClick;
    std::vector<std::string> lines;
  } cases[] = {
      {"the click is the latest input", false, {"按键盘A键一次"}},
      // The icon's press never reached the hooks (another program's input, say):
      // an earlier click is the user's own.
      {"a key came after the click", true,
       {"按键盘A键一次", "鼠标移动到屏幕坐标(700,500)", "单机鼠标左键一次", "按键盘B键一次"}},
  };
  for (const auto& c : cases) {
    WindowsInputActions clock;
    InputRecorder recorder(clock, {.keepInjected = true});
    ASSERT_TRUE(recorder.start());
    sendKey('A', false);
    sendKey('A', true);
    sendMouse(MOUSEEVENTF_LEFTDOWN, kFreeX, kFreeY);
    sendMouse(MOUSEEVENTF_LEFTUP, kFreeX, kFreeY);
    if (c.keyAfterTheClick) {
      sendKey('B', false);
      sendKey('B', true);
    }
    // The press can be judged the latest only when everything sent is in the queue: four events,
    // or six with the B key.
    waitForQueued(recorder, c.keyAfterTheClick ? 6 : 4);
    recorder.leaveOutLatestPress(MouseButton::Left);
    std::vector<std::string> lines = foldRecording(recorder.stop(), DoubleClickRule{}).lines;
    // Lines that start with this word are delays, whose length and presence depend on how fast the
    // events were sent, so they are dropped before comparing.
    std::erase_if(lines, [](const std::string& line) { return line.starts_with("延时"); });
    EXPECT_EQ(lines, c.lines) << c.what;
  }
}

TEST(InputRecorderHooks, LeaveOutInputToTheProgramsOwnWindows) {
  // Topmost over (0,0)-(200,200), so the click at (100,100) below is sure to land on it.
  const UniqueWindow window =
      test::probeWindow(L"QelvoRecorderTestWindow", DefWindowProcW, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, {0, 0, 200, 200});
  ASSERT_TRUE(window);
  const HWND own = window.get();
  SetForegroundWindow(own);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);

  WindowsInputActions clock;
  InputRecorder recorder(clock, {.keepInjected = true});
  ASSERT_TRUE(recorder.start());
  // Keys go to the foreground window, and Windows may refuse a request to come to the front.
  // Without this check the D key could go to another program and the test would prove nothing.
  ASSERT_EQ(GetForegroundWindow(), own);
  sendKey('D', false);
  sendKey('D', true);
  sendMouse(MOUSEEVENTF_LEFTDOWN, 100, 100);
  sendMouse(MOUSEEVENTF_LEFTUP, 100, 100);
  waitForQueued(recorder, 1);
  std::vector<InputEvent> events = recorder.stop();
  // Only keys, buttons and the wheel matter here, so pointer moves are not held against the
  // recorder.
  std::erase_if(events, [](const InputEvent& e) { return e.kind == InputEventKind::Move; });
  EXPECT_TRUE(events.empty()) << events.size() << " events, the first of kind "
                              << static_cast<int>(events.empty() ? InputEventKind::Move : events[0].kind);
}

}  // namespace
}  // namespace qelvo
