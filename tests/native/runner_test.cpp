#include "script/runner.h"

#include "script/script_model.h"
#include "scriptfiles/script_file.h"
#include "support/held_wait.h"
#include "support/quiet_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qelvo {
namespace {

using Events = std::vector<std::string>;

// What the window shows when a run starts and when it stops.
const Events kEnterRunning = {"show running"};
const Events kEnterIdle = {"show idle"};

Events concat(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// One event list for the window's states, the input and the messages, so that
// order shows; written from the requesting thread and from the run thread.
struct Log {
  std::mutex mutex;
  Events events;
  void push_back(std::string e) {
    std::lock_guard lock(mutex);
    events.push_back(std::move(e));
  }
  size_t size() {
    std::lock_guard lock(mutex);
    return events.size();
  }
  Events copy() {
    std::lock_guard lock(mutex);
    return events;
  }
};

// The main window and its script as a plain struct. Every state it is told to
// show and every input call goes into one event list, so order shows.
struct FakeView final : RunnerView, ScriptList {
  Log* events = nullptr;
  const ScriptRunner* runner = nullptr;
  std::vector<std::string> rows;
  std::string repeat = "1";
  bool showsRunning = false;
  std::vector<int32_t> passesAtChange;  // remainingPasses as each state was shown
  mutable int rowCountReads = 0;
  mutable int rowTextReads = 0;

  int rowCount() const override {
    ++rowCountReads;
    return static_cast<int>(rows.size());
  }
  std::string rowText(int row) const override {
    ++rowTextReads;
    return row < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(row)] : std::string();
  }
  int selectedRow() const override { return -1; }
  uint64_t revision() const override { return 0; }  // rows set before a run
  void insertRow(int, std::string_view) override {}
  void removeRow(int) override {}
  void replaceRows(std::vector<std::string>) override {}

  std::string repeatText() override { return repeat; }
  void runStateChanged() override {
    // The window shows the state as it finds it, and only a change.
    if (runner->running() == showsRunning) return;
    showsRunning = runner->running();
    events->push_back(showsRunning ? "show running" : "show idle");
    passesAtChange.push_back(runner->remainingPasses());
  }
  bool idle() const { return !showsRunning && !runner->running(); }
};

// Records each call with the fake clock's time and advances the clock as the
// real actions would take: 50 ms for keyDown and keyUp, the asked time for a wait.
struct FakeInput final : test::QuietInput {
  Log* events = nullptr;
  int64_t now = 0;
  int waits = 0;
  const void* lowestFrame = nullptr;
  const void* highestFrame = nullptr;
  // Runs inside the call, on the run thread: a request made while the run is there.
  std::function<void(const std::string& op)> during;

  void keyDown(int32_t vk, bool extended) override {
    record("keyDown " + std::to_string(vk) + (extended ? " ext" : ""), "keyDown");
    now += 50;
  }
  void keyUp(int32_t vk, bool extended) override {
    record("keyUp " + std::to_string(vk) + (extended ? " ext" : ""), "keyUp");
    now += 50;
  }
  void tapKey(int32_t vk) override {
    record("tapKey " + std::to_string(vk), "tapKey");
    now += tapMilliseconds;
  }
  int64_t tapMilliseconds = 0;
  void clickMouse(MouseButton button) override { record("clickMouse " + std::to_string(static_cast<int>(button)), "clickMouse"); }
  void moveCursor(int32_t x, int32_t y) override {
    record("moveCursor " + std::to_string(x) + " " + std::to_string(y), "moveCursor");
  }
  void waitPumping(int32_t ms) override {
    ++waits;
    const void* frame = __builtin_frame_address(0);
    if (lowestFrame == nullptr || frame < lowestFrame) lowestFrame = frame;
    if (highestFrame == nullptr || frame > highestFrame) highestFrame = frame;
    record("wait " + std::to_string(ms), "wait");
    if (ms > 0) now += ms;
  }
  int64_t microsecondsNow() override { return now * 1000; }
  void abortWaits() override {
    if (held) held->abort();
  }
  // Set: every call named by heldIn lasts until the way out.
  test::HeldWait* held = nullptr;
  std::string heldIn = "wait";

  void record(std::string what, const std::string& op) {
    if (events != nullptr) events->push_back("@" + std::to_string(now) + " " + what);
    if (held && op == heldIn) held->sit();
    if (during) during(op);
  }
};

struct LoggedMessages final : MessageSink {
  Log* events = nullptr;
  void show(std::string_view text) override { events->push_back("message " + std::string(text)); }
};

// The runner with the fakes above; another input or message fake where a test
// needs one (each with its `events` log).
template <typename Input, typename Messages>
struct BasicHarness {
  Log log;
  Events events;  // the log once the run thread is idle
  FakeView view;
  Input input;
  Messages messages;
  ScriptRunner runner{view, view, input, messages};

  BasicHarness(std::vector<std::string> rows, std::string repeat) {
    view.events = input.events = messages.events = &log;
    view.runner = &runner;
    view.rows = std::move(rows);
    view.repeat = std::move(repeat);
  }
  // Settles: the run thread has nothing left to do.
  void settle() {
    ASSERT_TRUE(runner.waitUntilIdle());
    events = log.copy();
  }
  void run() {
    runner.startRun();
    settle();
  }
  void toggle() {
    runner.toggleRun();
    settle();
  }
  // Only what reached the system, without the control changes.
  Events inputs() const {
    Events out;
    for (const auto& e : events)
      if (e[0] == '@' || e.rfind("message", 0) == 0) out.push_back(e);
    return out;
  }
};
using Harness = BasicHarness<FakeInput, LoggedMessages>;

const std::string kDelay1000 = "延时1000毫秒";
const std::string kTapF1 = "按键盘F1键一次";
const std::string kBadMoveMessage = "message 脚本中存在错误的坐标值，请检查脚本并改正。";

TEST(ScriptRunner, RepeatTextGivesPassCount) {
  const struct {
    const char* repeat;
    int passes;
  } cases[] = {{"3", 3}, {"１０", 10}, {"10abc", 10}, {"0", 0}, {"-1", 0}, {"abc", 0}, {"", 0}};
  for (const auto& c : cases) {
    Harness h({kDelay1000}, c.repeat);
    h.run();
    EXPECT_EQ(h.input.waits, c.passes) << c.repeat;
    EXPECT_EQ(h.input.now, 1000 * c.passes) << c.repeat;
    EXPECT_EQ(h.runner.remainingPasses(), 0) << c.repeat;
    EXPECT_TRUE(h.view.idle()) << c.repeat;
    if (c.passes == 0) {
      // The Run button is hidden and shown again at once.
      EXPECT_EQ(h.events, concat({kEnterRunning, kEnterIdle})) << c.repeat;
    }
  }
}

TEST(ScriptRunner, RunSwitchesControlsInOrderAroundThePasses) {
  Harness h({kTapF1}, "2");
  h.run();
  EXPECT_EQ(h.events, concat({kEnterRunning, {"@0 tapKey 112", "@0 tapKey 112"}, kEnterIdle}));
}

TEST(ScriptRunner, EmptyScriptShowsMessageAndChangesNothing) {
  Harness h({}, "5");
  h.run();
  EXPECT_EQ(h.events, Events{"message 脚本内容为空，请先插入脚本再运行。"});
  EXPECT_TRUE(h.view.idle());
  EXPECT_EQ(h.runner.remainingPasses(), 0);
}

TEST(ScriptRunner, StopDuringSecondPassFinishesThatPassAndStartsNoThird) {
  Harness h({kDelay1000, kTapF1}, "3");
  h.input.during = [&](const std::string& op) {
    if (op == "wait" && h.input.waits == 2) h.runner.stopRun();
  };
  h.run();
  EXPECT_EQ(h.events, concat({kEnterRunning,
                              {"@0 wait 1000", "@1000 tapKey 112", "@1000 wait 1000"},
                              kEnterIdle,  // at once, while the second pass waits
                              {"@2000 tapKey 112"}}));
  // The idle state is never shown beside a pass count still due.
  ASSERT_EQ(h.view.passesAtChange.size(), 2u);
  EXPECT_EQ(h.view.passesAtChange.back(), 0);
  EXPECT_EQ(h.runner.remainingPasses(), 0);
  EXPECT_TRUE(h.view.idle());
}

TEST(ScriptRunner, ToggleStartsWhenIdleAndStopsWhenRunning) {
  Harness h({kDelay1000}, "999999");
  h.input.during = [&](const std::string& op) {
    if (op == "wait" && h.input.waits == 3) h.runner.toggleRun();  // End again while running
  };
  h.toggle();
  EXPECT_EQ(h.input.waits, 3);
  EXPECT_EQ(h.events, concat({kEnterRunning, {"@0 wait 1000", "@1000 wait 1000", "@2000 wait 1000"},
                              kEnterIdle}));
  EXPECT_TRUE(h.view.idle());
  EXPECT_EQ(h.runner.remainingPasses(), 0);
}

TEST(ScriptRunner, RequestsReturnAtOnceAndARunWithoutWaitsStopsAtItsPassBoundary) {
  // Ten taps a pass, as fast as they go: the requests never wait for the run.
  Harness h(std::vector<std::string>(10, kTapF1), "999999");
  std::atomic<long> taps{0};
  h.input.during = [&](const std::string& op) {
    if (op == "tapKey") ++taps;
  };
  h.input.events = nullptr;
  h.runner.startRun();
  EXPECT_TRUE(h.runner.running());
  while (taps.load() < 1000) std::this_thread::yield();
  h.runner.stopRun();
  EXPECT_FALSE(h.runner.running());  // idle at once, while the pass goes on
  h.settle();
  EXPECT_EQ(taps.load() % 10, 0);  // the pass in progress ended, no other began
  EXPECT_TRUE(h.view.idle());
}

TEST(ScriptRunner, AStartDuringAStoppedPassBeginsWhenThatPassHasEnded) {
  // End (stop) inside the wait, then End (start) again: one run's pace, never two
  // runs interleaved, and the window shows running from the second press on.
  const struct {
    const char* how;
    std::function<void(ScriptRunner&)> stopAndStart;
  } cases[] = {
      {"End, End", [](ScriptRunner& r) { r.toggleRun(), r.toggleRun(); }},
      {"Stop, Run", [](ScriptRunner& r) { r.stopRun(), r.startRun(); }},
  };
  for (const auto& c : cases) {
    Harness h({"按键盘A键一次", "延时3000毫秒"}, "2");
    bool shownAfterTheStart = false;
    h.input.during = [&](const std::string& op) {
      if (op != "wait" || h.input.waits != 1) return;
      c.stopAndStart(h.runner);
      shownAfterTheStart = h.view.showsRunning && h.runner.running();
    };
    h.run();
    EXPECT_TRUE(shownAfterTheStart) << c.how;
    EXPECT_EQ(h.events, concat({kEnterRunning, {"@0 tapKey 65", "@0 wait 3000"}, kEnterIdle, kEnterRunning,
                                {"@3000 tapKey 65", "@3000 wait 3000", "@6000 tapKey 65", "@6000 wait 3000"},
                                kEnterIdle}))
        << c.how;
  }
}

TEST(ScriptRunner, ARunClickWhileARunGoesOnChangesNothing) {
  Harness h({kDelay1000}, "2");
  h.input.during = [&](const std::string& op) {
    if (op == "wait" && h.input.waits == 1) h.runner.startRun();  // a stale window's click
  };
  h.run();
  EXPECT_EQ(h.input.waits, 2);
  EXPECT_EQ(h.events, concat({kEnterRunning, {"@0 wait 1000", "@1000 wait 1000"}, kEnterIdle}));
}

// Input for runs started from many threads at once: counts taps.
struct CountingInput final : test::QuietInput {
  std::atomic<long> taps{0};
  void tapKey(int32_t) override { ++taps; }
};

// Shows the state from whichever thread reports a change, as a posted message would.
struct LockedView final : RunnerView {
  const ScriptRunner* runner = nullptr;
  std::mutex mutex;
  bool showsRunning = false;
  std::string repeatText() override { return "999999"; }
  void runStateChanged() override {
    std::lock_guard lock(mutex);
    showsRunning = runner->running();
  }
};

TEST(ScriptRunner, BurstOfTogglesFromManyThreadsEndsConsistent) {
  for (int round = 0; round < 20; ++round) {
    FakeView script;
    script.rows = {kTapF1, kTapF1};
    LockedView view;
    CountingInput input;
    LoggedMessages messages;
    ScriptRunner runner(script, view, input, messages);
    view.runner = &runner;

    std::atomic<int> ready{0};
    std::vector<std::thread> presses;
    for (int i = 0; i < 30; ++i) {
      presses.emplace_back([&] {
        ++ready;
        while (ready.load() < 30) std::this_thread::yield();
        runner.toggleRun();
      });
    }
    for (auto& t : presses) t.join();
    // Thirty toggles from idle: idle again, and the window shows what the runner is.
    EXPECT_FALSE(runner.running()) << round;
    {
      std::lock_guard lock(view.mutex);
      EXPECT_EQ(view.showsRunning, runner.running()) << round;
    }
    ASSERT_TRUE(runner.waitUntilIdle()) << round;
    EXPECT_FALSE(runner.running()) << round;
    EXPECT_LE(runner.remainingPasses(), 0) << round;
    EXPECT_FALSE(view.showsRunning) << round;
    EXPECT_EQ(input.taps.load() % 2, 0) << round;  // whole passes only
  }
}

TEST(ScriptRunner, HoldPressesWaitsAndReleases) {
  const struct {
    const char* line;
    Events expected;
    int64_t took;
  } cases[] = {
      {"按住上光标键2秒", {"@0 keyDown 38 ext", "@50 wait 2000", "@2050 keyUp 38"}, 2100},
      {"按住下光标键2秒", {"@0 keyDown 40", "@50 wait 2000", "@2050 keyUp 40"}, 2100},
      {"按住回车键1秒", {"@0 keyDown 13", "@50 wait 1000", "@1050 keyUp 13"}, 1100},
      {"按住F1键1秒", {"@0 keyDown 112", "@50 wait 1000", "@1050 keyUp 112"}, 1100},
  };
  for (const auto& c : cases) {
    Harness h({c.line}, "1");
    h.run();
    EXPECT_EQ(h.inputs(), c.expected) << c.line;
    EXPECT_EQ(h.input.now, c.took) << c.line;
  }
}

TEST(ScriptRunner, HoldTimeIsLow32BitsOfSecondsTimesThousand) {
  const struct {
    const char* seconds;
    int32_t wait;
  } cases[] = {{"0", 0},
               {"-3", -3000},
               {"2147483", 2147483000},
               {"2147484", -2147483296},
               {"4294968", 704},
               {"2147483647", -1000}};
  for (const auto& c : cases) {
    Harness h({"按住A键" + std::string(c.seconds) + "秒"}, "1");
    h.run();
    EXPECT_EQ(h.inputs(), (Events{"@0 keyDown 65", "@50 wait " + std::to_string(c.wait),
                                  "@" + std::to_string(50 + std::max(c.wait, 0)) + " keyUp 65"}))
        << c.seconds;
  }
}

TEST(ScriptRunner, EachLineFormPerformsItsStep) {
  const struct {
    const char* line;
    Events expected;
  } cases[] = {
      {"按键盘空格键一次", {"@0 tapKey 32"}},
      {"按键盘上光标键一次", {"@0 tapKey 38"}},
      {"单机鼠标左键一次", {"@0 clickMouse 1"}},
      {"单机鼠标右键一次", {"@0 clickMouse 2"}},
      {"延时250毫秒", {"@0 wait 250"}},
      {"鼠标移动到屏幕坐标(100,200)", {"@0 moveCursor 100 200"}},
      {"鼠标移动到屏幕坐标(-5,７)", {"@0 moveCursor -5 7"}},
  };
  for (const auto& c : cases) {
    Harness h({c.line}, "1");
    h.run();
    EXPECT_EQ(h.inputs(), c.expected) << c.line;
  }
}

TEST(ScriptRunner, UnknownKeysAndIncompleteLinesDoNothingAndTakeNoTime) {
  for (const char* line : {"按住f1键5秒", "按键盘f1键一次", "按住F1", "按键盘", "延时", "鼠标移动",
                           "hello", "", "按住键5秒"}) {
    Harness h({line, line}, "2");
    h.run();
    EXPECT_EQ(h.inputs(), Events{}) << line;
    EXPECT_EQ(h.input.now, 0) << line;
    EXPECT_TRUE(h.view.idle()) << line;
  }
}

TEST(ScriptRunner, ManyDistinctLinesArePerformedAsWrittenInEveryPass) {
  // More distinct lines than the runner keeps recognised, so texts share its slots.
  std::vector<std::string> rows;
  for (int ms = 1; ms <= 300; ++ms) {
    rows.push_back("延时" + std::to_string(ms) + "毫秒");
    rows.push_back(kTapF1);
  }
  Harness h(rows, "2");
  h.run();
  Events expected;
  int64_t at = 0;
  for (int p = 0; p < 2; ++p) {
    for (int ms = 1; ms <= 300; ++ms) {
      expected.push_back("@" + std::to_string(at) + " wait " + std::to_string(ms));
      at += ms;
      expected.push_back("@" + std::to_string(at) + " tapKey 112");
    }
  }
  EXPECT_EQ(h.inputs(), expected);
}

TEST(ScriptRunner, BadCoordinatesShowMessageOncePerLinePerPassAndRunGoesOn) {
  const std::string bad = "鼠标移动到屏幕坐标(坐标编辑框)";
  Harness h({bad, kTapF1}, "3");
  h.run();
  Events expected;
  for (int pass = 0; pass < 3; ++pass) {
    expected.push_back(kBadMoveMessage);
    expected.push_back("@0 tapKey 112");
  }
  EXPECT_EQ(h.inputs(), expected);
}

TEST(ScriptRunner, RowsChangedMidPassAreReadByIndexUpToThePassCount) {
  const struct {
    const char* what;
    std::vector<std::string> replacement;
    Events expected;
  } cases[] = {
      // Rows past the new end read as empty and do nothing; the next pass is shorter.
      {"shrunk",
       {kTapF1, "延时10毫秒"},
       {"@0 tapKey 112", "@0 wait 10", "@10 tapKey 112", "@10 wait 10"}},
      // A loaded script is read from the current index up to the old count.
      {"loaded",
       {"按键盘A键一次", "延时10毫秒", "按键盘B键一次", "按键盘C键一次", "按键盘D键一次"},
       {"@0 tapKey 112", "@0 wait 10", "@10 tapKey 66", "@10 tapKey 67", "@10 tapKey 65",
        "@10 wait 10", "@20 tapKey 66", "@20 tapKey 67", "@20 tapKey 68"}},
  };
  for (const auto& c : cases) {
    Harness h({kTapF1, "延时10毫秒", "按键盘F2键一次", "按键盘F3键一次"}, "2");
    h.input.during = [&](const std::string& op) {
      if (op == "wait" && h.input.waits == 1) h.view.rows = c.replacement;
    };
    h.run();
    EXPECT_EQ(h.inputs(), c.expected) << c.what;
    // A row count at the request, one for the structure, one per pass; the
    // structure reads the 4 rows once, then one text read per row reached.
    EXPECT_EQ(h.view.rowCountReads, 4) << c.what;
    EXPECT_EQ(h.view.rowTextReads, 4 + 4 + static_cast<int>(c.replacement.size())) << c.what;
  }
}

TEST(ScriptRunner, AFileLoadedByAnotherThreadMidPassIsReadFromTheRowReached) {
  ScriptModel model;
  model.replaceRows({kTapF1, "延时10毫秒", "按键盘F2键一次", "按键盘F3键一次"});
  Log events;
  FakeView view;  // the window only: the rows come from the model
  FakeInput input;
  LoggedMessages messages;
  view.events = input.events = messages.events = &events;
  view.repeat = "2";
  ScriptRunner runner(model, view, input, messages);
  view.runner = &runner;
  input.during = [&](const std::string& op) {
    if (op != "wait" || input.waits != 1) return;
    std::thread loader([&] {
      loadScriptRows(model, "1、按键盘A键一次\r\n2、延时10毫秒\r\n3、按键盘B键一次\r\n4、按键盘C键一次\n5、按键盘D键一次\n");
    });
    loader.join();
  };
  runner.startRun();
  ASSERT_TRUE(runner.waitUntilIdle());
  EXPECT_EQ(events.copy(), concat({kEnterRunning,
                            {"@0 tapKey 112", "@0 wait 10", "@10 tapKey 66", "@10 tapKey 67",
                             "@10 tapKey 65", "@10 wait 10", "@20 tapKey 66", "@20 tapKey 67", "@20 tapKey 68"},
                            kEnterIdle}));
}

TEST(ScriptRunner, DefaultRepeatCountRunsEveryPassAtOneStackDepth) {
  Harness h({"延时1毫秒"}, "999999");
  h.input.events = nullptr;  // a million records would only measure the fake
  h.run();
  EXPECT_EQ(h.input.waits, 999999);
  EXPECT_EQ(h.input.lowestFrame, h.input.highestFrame);
  EXPECT_TRUE(h.view.idle());
}

TEST(ScriptRunner, TheWayOutEndsTheRunAtOnceAndReleasesTheHeldKey) {
  // Closing while an End-started run holds a key in a long hold: the wait is cut
  // short, the key goes up, no further line and no further pass begins.
  // Whenever the hold may have its key down: in keyDown, in the wait, in keyUp.
  // The up arrow keeps its quirk on the way out too: extended down, plain up.
  const struct {
    const char* line;
    Events expected;
  } holds[] = {
      {"按住回车键60秒", {"@0 keyDown 13", "@50 wait 60000", "@60050 keyUp 13"}},
      {"按住上光标键60秒", {"@0 keyDown 38 ext", "@50 wait 60000", "@60050 keyUp 38"}},
  };
  for (const auto& hold : holds) {
    for (const char* moment : {"keyDown", "wait", "keyUp"}) {
      for (const char* start : {"Run", "End"}) {
        Harness h({hold.line, kTapF1}, "999999");
        test::HeldWait held;
        h.input.held = &held;
        h.input.heldIn = moment;
        start == std::string("Run") ? h.runner.startRun() : h.runner.toggleRun();
        held.waitUntilEntered();
        h.runner.shutDown();  // returns once the run thread has ended
        EXPECT_EQ(h.log.copy(), concat({kEnterRunning, hold.expected, kEnterIdle}))
            << hold.line << " " << moment << " " << start;
        // Nothing counts after the way out.
        h.runner.toggleRun();
        h.runner.startRun();
        EXPECT_FALSE(h.runner.running()) << start;
      }
    }
  }
}

// A message the user has not closed yet: it stays until the way out abandons it.
struct UnansweredMessages final : MessageSink {
  Log* events = nullptr;
  test::HeldWait box;
  void show(std::string_view) override { box.sit(); }
  void abandon() override { box.abort(); }
};

TEST(ScriptRunner, TheWayOutEndsARunThatWaitsForItsMessage) {
  BasicHarness<FakeInput, UnansweredMessages> h({"鼠标移动到屏幕坐标(坐标编辑框)", kTapF1}, "999999");
  h.runner.startRun();
  h.messages.box.waitUntilEntered();
  h.runner.shutDown();  // returns: the run no longer waits for the box
  EXPECT_EQ(h.log.copy(), concat({kEnterRunning, kEnterIdle}));  // and no line after it
}

TEST(ScriptRunner, AStopAndStartInsideAHoldNeverNestsTheNextHoldInIt) {
  Harness h({"按住回车键1秒"}, "1");
  h.input.during = [&](const std::string& op) {
    if (op != "wait" || h.input.waits != 1) return;
    h.runner.stopRun();
    h.view.rows = {"按住F1键1秒"};
    h.runner.startRun();
  };
  h.run();
  EXPECT_EQ(h.inputs(), (Events{"@0 keyDown 13", "@50 wait 1000", "@1050 keyUp 13", "@1100 keyDown 112",
                                "@1150 wait 1000", "@2150 keyUp 112"}));
  EXPECT_TRUE(h.view.idle());
}

// Input that fails on its nth tap, as an allocation would on a huge line.
struct FailingInput final : test::QuietInput {
  Log* events = nullptr;
  int failOnTap = 1;
  int taps = 0;
  void pressKey(int32_t vk, bool) override { events->push_back("press " + std::to_string(vk)); }
  void releaseKey(int32_t vk, bool) override { events->push_back("release " + std::to_string(vk)); }
  void tapKey(int32_t vk) override {
    if (++taps == failOnTap) throw std::bad_alloc();
    events->push_back("tap " + std::to_string(vk));
  }
};

TEST(ScriptRunner, AnExceptionInARunEndsItReleasesWhatItHeldAndTheNextRunWorks) {
  BasicHarness<FailingInput, LoggedMessages> h({"按下Shift键", kTapF1}, "3");
  h.run();
  EXPECT_EQ(h.events, concat({kEnterRunning, {"press 16", "release 16"}, kEnterIdle}));
  EXPECT_TRUE(h.view.idle());
  EXPECT_EQ(h.runner.remainingPasses(), 0);

  h.run();
  EXPECT_EQ(std::count(h.events.begin(), h.events.end(), "tap 112"), 3);
  EXPECT_TRUE(h.view.idle());
}

}  // namespace
}  // namespace qelvo
