// The registry against the real thread timer, key state and message loop. Keys are
// injected with SendInput, which Wine folds into the async key state of the
// whole desktop; the real-keyboard road is covered by tests/e2e/hotkeys.sh.
#include "hotkeys/hotkeys_win.h"
#include "platform/input_actions_win.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "tests/support/quiet_input.h"

namespace qelvo {
namespace {

// Keys nobody else uses: the tests' presses reach no other window's shortcuts.
constexpr WORD kKey = VK_F24;
constexpr WORD kOtherKey = VK_F23;

struct Seen {
  std::atomic<int> firings{0};
  std::atomic<DWORD> threadId{0};
  std::atomic<intptr_t> argument{0};
};
Seen seen;
Seen otherSeen;

const HotkeyAction keyCallback{[](int32_t id) {
  seen.threadId = GetCurrentThreadId();
  seen.argument = id;
  ++seen.firings;
}};
const HotkeyAction otherCallback{[](int32_t id) {
  otherSeen.threadId = GetCurrentThreadId();
  otherSeen.argument = id;
  ++otherSeen.firings;
}};

// The poll's timer: its window's, with the poll's id.
bool isPollTick(const MSG& msg) { return msg.message == WM_TIMER && msg.hwnd != nullptr && msg.wParam == 6665; }

void sendKey(WORD key, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

// Dispatches this thread's messages for the given time; collects the windows
// whose poll timer ticked.
std::set<HWND> pumpFor(DWORD milliseconds) {
  std::set<HWND> timers;
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (isPollTick(msg)) timers.insert(msg.hwnd);
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return timers;
}

// Pumps until the count reaches the wanted value; a loaded machine may be slow.
bool pumpUntil(const std::atomic<int>& count, int wanted) {
  for (int i = 0; i < 200 && count.load() < wanted; ++i) pumpFor(10);
  return count.load() >= wanted;
}

class HotkeyBinding : public testing::Test {
 protected:
  void SetUp() override {
    seen.firings = 0;
    otherSeen.firings = 0;
    pumpFor(20);
    createHotkeyRegistry();
  }
  void TearDown() override {
    for (WORD key : {kKey, kOtherKey, WORD{VK_CONTROL}, WORD{VK_SHIFT}, WORD{VK_LWIN}, WORD{VK_RWIN}})
      sendKey(key, false);
    releaseHotkeyRegistry();
    pumpFor(50);
  }
  void createHotkeyRegistry() { hotkeys = std::make_unique<HotkeyPoll>(programInput); }
  void releaseHotkeyRegistry() {
    if (hotkeys) hotkeys->stop();
    hotkeys.reset();
  }
  int32_t registerHotkey(const HotkeyAction& action, int32_t key) { return hotkeys->registerHotkey(action, key); }
  void setHotkeyPollSteady(bool steady) { hotkeys->setSteady(steady); }

  // The keys the program's own input holds: none, unless a test says so.
  struct ProgramInput final : test::QuietInput {
    std::set<int32_t> held;
    bool holdsKey(int32_t virtualKey) const override { return held.count(virtualKey) != 0; }
  } programInput;
  std::unique_ptr<HotkeyPoll> hotkeys;
  // A press held over several polls, and its release seen by a poll as well.
  void press(WORD key, DWORD holdMs = 150) {
    sendKey(key, true);
    pumpFor(holdMs);
    sendKey(key, false);
    pumpFor(60);
  }
};

TEST_F(HotkeyBinding, FiresOncePerPressOnThePollingThreadWithItsId) {
  ASSERT_EQ(registerHotkey(otherCallback, kOtherKey), 1000001);
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000002);
  press(kKey, 400);
  ASSERT_TRUE(pumpUntil(seen.firings, 1));
  pumpFor(50);
  EXPECT_EQ(seen.firings, 1);
  EXPECT_EQ(seen.argument, 1000002);
  EXPECT_EQ(seen.threadId, GetCurrentThreadId());
  EXPECT_EQ(otherSeen.firings, 0);

  press(kKey);
  ASSERT_TRUE(pumpUntil(seen.firings, 2));
  press(kOtherKey);
  ASSERT_TRUE(pumpUntil(otherSeen.firings, 1));
  EXPECT_EQ(otherSeen.argument, 1000001);
  EXPECT_EQ(seen.firings, 2);
}

// An action may open a modal loop of its own (a message box, a dialog): the poll
// goes on inside it, and the next press fires there, from the loop, not from
// inside the poll that fired the first.
std::atomic<int> g_depth{0};
std::atomic<int> g_deepest{0};
const HotkeyAction modalCallback{[](int32_t) {
  const int depth = ++g_depth;
  g_deepest = std::max(g_deepest.load(), depth);
  ++seen.firings;
  if (depth == 1) {
    for (int i = 0; i < 300 && seen.firings < 2; ++i) pumpFor(10);  // the modal loop
  }
  --g_depth;
}};

TEST_F(HotkeyBinding, APressFiresInsideTheModalLoopOfAnEarlierFiring) {
  g_depth = 0;
  g_deepest = 0;
  ASSERT_EQ(registerHotkey(modalCallback, kKey), 1000001);
  std::thread presser([] {
    for (int i = 0; i < 2; ++i) {
      INPUT key{};
      key.type = INPUT_KEYBOARD;
      key.ki.wVk = kKey;
      SendInput(1, &key, sizeof key);
      Sleep(150);
      key.ki.dwFlags = KEYEVENTF_KEYUP;
      SendInput(1, &key, sizeof key);
      Sleep(300);
    }
  });
  const bool both = pumpUntil(seen.firings, 2);
  presser.join();
  EXPECT_TRUE(both);
  EXPECT_EQ(g_deepest, 2);  // the second ran while the first's loop went on
}

int threadsOfThisProcess() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  int count = 0;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

TEST_F(HotkeyBinding, ReleaseLeavesNoThreadBehind) {
  releaseHotkeyRegistry();
  pumpFor(100);
  const int before = threadsOfThisProcess();
  createHotkeyRegistry();
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  press(kKey);
  ASSERT_TRUE(pumpUntil(seen.firings, 1));
  releaseHotkeyRegistry();
  int after = threadsOfThisProcess();
  for (int i = 0; i < 100 && after > before; ++i) after = (pumpFor(10), threadsOfThisProcess());
  EXPECT_LE(after, before);  // a thread of an earlier test may end meanwhile
}

TEST_F(HotkeyBinding, CtrlHeldAtThePressFiresNothingUntilPressedAlone) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  sendKey(VK_CONTROL, true);
  sendKey(kKey, true);
  pumpFor(150);
  sendKey(VK_CONTROL, false);
  pumpFor(150);  // the key stays down after Ctrl goes up
  sendKey(kKey, false);
  pumpFor(60);
  EXPECT_EQ(seen.firings, 0);
  press(kKey);
  EXPECT_TRUE(pumpUntil(seen.firings, 1));
}

TEST_F(HotkeyBinding, OnlyTheLeftWindowsKeyCounts) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  sendKey(VK_LWIN, true);
  press(kKey);
  sendKey(VK_LWIN, false);
  pumpFor(60);
  EXPECT_EQ(seen.firings, 0);
  sendKey(VK_RWIN, true);
  press(kKey);
  sendKey(VK_RWIN, false);
  EXPECT_TRUE(pumpUntil(seen.firings, 1));
}

TEST_F(HotkeyBinding, OneThreadTimerForAllRegistrationsAndNoneAfterRelease) {
  EXPECT_TRUE(pumpFor(100).empty());  // created empty: nothing polls yet
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  ASSERT_EQ(registerHotkey(otherCallback, kOtherKey), 1000002);
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  ASSERT_EQ(registerHotkey(otherCallback, kKey), 0);
  EXPECT_EQ(pumpFor(200).size(), 1u);
  releaseHotkeyRegistry();
  pumpFor(30);  // a tick already queued may still arrive
  EXPECT_TRUE(pumpFor(100).empty());

  createHotkeyRegistry();  // a fresh table starts from the first id again
  ASSERT_EQ(registerHotkey(otherCallback, kOtherKey), 1000001);
  press(kOtherKey);
  EXPECT_TRUE(pumpUntil(otherSeen.firings, 1));
}

// Poll ticks this thread dispatches in the given time.
int ticksIn(DWORD milliseconds) {
  int ticks = 0;
  const ULONGLONG end = GetTickCount64() + milliseconds;
  for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (isPollTick(msg)) ++ticks;
      DispatchMessageW(&msg);
    }
  }
  return ticks;
}

TEST_F(HotkeyBinding, PollSlowsDownWithoutKeyEventsAndAKeyEventWakesIt) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  // At first every 10 ms (15.6 on a default Windows), for 250 ms after a key
  // event: idle, a fifth of a second gets one tick; busy, still more than two.
  EXPECT_GE(ticksIn(200), 3);
  pumpFor(200);
  EXPECT_LE(ticksIn(1000), 7);   // idle: five a second
  sendKey(kOtherKey, true);      // any key: the poll is at 10 ms again at once
  EXPECT_GE(ticksIn(200), 3);
  sendKey(kOtherKey, false);
  // A press during the slow poll still fires.
  pumpFor(400);
  sendKey(kKey, true);
  ASSERT_TRUE(pumpUntil(seen.firings, 1));
  sendKey(kKey, false);
}

TEST_F(HotkeyBinding, DuringARunThePollKeepsTo10MsAndStopsWithTheRegistry) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  setHotkeyPollSteady(true);
  pumpFor(400);
  EXPECT_GE(ticksIn(2000), 20);  // no key event, yet every 10 ms (15.6 on Windows); idle would give 11
  press(kKey);                  // and the key still fires
  EXPECT_TRUE(pumpUntil(seen.firings, 1));
  setHotkeyPollSteady(false);
  pumpFor(400);
  EXPECT_LE(ticksIn(1000), 7);
  setHotkeyPollSteady(true);
  releaseHotkeyRegistry();
  pumpFor(30);  // a tick already queued may still arrive
  EXPECT_EQ(ticksIn(200), 0);
}

TEST_F(HotkeyBinding, PollsOnlyWhileTheThreadDispatchesMessages) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  pumpFor(30);
  sendKey(kKey, true);
  Sleep(200);  // not dispatching: no poll can see the key
  EXPECT_EQ(seen.firings, 0);
  EXPECT_TRUE(pumpUntil(seen.firings, 1));
}

// The lowest free handle slot is handed out next, so a fresh handle's value
// shows how many handles are still open (Wine's handle count is always 0).
uintptr_t nextHandleValue() {
  HANDLE probe = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  CloseHandle(probe);
  return reinterpret_cast<uintptr_t>(probe);
}

TEST_F(HotkeyBinding, PollsWhileTheThreadSitsInAPumpingWait) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  // Only the engine's wait dispatches messages here: two presses, two firings.
  for (int press = 0; press < 2; ++press) {
    sendKey(kKey, true);
    waitPumping(200);
    sendKey(kKey, false);
    waitPumping(60);
  }
  EXPECT_EQ(seen.firings, 2);
  EXPECT_EQ(seen.threadId, GetCurrentThreadId());
}

TEST_F(HotkeyBinding, FiringLeavesNoHandleBehind) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  press(kKey);
  ASSERT_TRUE(pumpUntil(seen.firings, 1));
  pumpFor(50);
  const uintptr_t before = nextHandleValue();
  for (int i = 2; i <= 11; ++i) {
    press(kKey, 60);
    ASSERT_TRUE(pumpUntil(seen.firings, i));
  }
  pumpFor(100);
  EXPECT_LT(nextHandleValue(), before + 5 * 4);  // handles go in steps of 4: ten kept ones would show
}

// End must stop a run whose script holds a modifier: the program's own Shift is
// not the user's. The user's Shift still blocks.
TEST_F(HotkeyBinding, AModifierTheProgramHoldsDoesNotBlockTheUsersDoes) {
  ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
  programInput.held = {VK_SHIFT};
  sendKey(VK_SHIFT, true);
  press(kKey);
  EXPECT_TRUE(pumpUntil(seen.firings, 1));
  programInput.held.clear();  // the same Shift, now the user's
  press(kKey);
  sendKey(VK_SHIFT, false);
  pumpFor(60);
  EXPECT_EQ(seen.firings, 1);
}

// A 60 ms tap while idle, with the keyboard events reaching the poll and with
// them withheld: every one fires. Withheld, the first is seen by the mark it
// leaves in the key state; the poll then keeps to 10 ms.
TEST_F(HotkeyBinding, EveryShortIdleTapFiresWithOrWithoutKeyEvents) {
  for (const bool heard : {true, false}) {
    SCOPED_TRACE(heard ? "events heard" : "events withheld");
    releaseHotkeyRegistry();
    createHotkeyRegistry();
    seen.firings = 0;
    hotkeys->hearKeyEvents(heard);
    ASSERT_EQ(registerHotkey(keyCallback, kKey), 1000001);
    pumpFor(400);  // idle: five ticks a second
    for (int tap = 1; tap <= 8; ++tap) {
      sendKey(kKey, true);
      pumpFor(60);
      sendKey(kKey, false);
      EXPECT_TRUE(pumpUntil(seen.firings, tap)) << "tap " << tap;
      if (tap == 1 && !heard) {
        EXPECT_GE(ticksIn(2000), 20);  // at 10 ms since the unheard tap; idle would give 11
      }
      pumpFor(static_cast<DWORD>(100 + 70 * tap));  // taps at every phase of the slow tick
    }
    EXPECT_EQ(seen.firings, 8);
  }
}

}  // namespace
}  // namespace qelvo
