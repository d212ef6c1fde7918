// Where a run is, as a window reads it while the run goes on.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "script/runner.h"
#include "script/script_model.h"
#include "support/no_messages.h"
#include "support/quiet_input.h"

namespace qelvo {
namespace {

class FixedRepeat final : public RunnerView {
 public:
  explicit FixedRepeat(std::string passes) : passes_(std::move(passes)) {}
  std::string repeatText() override { return passes_; }
  void runStateChanged() override {}

 private:
  std::string passes_;
};

// Notes the runner's row, pass and passes left at each wait and tap.
class PositionInput final : public test::QuietInput {
 public:
  explicit PositionInput(const ScriptRunner*& runner) : runner_(runner) {}
  void waitPumping(int32_t) override { note(); }
  void tapKey(int32_t) override { note(); }
  std::vector<std::vector<int32_t>> seen;

 private:
  void note() { seen.push_back({runner_->currentRow(), runner_->currentPass(), runner_->remainingPasses()}); }
  const ScriptRunner*& runner_;
};

TEST(RunnerPosition, NamesTheRowAndPassBeingPerformedAndNoRowAfter) {
  ScriptModel script;
  script.replaceRows({"按键盘A键一次", "不是任何格式", "延时5毫秒"});
  FixedRepeat view("2");
  const ScriptRunner* watched = nullptr;
  PositionInput input(watched);
  test::NoMessages messages;
  ScriptRunner runner(script, view, input, messages);
  watched = &runner;
  EXPECT_EQ(runner.currentRow(), -1);
  runner.startRun();
  ASSERT_TRUE(runner.waitUntilIdle());
  const std::vector<std::vector<int32_t>> expected = {{0, 1, 2}, {2, 1, 2}, {0, 2, 1}, {2, 2, 1}};
  EXPECT_EQ(input.seen, expected);
  EXPECT_EQ(runner.currentRow(), -1);
}

}  // namespace
}  // namespace qelvo
