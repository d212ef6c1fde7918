/*
 * Exercises the pumping waits, the injected keys and mouse events, the screen colour read and the
 * script runner on a real desktop. Most input tests take one path: WindowsInputActions injects an
 * event, low-level hooks on the InputRecorder's thread copy it into a locked vector, and take()
 * pumps until enough have come and hands them over. The recorder must therefore be up before input
 * is sent. The wait tests instead compare clock readings taken around a wait with what timer and
 * window callbacks left in g_ticks and g_seen, which each round clears first.
 */
#include "platform/input_actions_win.h"
#include "tests/support/clock_win.h"
#include "tests/support/no_messages.h"
#include "tests/support/no_window.h"
#include "tests/support/probe_window_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_handle_win.h"
#include "platform/timed_wait_win.h"
#include "script/runner.h"
#include "script/script_model.h"

namespace qelvo {
namespace {

using qelvo::test::nowMs;
using qelvo::test::probeWindow;

// Kernel plus user time of the calling thread alone. A FILETIME counts units of 100 ns, so 10000
// make a millisecond: 156250 units are 15.625 ms.
double threadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ms = [](FILETIME t) {
    // The high half is widened before the shift, since shifting a 32-bit value by 32 bits is
    // undefined.
    return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

// Both roads of the wait: the waitable timer, and the clock it falls back to.
const struct {
  const char* name;
  // Both functions share one signature, so each test loops over the pair and puts the name into
  // its failure messages.
  void (*wait)(int32_t);
} kWaits[] = {{"timer", &waitPumping}, {"clock", &waitPumpingByClock}};

// Needs no lock: a timer without a window calls back on the thread that set it, while that thread
// dispatches messages.
std::vector<double> g_ticks;
void CALLBACK recordTick(HWND, UINT, UINT_PTR, DWORD) { g_ticks.push_back(nowMs()); }

TEST(WaitPumping, ThreadTimerKeepsTickingThroughALongWait) {
  for (const auto& w : kWaits) {
    g_ticks.clear();
    // Without a window the requested id is ignored and the system picks one, which KillTimer needs
    // later. recordTick runs only when somebody dispatches WM_TIMER, so the ticks show that the
    // wait itself pumps.
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, recordTick);
    ASSERT_NE(timer, 0u);
    const double start = nowMs();
    w.wait(2000);
    const double end = nowMs();
    KillTimer(nullptr, timer);
    EXPECT_GE(end - start, 2000.0) << w.name;
    // Every 10 ms under Wine, every 15.6 ms on Windows; a busy machine may skip
    // some, but never for half the wait.
    EXPECT_GE(g_ticks.size(), 20u) << w.name;
    // The longest silence, counting the stretches before the first tick and after the last. Thirty
    // ticks within the first 300 ms would satisfy the count above, but the 1700 ms left until the
    // end would fail here.
    double gap = 0;
    double last = start;
    for (double t : g_ticks) {
      gap = std::max(gap, t - last);
      last = t;
    }
    gap = std::max(gap, end - last);
    EXPECT_LT(gap, 1000.0) << w.name << ": the wait stopped dispatching for a while";
  }
}

TEST(WaitPumping, ZeroAndNegativeReturnAtOnce) {
  for (const auto& w : kWaits) {
    // INT32_MIN is the edge of the range: it has no positive counterpart, so code that negates the
    // argument would overflow.
    for (int32_t ms : {0, -5, INT32_MIN}) {
      const double start = nowMs();
      w.wait(ms);
      EXPECT_LT(nowMs() - start, 1000.0) << w.name << " " << ms;
    }
  }
}

TEST(WaitPumping, ShortWaitsAreNeverEarly) {
  for (const auto& w : kWaits) {
    for (int32_t ms : {1, 7, 50}) {
      const double start = nowMs();
      // There is only a lower bound here, because a loaded machine may return late at will. A wait
      // that rounded 7 ms down to a coarser clock step would fail.
      w.wait(ms);
      EXPECT_GE(nowMs() - start, ms) << w.name << " " << ms;
    }
  }
}

// Kills its timer by the id it is handed, so that one quit is posted and no more. The exit code 7
// turns up again as the message's wParam, which tells this quit from another.
void CALLBACK quitOnFirstTick(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  PostQuitMessage(7);
}

TEST(WaitPumping, QuitPostedDuringTheWaitStaysQueuedWithoutSpinning) {
  // From the thread's own timer, and from another thread.
  for (const auto& w : kWaits) {
    // The two ways differ inside Windows: PostQuitMessage sets a flag that yields WM_QUIT once no
    // other posted message is waiting, while PostThreadMessageW queues an actual message. The wait
    // has to cope with both.
    for (bool fromOtherThread : {false, true}) {
      const DWORD self = GetCurrentThreadId();
      std::thread poster;
      if (fromOtherThread) {
        poster = std::thread([self] {
          Sleep(50);
          PostThreadMessageW(self, WM_QUIT, 7, 0);
        });
      } else {
        SetTimer(nullptr, 0, 10, quitOnFirstTick);
      }
      // Both processor readings are taken on this thread, so the work of the poster thread does
      // not count.
      const double cpuBefore = threadCpuMs();
      const double start = nowMs();
      w.wait(500);
      const double took = nowMs() - start;
      const double cpu = threadCpuMs() - cpuBefore;
      // Joined before the checks: an ASSERT that fails returns from the test, and destroying a
      // thread still joinable would end the whole process.
      if (poster.joinable()) poster.join();
      EXPECT_GE(took, 500.0) << w.name << " " << fromOtherThread;
      // A waiting thread uses next to no processor; one that spins gets its share
      // of a core even on a busy machine.
      EXPECT_LT(cpu, took / 10) << w.name << " " << fromOtherThread << ": spun on the quit message";
      MSG msg;
      // PM_REMOVE also clears the quit away, so that the next round starts without one. Left in
      // the queue, it would be there before that round's wait began.
      ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) << w.name << " " << fromOtherThread;
      EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT)) << w.name;
      EXPECT_EQ(msg.wParam, 7u) << w.name;
    }
  }
}

// A window that notes when its messages arrive.
struct Seen {
  UINT message;
  double at;
};
// Filled on the test's thread even for messages sent from another one, since a window procedure
// runs on the thread that created the window. That is why it has no lock.
std::vector<Seen> g_seen;
LRESULT CALLBACK noteMessages(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_KEYDOWN is left out on purpose of the order check: the WM_CHAR that follows from it shows
  // that the wait translated the key press as well as dispatching it.
  if (message == WM_APP || message == WM_APP + 1 || message == WM_CHAR) g_seen.push_back({message, nowMs()});
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST(WaitPumping, PostedAndSentMessagesAreTranslatedAndDispatchedDuringTheWait) {
  UniqueWindow window = probeWindow(L"QelvoWaitProbe", noteMessages, 0, WS_OVERLAPPED, {0, 0, 10, 10});
  ASSERT_TRUE(window);
  const HWND hwnd = window.get();
  for (const auto& w : kWaits) {
    g_seen.clear();
    // SendMessageW returns only when the window has handled WM_APP inside the wait, so the two
    // posts are sure to come after it. The key's lParam holds a repeat count of 1 in its low word
    // and scan code 0x1E from bit 16 up. TranslateMessage then posts WM_CHAR, which makes it the
    // last of the three noted.
    std::thread sender([hwnd] {
      Sleep(100);
      SendMessageW(hwnd, WM_APP, 0, 0);
      PostMessageW(hwnd, WM_APP + 1, 0, 0);
      PostMessageW(hwnd, WM_KEYDOWN, 'A', 1 | (0x1E << 16));
    });
    const double start = nowMs();
    w.wait(600);
    const double end = nowMs();
    sender.join();
    std::vector<UINT> order;
    for (const Seen& s : g_seen) {
      order.push_back(s.message);
      EXPECT_LT(s.at, end) << w.name;
      EXPECT_GT(s.at, start) << w.name;
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP, WM_APP + 1, WM_CHAR})) << w.name;
  }
}

// The timer's wait: a message that comes in its last milliseconds is left for
// the next pump, so nothing is handled between the timer's signal and the next
// line; a wait that is all tail still lets what waits through at its start.
TEST(WaitPumping, NothingIsDispatchedInTheLastMillisecondsOfATimersWait) {
  UniqueWindow window = probeWindow(L"QelvoWaitTailProbe", noteMessages, 0, WS_OVERLAPPED, {0, 0, 10, 10});
  ASSERT_TRUE(window);
  const HWND hwnd = window.get();
  // The 1 ms wait finds its message already queued and must handle it. In the 2000 ms wait a post
  // due at 50 ms may be almost two seconds late and still count. The post at 98.5 ms falls into
  // the last 1.5 ms of a 100 ms wait and must stay in the queue.
  const struct {
    int32_t waitMs;
    double postAtMs;  // from the wait's start; below 0: before it
    bool dispatchedInTheWait;
  } kCases[] = {{1, -1, true}, {2000, 50, true}, {100, 98.5, false}};  // a late post still lands mid-wait
  for (const auto& c : kCases) {
    g_seen.clear();
    if (c.postAtMs < 0) PostMessageW(hwnd, WM_APP, 0, 0);
    // Doubles as the starting signal: the poster yields while it is 0, then reckons its moment
    // from the stored time. It is shared by reference, so the join below has to come before the
    // end of the round.
    std::atomic<double> start{0};
    std::thread poster;
    if (c.postAtMs >= 0) {
      poster = std::thread([hwnd, &start, after = c.postAtMs] {
        while (start.load() == 0) Sleep(0);
        // Never early, which is all the case needs: a late post lands after the wait.
        const double at = start.load() + after;
        while (nowMs() < at - 2) Sleep(1);
        // Sleep is too coarse for the last stretch. For 98.5 ms the thread sleeps in short steps
        // until 96.5 ms, then spins to the exact moment.
        while (nowMs() < at) {
        }
        PostMessageW(hwnd, WM_APP, 0, 0);
      });
    }
    start = nowMs();
    waitPumping(c.waitMs);
    // Read straight after the wait, before anything else can pump, so it tells what the wait alone
    // dispatched.
    const bool dispatched = !g_seen.empty();
    if (poster.joinable()) poster.join();
    EXPECT_EQ(dispatched, c.dispatchedInTheWait) << c.waitMs << " ms, posted at " << c.postAtMs;
    // The message must now have arrived exactly once: one left behind by the wait is delivered
    // here, and one already handled does not come again.
    pumpPendingMessages();
    EXPECT_EQ(g_seen.size(), 1u) << c.waitMs << " ms, posted at " << c.postAtMs;
  }
}

// What a low-level hook on its own thread sees of the injected input.
struct Event {
  WPARAM message;
  DWORD code;  // virtual key; 0 for the mouse
  DWORD scan;
  DWORD flags;
  // Stamped by the system in milliseconds, on the same scale as GetTickCount. The difference of
  // two stamps stays right when the count wraps, being unsigned.
  DWORD time;
  // Filled for mouse events; a key event leaves it at (0,0).
  POINT pt;
  DWORD data = 0;  // the mouse's: a wheel's delta in the high word
  double arrivedMs = 0;
};

// Only one may live at a time: hook callbacks get no context pointer, so they find their recorder
// through the static current_.
class InputRecorder {
 public:
  // The thread starts in the body, when every member run() touches has been initialised. Returning
  // only after ready_ is set means that installed() is settled and the hooks are listening, so a
  // test may send input at once.
  InputRecorder() {
    thread_ = std::thread([this] { run(); });
    while (!ready_.load()) Sleep(5);
  }
  // The quit ends the message loop in run(), whose hook handles then go out of scope on the thread
  // that installed them. The constructor's wait guarantees that the thread id is set and the queue
  // exists by now.
  ~InputRecorder() {
    PostThreadMessageW(threadId_.load(), WM_QUIT, 0, 0);
    thread_.join();
  }
  bool installed() const { return installed_; }

  // Waits (pumping) until n events are in, or 3 s; returns and clears them.
  std::vector<Event> take(size_t n) {
    // At the deadline take() returns what there is, so callers check the size before they index.
    // Asking for more events than are expected makes it wait the full 3 s, which gives an unwanted
    // one time to show up.
    const double until = nowMs() + 3000;
    while (count() < n && nowMs() < until) waitPumping(5);
    waitPumping(100);  // anything beyond n arrives too
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(events_, {});
  }

 private:
  static LRESULT CALLBACK keyboard(int code, WPARAM wParam, LPARAM lParam) {
    const auto* k = reinterpret_cast<const KBDLLHOOKSTRUCT*>(lParam);
    // Input from the real keyboard lacks the injected flag and is passed over, so somebody typing
    // during the run does not disturb the counts. The record is read only when the code is
    // HC_ACTION.
    if (code == HC_ACTION && (k->flags & LLKHF_INJECTED)) add({wParam, k->vkCode, k->scanCode, k->flags, k->time, {}});
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static LRESULT CALLBACK mouse(int code, WPARAM wParam, LPARAM lParam) {
    const auto* m = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    if (code == HC_ACTION && (m->flags & LLMHF_INJECTED)) add({wParam, 0, 0, m->flags, m->time, m->pt, m->mouseData});
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  // Called on the hook thread while the test's thread may be in take() or count(), hence the lock.
  // The arrival time is read first, so that waiting for the lock does not add to it.
  static void add(Event e) {
    e.arrivedMs = nowMs();
    std::lock_guard<std::mutex> lock(current_->mutex_);
    current_->events_.push_back(e);
  }
  size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return events_.size();
  }
  void run() {
    // Set before the hooks go in, because add() follows this pointer from the first event on.
    current_ = this;
    threadId_ = GetCurrentThreadId();
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here
    const HINSTANCE self = GetModuleHandleW(nullptr);
    UniqueHook keys(SetWindowsHookExW(WH_KEYBOARD_LL, keyboard, self, 0));
    UniqueHook mice(SetWindowsHookExW(WH_MOUSE_LL, mouse, self, 0));
    installed_ = keys && mice;
    // Stored last: it lets the constructor go on, and being atomic it also publishes the plain
    // installed_ written just before. The loop below is essential, as Windows delivers low-level
    // hook calls to this thread through its message retrieval.
    ready_ = true;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  }

  static inline InputRecorder* current_ = nullptr;
  std::thread thread_;
  std::atomic<DWORD> threadId_{0};
  std::atomic<bool> ready_{false};
  bool installed_ = false;
  std::mutex mutex_;
  std::vector<Event> events_;
};

TEST(InjectedInput, KeyDownAndKeyUpSendTheExactRecord) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  WindowsInputActions input;
  // Mode 0 translates a virtual key into a scan code, the value that keyDown and keyUp are
  // expected to send along.
  const auto scanA = MapVirtualKeyA('A', 0);
  const auto scanUp = MapVirtualKeyA(VK_UP, 0);
  const struct {
    const char* what;
    void (*act)(WindowsInputActions&);
    WPARAM message;
    DWORD code, scan, flags;
  } cases[] = {
      {"keyDown A", [](WindowsInputActions& i) { i.keyDown('A'); }, WM_KEYDOWN, 'A', scanA, LLKHF_INJECTED},
      {"keyUp A", [](WindowsInputActions& i) { i.keyUp('A'); }, WM_KEYUP, 'A', scanA, LLKHF_UP | LLKHF_INJECTED},
      {"keyDown up ext", [](WindowsInputActions& i) { i.keyDown(VK_UP, true); }, WM_KEYDOWN, VK_UP, scanUp,
       LLKHF_EXTENDED | LLKHF_INJECTED},
      {"keyUp up", [](WindowsInputActions& i) { i.keyUp(VK_UP); }, WM_KEYUP, VK_UP, scanUp,
       LLKHF_UP | LLKHF_INJECTED},
  };
  for (const auto& c : cases) {
    // The two tick counts bracket the call, so a time stamp outside them would mean that the event
    // carries a made-up time and not that of its sending.
    const DWORD before = GetTickCount();
    const double start = nowMs();
    c.act(input);
    EXPECT_GE(nowMs() - start, 50.0) << c.what << ": the 50 ms wait belongs to the call";
    const DWORD after = GetTickCount();
    const auto events = recorder.take(1);
    ASSERT_EQ(events.size(), 1u) << c.what;
    const Event& e = events[0];
    EXPECT_EQ(e.message, c.message) << c.what;
    EXPECT_EQ(e.code, c.code) << c.what;
    EXPECT_EQ(e.scan, c.scan) << c.what;
    EXPECT_EQ(e.flags, c.flags) << c.what;
    EXPECT_GE(e.time, before) << c.what;
    EXPECT_LE(e.time, after) << c.what;
  }
}

TEST(InjectedInput, TapSendsDownAndUpWithoutScanCodeOrExtendedFlag) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  WindowsInputActions input;
  // The arrow key is one that keyboards send with the extended flag, so its exact flags show that
  // a tap leaves it out. The braces around 'A' turn it into an int, as the list needs a single
  // type.
  for (int32_t vk : {VK_UP, int{'A'}, VK_F1}) {
    input.tapKey(vk);
    const auto events = recorder.take(2);
    ASSERT_EQ(events.size(), 2u) << vk;
    EXPECT_EQ(events[0].message, static_cast<WPARAM>(WM_KEYDOWN)) << vk;
    EXPECT_EQ(events[1].message, static_cast<WPARAM>(WM_KEYUP)) << vk;
    EXPECT_EQ(events[0].flags, static_cast<DWORD>(LLKHF_INJECTED)) << vk;
    EXPECT_EQ(events[1].flags, static_cast<DWORD>(LLKHF_UP | LLKHF_INJECTED)) << vk;
    for (const Event& e : events) {
      EXPECT_EQ(e.code, static_cast<DWORD>(vk));
      EXPECT_EQ(e.scan, 0u) << vk;
    }
  }
}

TEST(InjectedInput, ClickIsDownAndUpWhereThePointerIs) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  WindowsInputActions input;
  input.moveCursor(300, 200);
  // Drops the event that the move itself may have caused, so that the count of two below covers
  // the click alone.
  recorder.take(0);
  const struct {
    MouseButton button;
    WPARAM down, up;
  } cases[] = {{MouseButton::Left, WM_LBUTTONDOWN, WM_LBUTTONUP}, {MouseButton::Right, WM_RBUTTONDOWN, WM_RBUTTONUP}};
  for (const auto& c : cases) {
    input.clickMouse(c.button);
    const auto events = recorder.take(2);
    ASSERT_EQ(events.size(), 2u) << static_cast<int>(c.button) << ": a move or another event came with the click";
    EXPECT_EQ(events[0].message, c.down) << static_cast<int>(c.button);
    EXPECT_EQ(events[1].message, c.up) << static_cast<int>(c.button);
    for (const Event& e : events) {
      EXPECT_EQ(e.flags, static_cast<DWORD>(LLMHF_INJECTED)) << static_cast<int>(c.button);
      EXPECT_EQ(e.pt.x, 300) << static_cast<int>(c.button);
      EXPECT_EQ(e.pt.y, 200) << static_cast<int>(c.button);
    }
    EXPECT_EQ(input.cursorPosition().x, 300);
    EXPECT_EQ(input.cursorPosition().y, 200);
  }
}

TEST(InjectedInput, EventsGoOutTheSameAndInOrderWhicheverThreadSendsThem) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  // Reduces the events to message and key, which are the same in both rounds; times and positions
  // may differ.
  const auto what = [](const std::vector<Event>& events) {
    std::vector<std::pair<WPARAM, DWORD>> seen;
    for (const Event& e : events) seen.emplace_back(e.message, e.code);
    return seen;
  };
  // Thirteen events, with A held around all the others. The wheel turns while Tab and the right
  // button are down, so an event that overtook another would change the list.
  const std::vector<std::pair<WPARAM, DWORD>> expected = {
      {WM_KEYDOWN, 'A'},      {WM_KEYDOWN, VK_F1},  {WM_KEYUP, VK_F1},    {WM_LBUTTONDOWN, 0},
      {WM_LBUTTONUP, 0},      {WM_KEYDOWN, VK_TAB}, {WM_RBUTTONDOWN, 0},  {WM_MOUSEWHEEL, 0},
      {WM_RBUTTONUP, 0},      {WM_KEYUP, VK_TAB},   {WM_KEYDOWN, VK_PACKET}, {WM_KEYUP, VK_PACKET},
      {WM_KEYUP, 'A'}};
  const auto play = [](WindowsInputActions& input) {
    input.keyDown('A');
    input.tapKey(VK_F1);
    input.clickMouse(MouseButton::Left);
    input.pressKey(VK_TAB, false);
    input.pressButton(MouseButton::Right);
    input.turnWheel(-1);
    input.releaseButton(MouseButton::Right);
    input.releaseKey(VK_TAB, false);
    input.typeText("x");
    input.keyUp('A');
  };
  WindowsInputActions input;
  for (const bool fromAnotherThread : {false, true}) {
    if (fromAnotherThread) {
      std::thread([&] {
        // Comes before the first event this thread sends. The join then makes sure that all
        // sending is over before the events are compared.
        input.readyThread();
        play(input);
      }).join();
    } else {
      play(input);
    }
    EXPECT_EQ(what(recorder.take(expected.size())), expected) << fromAnotherThread;
  }
}

TEST(InjectedInput, AbortedWaitsReturnAtOnceFromNowOn) {
  WindowsInputActions input;
  std::thread waiter([&] { input.waitPumping(60000); });
  // Gives the other thread time to get into its wait, so that the abort has to wake a wait under
  // way and not merely forestall one.
  waitPumping(100);
  const double start = nowMs();
  input.abortWaits();
  waiter.join();
  input.keyDown(VK_F23);  // its 50 ms too
  input.keyUp(VK_F23);
  // Asked for after the abort, this minute must not be waited either: everything since the abort
  // has to fit into five seconds.
  input.waitPumping(60000);
  EXPECT_LT(nowMs() - start, 5000.0);
}

TEST(InjectedInput, APointerMoveComesAfterTheClicksBeforeIt) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  WindowsInputActions input;
  input.moveCursor(300, 200);
  recorder.take(0);
  for (int i = 0; i < 5; ++i) input.clickMouse(MouseButton::Left);
  input.moveCursor(420, 260);
  // Read at once, without pumping: the new position has to hold as soon as moveCursor returns,
  // even with five clicks just sent.
  const ScreenPoint read = input.cursorPosition();
  EXPECT_EQ(read.x, 420);
  EXPECT_EQ(read.y, 260);
  std::vector<Event> clicks;
  // Five clicks make ten events, and each must still carry the old point. The second move may be
  // reported too and is dropped here.
  for (const Event& e : recorder.take(10)) {
    if (e.message != WM_MOUSEMOVE) clicks.push_back(e);
  }
  ASSERT_EQ(clicks.size(), 10u);
  for (const Event& e : clicks) {
    EXPECT_EQ(e.pt.x, 300);
    EXPECT_EQ(e.pt.y, 200);
  }
}

// Only keyDown and keyUp wait their 50 ms. Forty calls that waited it would take
// two seconds at least: a bound no busy machine reaches otherwise.
TEST(InjectedInput, TapsPressesAndReleasesDoNotWait) {
  WindowsInputActions input;
  // The order matters for the keyboard's state: the press case leaves A down, and the release case
  // after it lets it go.
  const struct {
    const char* what;
    void (*act)(WindowsInputActions&);
  } cases[] = {
      {"tap", [](WindowsInputActions& i) { i.tapKey('A'); }},
      {"press", [](WindowsInputActions& i) { i.pressKey('A', false); }},
      {"release", [](WindowsInputActions& i) { i.releaseKey('A', false); }},
  };
  for (const auto& c : cases) {
    const double start = nowMs();
    for (int i = 0; i < 40; ++i) c.act(input);
    EXPECT_LT(nowMs() - start, 2000.0) << c.what;
  }
}

TEST(InjectedInput, PressAndReleaseCarryTheKeysOwnExtendedFlagOnBothEvents) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  WindowsInputActions input;
  const struct {
    int32_t vk;
    bool extended;
  } cases[] = {{VK_DELETE, true}, {VK_NEXT, true}, {VK_UP, true}, {VK_RCONTROL, true}, {'A', false}, {VK_F12, false}};
  for (const auto& c : cases) {
    input.pressKey(c.vk, c.extended);
    EXPECT_TRUE(input.holdsKey(c.vk)) << c.vk;
    input.releaseKey(c.vk, c.extended);
    const auto events = recorder.take(2);
    ASSERT_EQ(events.size(), 2u) << c.vk;
    // With the extended bit 0x01, the injected bit 0x10 and the up bit 0x80, Delete must show 0x11
    // going down and 0x91 coming up, while A shows 0x10 and 0x90.
    const DWORD extended = c.extended ? LLKHF_EXTENDED : 0;
    EXPECT_EQ(events[0].message, static_cast<WPARAM>(WM_KEYDOWN)) << c.vk;
    EXPECT_EQ(events[0].flags, extended | LLKHF_INJECTED) << c.vk;
    EXPECT_EQ(events[1].message, static_cast<WPARAM>(WM_KEYUP)) << c.vk;
    EXPECT_EQ(events[1].flags, extended | LLKHF_UP | LLKHF_INJECTED) << c.vk;
    for (const Event& e : events) {
      EXPECT_EQ(e.code, static_cast<DWORD>(c.vk)) << c.vk;
      EXPECT_EQ(e.scan, MapVirtualKeyA(static_cast<UINT>(c.vk), 0)) << c.vk;
    }
  }
}

TEST(InjectedInput, ButtonsWheelNotchesAndUnicodeText) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  WindowsInputActions input;
  input.moveCursor(310, 210);
  recorder.take(0);
  input.pressButton(MouseButton::Middle);
  input.releaseButton(MouseButton::Middle);
  input.pressButton(MouseButton::Right);
  input.releaseButton(MouseButton::Right);
  // Several notches go out as separate events of 120 each: three of -120 here, not one of -360.
  // With the four button events and the single notch forward that makes eight.
  input.turnWheel(-3);
  input.turnWheel(1);
  auto events = recorder.take(8);
  ASSERT_EQ(events.size(), 8u);
  const WPARAM buttons[] = {WM_MBUTTONDOWN, WM_MBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(events[i].message, buttons[i]) << i;
  const short deltas[] = {-120, -120, -120, 120};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[4 + i].message, static_cast<WPARAM>(WM_MOUSEWHEEL)) << i;
    // The delta is signed but sits in an unsigned word: -120 arrives as 0xFF88, or 65416, until
    // the cast to short restores it.
    EXPECT_EQ(static_cast<short>(HIWORD(events[4 + i].data)), deltas[i]) << i;
  }
  for (const Event& e : events) {
    EXPECT_EQ(e.pt.x, 310);
    EXPECT_EQ(e.pt.y, 210);
  }

  // GBK in, UTF-16 characters out, whatever the layout has keys for.
  input.typeText("你好, w");
  const std::wstring typed = L"你好, w";
  // Five UTF-16 units, each sent as a down and an up, make ten events. Unit i is found at 2i and
  // 2i+1, with the character itself in the scan code field.
  events = recorder.take(2 * typed.size());
  ASSERT_EQ(events.size(), 2 * typed.size());
  for (size_t i = 0; i < typed.size(); ++i) {
    EXPECT_EQ(events[2 * i].message, static_cast<WPARAM>(WM_KEYDOWN)) << i;
    EXPECT_EQ(events[2 * i + 1].message, static_cast<WPARAM>(WM_KEYUP)) << i;
    for (const Event& e : {events[2 * i], events[2 * i + 1]}) {
      EXPECT_EQ(e.code, static_cast<DWORD>(VK_PACKET)) << i;
      EXPECT_EQ(e.scan, static_cast<DWORD>(typed[i])) << i;
    }
  }
}

LRESULT CALLBACK paintOrange(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_ERASEBKGND) {
    RECT r;
    GetClientRect(hwnd, &r);
    // All three channels differ, so a read that swapped red and blue would show: the COLORREF is
    // 0x1080FF, while screenColour must return 0xFF8010.
    const UniqueGdiObject brush(CreateSolidBrush(RGB(0xFF, 0x80, 0x10)));
    FillRect(reinterpret_cast<HDC>(wParam), &r, static_cast<HBRUSH>(brush.get()));
    return 1;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// An orange window over (40,50)-(100,110), and the colour of its pixel (70,80)
// once the screen shows it (or the last read, after two seconds).
std::optional<uint32_t> showOrange(UniqueWindow& window, WindowsInputActions& input) {
  // The caller owns the window through the reference, so it stays on the screen for later reads.
  // The pixel (70,80) is its centre, well away from the edges.
  window = probeWindow(L"QelvoColourProbe", paintOrange, WS_EX_TOPMOST, WS_POPUP | WS_VISIBLE, {40, 50, 100, 110});
  if (!window) return std::nullopt;
  UpdateWindow(window.get());
  std::optional<uint32_t> colour;
  // An empty colour compares unequal to the value, so a read that gives nothing is tried again. A
  // hundred rounds of 20 ms make the two seconds, and each pumps before it reads.
  for (int tries = 0; tries < 100 && colour != 0xFF8010u; ++tries) {
    waitPumping(20);
    colour = input.screenColour(70, 80);
  }
  return colour;
}

TEST(ScreenColour, ReadsThePixelAsRedGreenBlue) {
  UniqueWindow window;
  WindowsInputActions input;
  EXPECT_EQ(showOrange(window, input), std::optional<uint32_t>(0xFF8010u));
}

using test::NoMessages;
using test::NoWindow;

// The window's way out while the run thread sits in a long wait.
void closeAfterAMoment(ScriptRunner& runner) {
  // Long enough for the run thread to send its first events and settle into the wait that
  // shutDown() has to cut short.
  waitPumping(300);
  runner.shutDown();
}

TEST(RunnerWithRealInput, ExitDuringAHoldReleasesTheKeyAtOnceAndRunsNoFurtherLine) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  ScriptModel script;
  // Hold the up arrow for 30 seconds, then tap space, then click the right button. The exit comes
  // during the first row, so the other two must leave no event.
  script.replaceRows({"按住上光标键30秒", "按键盘空格键一次", "单机鼠标右键一次"});
  NoWindow view;
  WindowsInputActions input;
  NoMessages messages;
  ScriptRunner runner(script, view, input, messages);
  runner.toggleRun();  // as End starts it
  closeAfterAMoment(runner);
  // Asks for one more than expected, so the full 3 s pass before the absence of a third event is
  // believed.
  const auto events = recorder.take(3);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].message, WM_KEYDOWN);
  EXPECT_EQ(events[0].code, static_cast<DWORD>(VK_UP));
  EXPECT_EQ(events[0].flags, static_cast<DWORD>(LLKHF_EXTENDED | LLKHF_INJECTED));
  EXPECT_EQ(events[1].message, WM_KEYUP);  // the hold's own key-up, its wait cut short
  EXPECT_EQ(events[1].code, static_cast<DWORD>(VK_UP));
  EXPECT_EQ(events[1].flags, static_cast<DWORD>(LLKHF_UP | LLKHF_INJECTED));
  // The stamps are in milliseconds: a hold that ran its course would put 30000 between them.
  EXPECT_LT(events[1].time - events[0].time, 10000u);
}

TEST(RunnerWithRealInput, AConditionReadsTheScreensPixelWhenItIsReached) {
  UniqueWindow window;
  WindowsInputActions input;
  ASSERT_EQ(showOrange(window, input), std::optional<uint32_t>(0xFF8010u));
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  ScriptModel script;
  // If the pixel is ff8010, press and release Shift, otherwise Ctrl; then, if it is not FF8010, do
  // the same with Alt. Only Shift may appear, which tries both the equal and the unequal test and
  // the colour in either letter case.
  script.replaceRows({"如果屏幕坐标(70,80)颜色为ff8010", "按下Shift键", "松开Shift键", "否则", "按下Ctrl键",
                      "松开Ctrl键", "结束如果", "如果屏幕坐标(70,80)颜色不为FF8010", "按下Alt键", "松开Alt键",
                      "结束如果"});
  NoWindow view;
  NoMessages messages;
  ScriptRunner runner(script, view, input, messages);
  runner.startRun();
  // The run goes on apart from this thread, so its end is awaited before the events are counted.
  ASSERT_TRUE(runner.waitUntilIdle());
  const auto events = recorder.take(3);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].message, WM_KEYDOWN);
  EXPECT_EQ(events[0].code, static_cast<DWORD>(VK_SHIFT));
  EXPECT_EQ(events[1].message, WM_KEYUP);
  EXPECT_EQ(events[1].code, static_cast<DWORD>(VK_SHIFT));
}

TEST(RunnerWithRealInput, ExitMidRunReleasesWhatPressLinesHoldLastFirst) {
  InputRecorder recorder;
  ASSERT_TRUE(recorder.installed());
  ScriptModel script;
  // Press Shift, press the middle button, wait 30 seconds, tap space. Nothing in the script lets
  // go of the first two, so their releases can come only from the exit, in reverse order: button
  // first, then Shift.
  script.replaceRows({"按下Shift键", "按下鼠标中键", "延时30000毫秒", "按键盘空格键一次"});
  NoWindow view;
  WindowsInputActions input;
  NoMessages messages;
  ScriptRunner runner(script, view, input, messages);
  runner.startRun();
  closeAfterAMoment(runner);
  const auto events = recorder.take(5);
  const struct {
    WPARAM message;
    DWORD code;
  } expected[] = {
      {WM_KEYDOWN, VK_SHIFT}, {WM_MBUTTONDOWN, 0},
      {WM_MBUTTONUP, 0},      {WM_KEYUP, VK_SHIFT},  // the exit, during the delay; no space after
  };
  ASSERT_EQ(events.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(events[i].message, expected[i].message) << i;
    EXPECT_EQ(events[i].code, expected[i].code) << i;
  }
  EXPECT_LT(events[3].time - events[0].time, 10000u);
}

TEST(Pointer, MoveThenReadBack) {
  WindowsInputActions input;
  // The last pixel is one less than the size: 1919 on a screen 1920 wide. Both far corners are
  // tried because a conversion that rounds or clamps wrongly would be off there.
  const int right = GetSystemMetrics(SM_CXSCREEN) - 1;
  const int bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
  const POINT places[] = {{0, 0}, {123, 456}, {right, bottom}, {640, 1}};
  for (const POINT& p : places) {
    input.moveCursor(p.x, p.y);
    const ScreenPoint read = input.cursorPosition();
    EXPECT_EQ(read.x, p.x) << p.x << "," << p.y;
    EXPECT_EQ(read.y, p.y) << p.x << "," << p.y;
  }
}

}  // namespace
// The hotkey poll asks which keys are the program's own: from the press until
// shortly after the release, so that a key state lagging behind the release is
// still taken for the program's.
TEST(HeldKeys, FromKeyDownUntilShortlyAfterTheRelease) {
  WindowsInputActions input;
  constexpr int32_t kKey = VK_F22;
  EXPECT_FALSE(input.holdsKey(kKey));
  input.keyDown(kKey);
  EXPECT_TRUE(input.holdsKey(kKey));
  EXPECT_FALSE(input.holdsKey(VK_F21));
  waitPumping(300);
  EXPECT_TRUE(input.holdsKey(kKey));  // however long the hold
  const double releasing = nowMs();
  input.keyUp(kKey);  // returns 50 ms after the release
  const bool stillHeld = input.holdsKey(kKey);
  // The key counts as held for a while after its release, and keyUp has used up 50 ms of that. If
  // this thread was delayed past 90 ms the time may have run out, so nothing is claimed.
  if (nowMs() - releasing < 90) {
    EXPECT_TRUE(stillHeld);  // a loaded machine may return later
  }
  // Together with the 50 ms inside keyUp, at least 200 ms have now passed since the release, the
  // same span that is allowed after the tap below.
  waitPumping(150);
  EXPECT_FALSE(input.holdsKey(kKey));

  input.tapKey(kKey);
  EXPECT_TRUE(input.holdsKey(kKey));
  waitPumping(200);
  EXPECT_FALSE(input.holdsKey(kKey));
}

}  // namespace qelvo
