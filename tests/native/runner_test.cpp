#include "script/runner.h"

#include "script/script_model.h"
#include "scriptfiles/script_file.h"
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

// The main window and its script as a plain struct. Every state it is told to
// show and every input call goes into one event list, so order shows.
struct FakeView final : RunnerView, ScriptList {
  Events* events = nullptr;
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
  Events* events = nullptr;
  int64_t now = 0;
  int waits = 0;
  const void* lowestFrame = nullptr;
  const void* highestFrame = nullptr;
  // Runs inside the call, as a message dispatched during that call's wait would.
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
  void pumpMessages() override {
    ++pumps;
    if (during) during("pump");
  }
  int pumps = 0;

  void record(std::string what, const std::string& op) {
    if (events != nullptr) events->push_back("@" + std::to_string(now) + " " + what);
    if (during) during(op);
  }
};

struct LoggedMessages final : MessageSink {
  Events* events = nullptr;
  void show(std::string_view text) override { events->push_back("message " + std::string(text)); }
};

struct Harness {
  Events events;
  FakeView view;
  FakeInput input;
  LoggedMessages messages;
  ScriptRunner runner{view, view, input, messages};

  Harness(std::vector<std::string> rows, std::string repeat) {
    view.events = input.events = messages.events = &events;
    view.runner = &runner;
    view.rows = std::move(rows);
    view.repeat = std::move(repeat);
  }
  // Only what reached the system, without the control changes.
  Events inputs() const {
    Events out;
    for (const auto& e : events)
      if (e[0] == '@' || e.rfind("message", 0) == 0) out.push_back(e);
    return out;
  }
};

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
    h.runner.startRun();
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
  h.runner.startRun();
  EXPECT_EQ(h.events, concat({kEnterRunning, {"@0 tapKey 112", "@0 tapKey 112"}, kEnterIdle}));
}

TEST(ScriptRunner, EmptyScriptShowsMessageAndChangesNothing) {
  Harness h({}, "5");
  h.runner.startRun();
  EXPECT_EQ(h.events, Events{"message 脚本内容为空，请先插入脚本再运行。"});
  EXPECT_TRUE(h.view.idle());
  EXPECT_EQ(h.runner.remainingPasses(), 0);
}

TEST(ScriptRunner, StopDuringSecondPassFinishesThatPassAndStartsNoThird) {
  Harness h({kDelay1000, kTapF1}, "3");
  h.input.during = [&](const std::string& op) {
    if (op == "wait" && h.input.waits == 2) h.runner.stopRun();
  };
  h.runner.startRun();
  EXPECT_EQ(h.events, concat({kEnterRunning,
                              {"@0 wait 1000", "@1000 tapKey 112", "@1000 wait 1000"},
                              kEnterIdle,  // at once, while the second pass waits
                              {"@2000 tapKey 112"}}));
  // The idle state is never shown beside a pass count still due.
  EXPECT_EQ(h.view.passesAtChange, (std::vector<int32_t>{3, 0}));
  EXPECT_EQ(h.runner.remainingPasses(), 0);
  EXPECT_TRUE(h.view.idle());
}

TEST(ScriptRunner, ToggleStartsWhenIdleAndStopsWhenRunning) {
  Harness h({kDelay1000}, "999999");
  h.input.during = [&](const std::string& op) {
    if (op == "wait" && h.input.waits == 3) h.runner.toggleRun();  // End again while running
  };
  h.runner.toggleRun();
  EXPECT_EQ(h.input.waits, 3);
  EXPECT_EQ(h.events, concat({kEnterRunning, {"@0 wait 1000", "@1000 wait 1000", "@2000 wait 1000"},
                              kEnterIdle}));
  EXPECT_TRUE(h.view.idle());
  EXPECT_EQ(h.runner.remainingPasses(), 0);
}

TEST(ScriptRunner, RunWithoutWaitsYieldsEveryTenMillisecondsAndStopsAtItsPassBoundary) {
  // Ten taps of 3 ms each: the first yield comes before the fifth line (12 ms in).
  Harness h(std::vector<std::string>(10, kTapF1), "999999");
  h.input.tapMilliseconds = 3;
  h.input.during = [&](const std::string& op) {
    if (op == "pump") h.runner.stopRun();  // Stop clicked, handled in the yield
  };
  h.runner.startRun();
  EXPECT_EQ(h.input.pumps, 2);        // at 12 and 24 ms
  EXPECT_EQ(h.inputs().size(), 10u);  // the pass in progress ends, no other begins
  EXPECT_TRUE(h.view.idle());

  Harness paced(std::vector<std::string>(10, kTapF1), "3");
  paced.input.tapMilliseconds = 3;
  paced.runner.startRun();
  EXPECT_EQ(paced.input.pumps, 7);  // 90 ms of taps: one yield per 4 lines (12 ms)
}

TEST(ScriptRunner, AWaitCountsAsAYieldSoNoneStandsBetweenItsEndAndTheNextKey) {
  // Each wait pumps as it goes; a yield right after it would delay the tap.
  Harness waits({"延时100毫秒", kTapF1}, "3");
  waits.runner.startRun();
  EXPECT_EQ(waits.input.pumps, 0);

  // A 0 ms delay pumps nothing, so the taps around it still yield.
  Harness zero({"延时0毫秒", kTapF1}, "10");
  zero.input.tapMilliseconds = 3;
  zero.runner.startRun();
  EXPECT_EQ(zero.input.pumps, 2);  // 30 ms of taps: at 12 and 24 ms
}

// Input for runs on many threads at once: counts taps, and the presses that
// have made their choice (a press that starts a run taps before long).
thread_local bool t_tapped = false;
struct CountingInput final : test::QuietInput {
  std::atomic<long> taps{0};
  std::atomic<int> decided{0};
  void tapKey(int32_t) override {
    ++taps;
    if (!t_tapped) ++decided;
    t_tapped = true;
  }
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
    std::atomic<int> finished{0};
    std::vector<std::thread> presses;
    for (int i = 0; i < 30; ++i) {
      presses.emplace_back([&] {
        ++ready;
        while (ready.load() < 30) std::this_thread::yield();
        t_tapped = false;
        runner.toggleRun();  // a press that starts a run keeps its thread
        if (!t_tapped) ++input.decided;
        ++finished;
      });
    }
    while (input.decided.load() < 30) std::this_thread::yield();
    // The window shows the state, and a stop is the only thing that ends a
    // state shown as running.
    {
      std::lock_guard lock(view.mutex);
      EXPECT_EQ(view.showsRunning, runner.running()) << round;
    }
    if (runner.running()) runner.stopRun();
    // Idle now: every run ends at its pass boundary, by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (finished.load() < 30 && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(finished.load(), 30) << round;
    if (finished.load() < 30) runner.stopRun();
    for (auto& t : presses) t.join();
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
    h.runner.startRun();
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
    h.runner.startRun();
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
    h.runner.startRun();
    EXPECT_EQ(h.inputs(), c.expected) << c.line;
  }
}

TEST(ScriptRunner, UnknownKeysAndIncompleteLinesDoNothingAndTakeNoTime) {
  for (const char* line : {"按住f1键5秒", "按键盘f1键一次", "按住F1", "按键盘", "延时", "鼠标移动",
                           "hello", "", "按住键5秒"}) {
    Harness h({line, line}, "2");
    h.runner.startRun();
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
  h.runner.startRun();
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
  h.runner.startRun();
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
    h.runner.startRun();
    EXPECT_EQ(h.inputs(), c.expected) << c.what;
    // One row count at the start, one per pass; one text read per row reached.
    EXPECT_EQ(h.view.rowCountReads, 3) << c.what;
    EXPECT_EQ(h.view.rowTextReads, 4 + static_cast<int>(c.replacement.size())) << c.what;
  }
}

TEST(ScriptRunner, AFileLoadedByAnotherThreadMidPassIsReadFromTheRowReached) {
  ScriptModel model;
  model.replaceRows({kTapF1, "延时10毫秒", "按键盘F2键一次", "按键盘F3键一次"});
  Events events;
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
  EXPECT_EQ(events, concat({kEnterRunning,
                            {"@0 tapKey 112", "@0 wait 10", "@10 tapKey 66", "@10 tapKey 67",
                             "@10 tapKey 65", "@10 wait 10", "@20 tapKey 66", "@20 tapKey 67", "@20 tapKey 68"},
                            kEnterIdle}));
}

TEST(ScriptRunner, DefaultRepeatCountRunsEveryPassAtOneStackDepth) {
  Harness h({"延时1毫秒"}, "999999");
  h.input.events = nullptr;  // a million records would only measure the fake
  h.runner.startRun();
  EXPECT_EQ(h.input.waits, 999999);
  EXPECT_EQ(h.input.lowestFrame, h.input.highestFrame);
  EXPECT_TRUE(h.view.idle());
}

TEST(ScriptRunner, ReleaseHeldKeySendsKeyUpWheneverTheHoldMayHaveItDown) {
  for (const char* moment : {"keyDown", "wait", "keyUp"}) {
    Harness h({"按住上光标键2秒"}, "1");
    std::string sentAt;
    h.input.during = [&](const std::string& op) {
      if (op != moment || !sentAt.empty()) return;
      sentAt = op;
      const size_t before = h.events.size();
      h.runner.releaseHeldInput();
      ASSERT_EQ(h.events.size(), before + 1) << moment;
      EXPECT_NE(h.events.back().find("keyUp 38"), std::string::npos) << moment;
      EXPECT_EQ(h.events.back().find("ext"), std::string::npos) << moment;
    };
    h.runner.startRun();
    EXPECT_EQ(sentAt, moment);
    const size_t after = h.events.size();
    h.runner.releaseHeldInput();  // nothing held any more
    EXPECT_EQ(h.events.size(), after) << moment;
  }
}

TEST(ScriptRunner, ReleaseHeldKeyWithNothingHeldSendsNothing) {
  Harness h({kTapF1}, "1");
  h.runner.releaseHeldInput();
  h.runner.startRun();
  h.runner.releaseHeldInput();
  EXPECT_EQ(h.inputs(), Events{"@0 tapKey 112"});
}

TEST(ScriptRunner, RunNestedInAHoldHandsTheOuterKeyBack) {
  // A Run click dispatched during a hold's wait starts a whole run inside it.
  Harness h({"按住回车键1秒"}, "1");
  bool nested = false;
  Events released;
  h.input.during = [&](const std::string& op) {
    if (op != "wait" || nested) return;
    nested = true;
    h.view.rows = {"按住F1键1秒"};
    h.runner.startRun();
    const size_t before = h.events.size();
    h.runner.releaseHeldInput();
    released.assign(h.events.begin() + static_cast<std::ptrdiff_t>(before), h.events.end());
  };
  h.runner.startRun();
  ASSERT_EQ(released.size(), 1u);
  EXPECT_NE(released[0].find("keyUp 13"), std::string::npos);
}

}  // namespace
}  // namespace qelvo
