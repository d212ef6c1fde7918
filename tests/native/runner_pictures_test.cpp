// The picture lines in a run: when they look, what they do with what they find,
// and how a picture that cannot be looked for is answered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "script/runner.h"
#include "support/script_run.h"

namespace qelvo {
namespace {

using test::Events;
using test::ScriptRun;

constexpr int64_t kNever = -1;

// "a.png" on the screen from `from` ms on, centred at (110, 220).
void showPicture(ScriptRun& run, int64_t from, int64_t lookTakes) {
  run.input.lookTakes = lookTakes;
  run.input.pictureAt = [from](std::string_view, int64_t now) {
    return from != kNever && now >= from ? PictureLook{PictureState::Found, {110, 220}} : PictureLook{};
  };
}

TEST(RunnerPictures, EachLineLooksWhenItIsReachedAndActsOnWhatItFinds) {
  const std::vector<std::string> condition = {"如果屏幕出现图片(a.png)", "按键盘A键一次", "否则", "按键盘B键一次",
                                              "结束如果"};
  const struct {
    const char* what;
    std::vector<std::string> rows;
    int64_t from;
    int64_t lookTakes;
    Events expected;
  } cases[] = {
      {"a click where it is", {"点击图片(a.png)"}, 0, 0, {"find a.png ~0 @0", "move 110,220", "click 1"}},
      {"no click where it is not", {"点击图片(a.png)容差16"}, kNever, 0, {"find a.png ~16 @0"}},
      {"a move", {"移动鼠标到图片(a.png)"}, 0, 0, {"find a.png ~0 @0", "move 110,220"}},
      {"a wait looks every 50 ms",
       {"等待屏幕出现图片(a.png)", "按键盘A键一次"},
       120,
       0,
       {"find a.png ~0 @0", "wait 50", "find a.png ~0 @50", "wait 50", "find a.png ~0 @100", "wait 50",
        "find a.png ~0 @150", "tap 65"}},
      {"a wait looks once more when its limit comes",
       {"等待屏幕出现图片(a.png)最多120毫秒", "按键盘A键一次"},
       kNever,
       0,
       {"find a.png ~0 @0", "wait 50", "find a.png ~0 @50", "wait 50", "find a.png ~0 @100", "wait 20",
        "find a.png ~0 @120", "tap 65"}},
      {"a wait of no time looks once", {"等待屏幕出现图片(a.png)最多0毫秒"}, kNever, 0, {"find a.png ~0 @0"}},
      {"a slow look is followed by the next at once",
       {"等待屏幕出现图片(a.png)最多200毫秒"},
       150,
       80,
       {"find a.png ~0 @0", "wait 1", "find a.png ~0 @81", "wait 1", "find a.png ~0 @162"}},
      {"a condition that holds", condition, 0, 0, {"find a.png ~0 @0", "tap 65"}},
      {"a condition that does not", condition, kNever, 0, {"find a.png ~0 @0", "tap 66"}},
  };
  for (const auto& c : cases) {
    ScriptRun run(c.rows);
    showPicture(run, c.from, c.lookTakes);
    EXPECT_EQ(run.start(), c.expected) << c.what;
    EXPECT_EQ(run.input.forgotten, 1) << c.what;
  }
}

TEST(RunnerPictures, APictureThatCannotBeLookedForIsNamedOnceARunAndIsNotThere) {
  ScriptRun run({"点击图片(旧.png)", "等待屏幕出现图片(旧.png)", "如果屏幕出现图片(旧.png)", "按键盘A键一次", "否则",
                 "按键盘B键一次", "结束如果"},
                "2");
  run.input.pictureAt = [](std::string_view, int64_t) { return PictureLook{PictureState::Missing, {}}; };
  const Events events = run.start();
  EXPECT_EQ(std::count(events.begin(), events.end(), "tap 66"), 2);
  for (const std::string& event : events) EXPECT_TRUE(event.rfind("find ", 0) == 0 || event == "tap 66") << event;
  ASSERT_EQ(run.messages.shown.size(), 1u);
  EXPECT_EQ(run.messages.shown[0], "找不到图片“脚本\\图片\\旧.png”。本次运行中，用到这张图片的行当作屏幕上没有它，等待它的行不等待。");
  run.start();  // a new run names it again
  EXPECT_EQ(run.messages.shown.size(), 2u);
  EXPECT_EQ(run.input.forgotten, 2);
}

TEST(RunnerPictures, AStopEndsAWaitForAPicture) {
  ScriptRun run({"等待屏幕出现图片(a.png)", "按键盘A键一次"});
  run.input.duringWait = [&] { run.runner.stopRun(); };
  EXPECT_EQ(run.start(), (Events{"find a.png ~0 @0", "wait 50", "find a.png ~0 @50", "tap 65"}));
}

}  // namespace
}  // namespace qelvo
