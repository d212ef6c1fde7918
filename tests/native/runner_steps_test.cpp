// The runner performing the line forms beyond the five: the events each sends,
// nothing left pressed, random waits drawn uniformly, colour waits that look
// every 10 ms and end at their limit or at a stop.
#include "script/runner.h"

#include "support/held_wait.h"
#include "support/script_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

namespace qelvo {
namespace {

using test::Events;
using test::ScriptRun;

TEST(RunnerSteps, EachFormSendsItsEventsInOrder) {
  const struct {
    std::vector<std::string> rows;
    Events expected;
  } cases[] = {
      {{"按键盘Ctrl+C键一次"}, {"press 17", "press 67", "release 67", "release 17"}},
      {{"按键盘Win+上光标键一次"}, {"press 91 ext", "press 38 ext", "release 38 ext", "release 91 ext"}},
      {{"按键盘PageDown键一次"}, {"press 34 ext", "release 34 ext"}},
      {{"按键盘F12键一次"}, {"press 123", "release 123"}},
      {{"按住Ctrl+Shift+S键1秒"},
       {"press 17", "press 16", "press 83", "wait 1000", "release 83", "release 16", "release 17"}},
      {{"按住右Ctrl键2秒"}, {"press 163 ext", "wait 2000", "release 163 ext"}},
      {{"按下Shift键", "按键盘A键一次", "松开Shift键"}, {"press 16", "tap 65", "release 16"}},
      {{"按下Ctrl+Alt+Delete键", "松开Ctrl+Alt+Delete键"},
       {"press 17", "press 18", "press 46 ext", "release 46 ext", "release 18", "release 17"}},
      {{"按下鼠标左键", "鼠标移动到屏幕坐标(10,20)", "松开鼠标左键"},
       {"press button 1", "move 10,20", "release button 1"}},
      {{"按下鼠标中键", "松开鼠标中键"}, {"press button 3", "release button 3"}},
      {{"双击鼠标左键"}, {"click 1", "click 1"}},
      {{"双击鼠标右键"}, {"click 2", "click 2"}},
      {{"滚轮向下3格", "滚轮向上1格"}, {"wheel -3", "wheel 1"}},
      {{"输入文字你好, world"}, {"type [你好, world]"}},
      {{"随机延时150到150毫秒"}, {"wait 150"}},
      // The five's own keys keep their road and their quirk.
      {{"按住上光标键1秒"}, {"keyDown 38 ext", "wait 1000", "keyUp 38"}},
      {{"按键盘上光标键一次"}, {"tap 38"}},
      // A release of a key no line pressed is sent all the same.
      {{"松开Alt键"}, {"release 18"}},
  };
  for (const auto& c : cases) {
    ScriptRun run(c.rows);
    EXPECT_EQ(run.start(), c.expected) << c.rows[0];
  }
}

TEST(RunnerSteps, MalformedLinesOfEveryFormDoNothingAndTakeNoTime) {
  for (const char* line : {"按键盘A+B键一次", "按住Ctrl+Home键1秒", "按下End键", "松开Shift", "按下鼠标侧键",
                           "双击鼠标中键", "滚轮向下abc格", "滚轮向上0格", "随机延时100200毫秒",
                           "随机延时100到200", "输入文字", "等待屏幕坐标(100,200)颜色为FF000",
                           "等待屏幕坐标(100)颜色为FF0000", "等待屏幕坐标(1,2)颜色为FF0000最多毫秒"}) {
    ScriptRun run({line, line}, "2");
    EXPECT_EQ(run.start(), Events{}) << line;
    EXPECT_EQ(run.input.now, 0) << line;
  }
}

TEST(RunnerSteps, WhatARunPressedIsReleasedAtItsEndLastFirst) {
  const struct {
    std::vector<std::string> rows;
    std::string repeat;
    Events expected;
  } cases[] = {
      {{"按下Ctrl键", "按下鼠标左键", "按下Shift+A键"},
       "1",
       {"press 17", "press button 1", "press 16", "press 65", "release 65", "release 16", "release button 1",
        "release 17"}},
      // Released by a line: not again at the end.
      {{"按下A键", "按下B键", "松开A键"}, "1", {"press 65", "press 66", "release 65", "release 66"}},
      // Pressed in every pass, released once.
      {{"按下Alt键"}, "3", {"press 18", "press 18", "press 18", "release 18"}},
      // A chord tap or hold lets go of its own keys.
      {{"按键盘Ctrl+V键一次"}, "1", {"press 17", "press 86", "release 86", "release 17"}},
  };
  for (const auto& c : cases) {
    ScriptRun run(c.rows, c.repeat);
    EXPECT_EQ(run.start(), c.expected) << c.rows[0];
  }
}

TEST(RunnerSteps, AStoppedRunFinishesItsPassThenReleases) {
  ScriptRun run({"按下Shift键", "随机延时100到200毫秒", "按下鼠标右键", "延时10毫秒"}, "5");
  int waits = 0;
  run.input.duringWait = [&] {
    if (++waits == 1) run.runner.stopRun();  // Stop or End during the random wait
  };
  const Events events = run.start();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0], "press 16");
  EXPECT_EQ(events[2], "press button 2");
  EXPECT_EQ(events[3], "wait 10");  // the rest of the pass, and no other pass
  EXPECT_EQ(Events(events.begin() + 4, events.end()), (Events{"release button 2", "release 16"}));
  EXPECT_FALSE(run.runner.running());
}

TEST(RunnerSteps, AnExitMidRunReleasesEverythingPressedOnceTheLastFirst) {
  ScriptRun run({"按下Ctrl键", "按住Alt键1秒", "按下鼠标左键", "延时60000毫秒", "按键盘F1键一次"}, "999999");
  test::HeldWait held;
  run.input.duringWait = [&] {
    if (run.input.now == 1000) run.input.held = &held;  // the delay after the hold lasts
  };
  run.runner.startRun();
  held.waitUntilEntered();
  run.runner.shutDown();
  EXPECT_EQ(run.input.events, (Events{"press 17", "keyDown 18", "wait 1000", "keyUp 18", "press button 1",
                                      "wait 60000", "release button 1", "release 17"}));
}

TEST(RunnerSteps, AStartDuringAStoppedPassReleasesThatRunsKeysBeforeItBegins) {
  ScriptRun run({"按下Ctrl键", "延时100毫秒"});
  bool restarted = false;
  run.input.duringWait = [&] {
    if (restarted) return;
    restarted = true;
    run.runner.stopRun();
    run.view.rows = {"按下Shift键"};
    run.runner.startRun();  // a Run click while the stopped pass waits
  };
  EXPECT_EQ(run.start(), (Events{"press 17", "wait 100", "release 17", "press 16", "release 16"}));
}

TEST(RunnerSteps, RandomWaitsAreUniformOverTheirWholeRange) {
  constexpr int kDraws = 1000;
  ScriptRun run({"随机延时100到200毫秒"}, std::to_string(kDraws));
  run.runner.seedRandomWaits(1);
  std::map<int, int> counts;
  run.input.duringWait = [&] {};
  const Events events = run.start();
  ASSERT_EQ(events.size(), static_cast<size_t>(kDraws));
  for (const std::string& e : events) {
    const int ms = std::stoi(e.substr(5));
    ASSERT_GE(ms, 100) << e;
    ASSERT_LE(ms, 200) << e;
    ++counts[ms];
  }
  // Chi-square over the 101 values against an even spread: 100 degrees of
  // freedom, refused above 149.4 (p = 0.001).
  const double expected = kDraws / 101.0;
  double chiSquare = 0;
  for (int ms = 100; ms <= 200; ++ms) {
    const double d = counts[ms] - expected;
    chiSquare += d * d / expected;
  }
  EXPECT_LT(chiSquare, 149.4);
  EXPECT_GT(counts[100] + counts[200], 0);  // both ends can be drawn
  // The seed decides the draws: the same seed, the same waits.
  ScriptRun again({"随机延时100到200毫秒"}, std::to_string(kDraws));
  again.runner.seedRandomWaits(1);
  EXPECT_EQ(again.start(), events);
}

TEST(RunnerSteps, AColourWaitLooksEvery10MsUntilTheColourOrItsLimit) {
  const struct {
    const char* line;
    int64_t colourFrom;  // ms from which the pixel shows FF0000; -1 never
    int64_t endsAt;      // ms on the fake clock when the line is done
    int looks;
  } cases[] = {
      {"等待屏幕坐标(5,6)颜色为FF0000", 0, 0, 1},
      {"等待屏幕坐标(5,6)颜色为ff0000", 35, 40, 5},
      {"等待屏幕坐标(5,6)颜色为FF0000最多5000毫秒", 35, 40, 5},
      {"等待屏幕坐标(5,6)颜色为FF0000最多25毫秒", -1, 25, 4},
      {"等待屏幕坐标(5,6)颜色为FF0000最多0毫秒", -1, 0, 1},
      {"等待屏幕坐标(5,6)颜色为FF0001最多30毫秒", 0, 30, 4},
  };
  for (const auto& c : cases) {
    ScriptRun run({c.line});
    const int64_t from = c.colourFrom;
    run.input.colourAt = [from](int64_t now) { return from >= 0 && now >= from ? 0xFF0000u : 0x00FF00u; };
    const Events events = run.start();
    EXPECT_EQ(run.input.now, c.endsAt) << c.line;
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("look", 0) == 0; }),
              c.looks)
        << c.line;
  }
}

TEST(RunnerSteps, AColourWaitWithoutLimitEndsWhenTheRunIsStopped) {
  ScriptRun run({"等待屏幕坐标(5,6)颜色为FF0000", "按键盘F1键一次"}, "3");
  run.input.duringWait = [&] {
    if (run.input.now == 50) run.runner.stopRun();
  };
  const Events events = run.start();
  EXPECT_EQ(run.input.now, 50);
  EXPECT_EQ(events.back(), "tap 112");  // the pass finished, and no other began
  EXPECT_EQ(std::count(events.begin(), events.end(), "tap 112"), 1);
}

}  // namespace
}  // namespace qelvo
