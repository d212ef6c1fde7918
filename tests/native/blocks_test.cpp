// Loops and conditions: the structure read from the rows (every fault named by
// its row, the depth the list draws), and what a run performs through it.
#include "script/blocks.h"
#include "script/script_model.h"

#include "support/script_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qelvo {
namespace {

using test::Events;
using test::ScriptRun;

BlockStructure structureOf(const std::vector<std::string>& rows) {
  return BlockStructure::read(static_cast<int>(rows.size()), [&](int row) { return rows[static_cast<size_t>(row)]; });
}

constexpr const char* kRed = "如果屏幕坐标(5,6)颜色为FF0000";

TEST(BlockStructure, NamesTheFirstFaultyRowAndMarksEveryFaultyOne) {
  const struct {
    std::vector<std::string> rows;
    std::string message;          // empty: sound
    std::vector<int> faultyRows;
  } cases[] = {
      {{"重复3次", "按键盘A键一次", "结束重复"}, "", {}},
      {{"按键盘A键一次", "重复3次", "按键盘A键一次"}, "第 2 行的「重复」没有对应的「结束重复」。", {1}},
      {{"结束重复", "重复3次", "结束重复"}, "第 1 行的「结束重复」没有对应的「重复」。", {0}},
      {{kRed, "否则", "否则", "结束如果"}, "第 3 行的「否则」是同一个「如果」的第二个「否则」。", {2}},
      {{"否则"}, "第 1 行的「否则」没有对应的「如果」。", {0}},
      // An 否则 belongs to the innermost block, which must be a condition.
      {{kRed, "重复2次", "否则", "结束重复", "结束如果"}, "第 3 行的「否则」没有对应的「如果」。", {2}},
      {{kRed, "结束如果", "结束如果"}, "第 3 行的「结束如果」没有对应的「如果」。", {2}},
      {{"跳出重复"}, "第 1 行的「跳出重复」不在任何「重复」之中。", {0}},
      {{kRed, "跳出重复", "结束如果"}, "第 2 行的「跳出重复」不在任何「重复」之中。", {1}},
      // Crossed blocks: the inner one lacks its end before the outer one closes.
      {{"重复2次", kRed, "结束重复", "结束如果"}, "第 2 行的「如果」没有对应的「结束如果」。", {1, 3}},
      // A malformed block line: the structure cannot be known, so it is a fault.
      {{"重复0次", "结束重复"},
       "第 1 行的「重复」写得不对：次数应为 1 到 999999 之间的整数，后面跟“次”。", {0}},
      {{"如果屏幕坐标(1,2)颜色为红色", "结束如果"},
       "第 1 行的「如果」写得不对：颜色应为六位十六进制数 RRGGBB，如 FF0000。", {0}},
      // One row, two faults: the first found is named.
      {{"否则吧"}, "第 1 行的「否则」写得不对：行末有多余的文字。", {0}},
      // A malformed way out does nothing and is no fault, wherever it stands.
      {{"跳出重复了", "结束本遍 ", "停止运行吧"}, "", {}},
      // Several faults: the first row is named.
      {{"结束如果", "重复2次"}, "第 1 行的「结束如果」没有对应的「如果」。", {0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows[0] + " ...");
    const BlockStructure s = structureOf(c.rows);
    EXPECT_EQ(s.sound(), c.message.empty());
    EXPECT_EQ(s.faultMessage(), c.message);
    std::vector<int> faulty;
    for (int row = 0; row < static_cast<int>(c.rows.size()); ++row) {
      if (s.row(row).faulty) faulty.push_back(row);
    }
    EXPECT_EQ(faulty, c.faultyRows);
    EXPECT_EQ(s.faultRow(), c.faultyRows.empty() ? -1 : c.faultyRows.front());
  }
}

TEST(BlockStructure, DepthsAndPartners) {
  const std::vector<std::string> rows = {
      "按键盘A键一次",  // 0
      "重复2次",        // 1
      kRed,             // 2
      "跳出重复",       // 3
      "否则",           // 4
      "延时1毫秒",      // 5
      "结束如果",       // 6
      "结束重复",       // 7
  };
  const BlockStructure s = structureOf(rows);
  ASSERT_TRUE(s.sound());
  ASSERT_TRUE(s.hasBlocks());
  const std::vector<int> depths = {0, 0, 1, 2, 1, 2, 1, 0};
  const std::vector<int> partners = {-1, 7, 4, 1, 6, -1, 2, 1};
  for (int row = 0; row < 8; ++row) {
    EXPECT_EQ(s.row(row).depth, depths[static_cast<size_t>(row)]) << row;
    EXPECT_EQ(s.row(row).partner, partners[static_cast<size_t>(row)]) << row;
  }
  // A straight list has no structure to keep, and is always sound.
  const BlockStructure straight = structureOf({"按键盘A键一次", "结束", "如何"});
  EXPECT_FALSE(straight.hasBlocks());
  EXPECT_TRUE(straight.sound());
  EXPECT_EQ(straight.row(1).kind, LineKind::None);
}

// Taps of A, B, C... stand for the rows a run performs.
TEST(RunnerBlocks, PerformsTheRowsItsBlocksChoose) {
  const struct {
    const char* what;
    std::vector<std::string> rows;
    uint32_t colour;  // what every pixel shows
    Events expected;
    const char* passes = "1";
  } cases[] = {
      {"repeat", {"重复3次", "按键盘A键一次", "结束重复", "按键盘B键一次"}, 0, {"tap 65", "tap 65", "tap 65", "tap 66"}},
      {"nested",
       {"重复2次", "按键盘A键一次", "重复3次", "按键盘B键一次", "结束重复", "结束重复"},
       0,
       {"tap 65", "tap 66", "tap 66", "tap 66", "tap 65", "tap 66", "tap 66", "tap 66"}},
      {"empty body", {"重复5次", "结束重复", "按键盘A键一次"}, 0, {"tap 65"}},
      {"a loop in every pass", {"重复2次", "按键盘A键一次", "结束重复"}, 0, {"tap 65", "tap 65", "tap 65", "tap 65"}, "2"},
      {"condition holds",
       {kRed, "按键盘A键一次", "否则", "按键盘B键一次", "结束如果", "按键盘C键一次"},
       0xFF0000,
       {"look @0", "tap 65", "tap 67"}},
      {"condition fails",
       {kRed, "按键盘A键一次", "否则", "按键盘B键一次", "结束如果", "按键盘C键一次"},
       0x00FF00,
       {"look @0", "tap 66", "tap 67"}},
      {"no else", {kRed, "按键盘A键一次", "结束如果", "按键盘C键一次"}, 0x00FF00, {"look @0", "tap 67"}},
      {"negated", {"如果屏幕坐标(5,6)颜色不为FF0000", "按键盘A键一次", "结束如果"}, 0x00FF00, {"look @0", "tap 65"}},
      {"a condition in a loop, looked at each time",
       {"重复2次", kRed, "按键盘A键一次", "结束如果", "结束重复"},
       0xFF0000,
       {"look @0", "tap 65", "look @0", "tap 65"}},
      {"break leaves the innermost loop only",
       {"重复2次", "重复5次", "按键盘A键一次", "跳出重复", "按键盘B键一次", "结束重复", "按键盘C键一次", "结束重复"},
       0,
       {"tap 65", "tap 67", "tap 65", "tap 67"}},
      {"break inside a condition",
       {"重复9次", "按键盘A键一次", kRed, "跳出重复", "结束如果", "结束重复", "按键盘C键一次"},
       0xFF0000,
       {"tap 65", "look @0", "tap 67"}},
      {"end of pass: the next begins",
       {"按键盘A键一次", "重复3次", "结束本遍", "结束重复", "按键盘B键一次"},
       0,
       {"tap 65", "tap 65"},
       "2"},
      {"stop: no other pass", {"按键盘A键一次", "停止运行", "按键盘B键一次"}, 0, {"tap 65"}, "3"},
      {"a malformed way out does nothing", {"重复2次", "跳出重复了", "按键盘A键一次", "结束重复"}, 0, {"tap 65", "tap 65"}},
  };
  for (const auto& c : cases) {
    ScriptRun run(c.rows, c.passes);
    const uint32_t colour = c.colour;
    run.input.colourAt = [colour](int64_t) { return colour; };
    EXPECT_EQ(run.start(), c.expected) << c.what;
    EXPECT_TRUE(run.messages.shown.empty()) << c.what;
  }
}

TEST(RunnerBlocks, AFaultyStructureStartsNoRunAndSaysWhy) {
  ScriptRun run({"按键盘A键一次", "重复3次", "按键盘B键一次"});
  EXPECT_EQ(run.start(), Events{});
  EXPECT_EQ(run.messages.shown, std::vector<std::string>{"第 2 行的「重复」没有对应的「结束重复」。"});
  EXPECT_FALSE(run.runner.running());
}

TEST(RunnerBlocks, AStopLetsTheLoopFinishItsIterationThenThePass) {
  ScriptRun run({"重复1000次", "按键盘A键一次", "延时10毫秒", "按键盘B键一次", "结束重复", "按键盘C键一次"}, "5");
  int waits = 0;
  run.input.duringWait = [&] {
    if (++waits == 3) run.runner.stopRun();  // in the third iteration's wait
  };
  EXPECT_EQ(run.start(), (Events{"tap 65", "wait 10", "tap 66", "tap 65", "wait 10", "tap 66", "tap 65", "wait 10",
                                 "tap 66", "tap 67"}));
}

TEST(RunnerBlocks, StopRunReleasesWhatTheRunHolds) {
  ScriptRun run({"按下Shift键", "按下鼠标左键", "停止运行", "按键盘A键一次"}, "3");
  EXPECT_EQ(run.start(), (Events{"press 16", "press button 1", "release button 1", "release 16"}));
  EXPECT_FALSE(run.runner.running());
}

TEST(RunnerBlocks, ShowsTheInnermostLoopsRound) {
  ScriptRun run({"重复2次", "重复3次", "延时1毫秒", "结束重复", "延时2毫秒", "结束重复"});
  std::vector<std::string> seen;
  run.input.duringWait = [&] {
    const ScriptRunner::LoopPlace place = run.runner.currentLoop();
    seen.push_back(std::to_string(place.iteration) + "/" + std::to_string(place.count));
  };
  run.start();
  EXPECT_EQ(seen, (std::vector<std::string>{"1/3", "2/3", "3/3", "1/2", "1/3", "2/3", "3/3", "2/2"}));
  EXPECT_EQ(run.runner.currentLoop().count, 0);
}

TEST(RunnerBlocks, RowsLoadedUnderARunAreFollowedFromTheNextRowOrEndIt) {
  const std::vector<std::string> looping = {"重复3次", "按键盘A键一次", "延时10毫秒", "结束重复", "按键盘B键一次"};
  const struct {
    const char* what;
    std::vector<std::string> loaded;
    Events expected;
    std::vector<std::string> messages;
  } cases[] = {
      // The loop the run was in makes its last pass: its end no longer returns.
      {"the same rows", looping, {"tap 65", "wait 10", "tap 66"}, {}},
      // A sound structure is followed on from the row after the one performed.
      {"a sound script",
       {"重复2次", "按键盘C键一次", "按键盘D键一次", "按键盘E键一次", "结束重复"},
       {"tap 65", "wait 10", "tap 69"}, {}},
      // A faulty one ends the run at once, with its message.
      {"a faulty script",
       {"按键盘C键一次", "重复2次", "按键盘F键一次"},
       {"tap 65", "wait 10"},
       {"第 2 行的「重复」没有对应的「结束重复」。"}},
  };
  for (const auto& c : cases) {
    ScriptRun run(looping);
    bool loaded = false;
    run.input.duringWait = [&] {
      if (loaded) return;
      loaded = true;
      run.view.load(c.loaded);
    };
    EXPECT_EQ(run.start(), c.expected) << c.what;
    EXPECT_EQ(run.messages.shown, c.messages) << c.what;
  }
}

TEST(RunnerBlocks, TheModelTellsTheRunnerOfEveryChangeOfRowsOnly) {
  ScriptModel model;
  const uint64_t start = model.revision();
  model.insertRow(0, "按键盘A键一次");
  model.select(0);
  const uint64_t afterInsert = model.revision();
  EXPECT_GT(afterInsert, start);
  EXPECT_EQ(model.revision(), afterInsert);  // a selection is no change of rows
  model.undo();
  EXPECT_GT(model.revision(), afterInsert);
  const uint64_t afterUndo = model.revision();
  model.replaceRows({"重复2次", "结束重复"});
  EXPECT_GT(model.revision(), afterUndo);
}

}  // namespace
}  // namespace qelvo
