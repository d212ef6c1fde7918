// Loops and conditions beside what they stand in for, in the same run, through
// the real runner in this process:
//  - a round of an empty loop («重复1000次», «结束重复» for 1000 passes) beside a
//    row of no form (1000 such rows for 1000 passes): 10^6 of each;
//  - a colour condition («如果…颜色为…», «结束如果») beside a colour wait that
//    looks once («等待…最多0毫秒»), both reading a real pixel;
//  - the structure check of 20000 rows beside reading those rows' text.
// Trials alternate; each figure is the ratio or excess per pair. Prints markdown.
#include <windows.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "bench/bench_support_win.h"
#include "platform/input_actions_win.h"
#include "script/blocks.h"
#include "script/runner.h"
#include "script/script_model.h"
#include "tests/support/clock_win.h"
#include "tests/support/no_messages.h"

namespace {

using namespace qelvo;
using qelvo::test::nowMs;

// Passes as set, nothing shown.
struct PassesView final : RunnerView {
  std::string repeat = "1";
  std::string repeatText() override { return repeat; }
  void runStateChanged() override {}
};

struct Run {
  ScriptModel script;
  PassesView view;
  WindowsInputActions input;
  test::NoMessages messages;
  ScriptRunner runner{script, view, input, messages};
};

// Milliseconds of one whole run of the rows.
double timeRun(Run& run, std::vector<std::string> rows, const char* passes) {
  run.script.replaceRows(std::move(rows));
  run.view.repeat = passes;
  const double from = nowMs();
  run.runner.startRun();
  run.runner.waitUntilIdle(std::chrono::minutes(10));
  return nowMs() - from;
}

// Pairs of trials, which of the two goes first alternating.
void alternate(int pairs, const std::function<void()>& a, const std::function<void()>& b) {
  for (int i = 0; i < pairs; ++i) {
    (i % 2 == 0 ? a : b)();
    (i % 2 == 0 ? b : a)();
  }
}

void printRatio(const char* what, const std::vector<double>& a, const std::vector<double>& b, double limit) {
  std::vector<double> ratios;
  for (size_t i = 0; i < a.size(); ++i) ratios.push_back(a[i] / b[i]);
  const bench::Interval in = bench::quantileInterval(ratios, 0.5);
  std::printf("| %s | %zu | %.3f [%.3f, %.3f] | <= %.1f | %s |\n", what, ratios.size(), bench::median(ratios), in.low,
              in.high, limit, in.high <= limit ? "yes" : "no");
}

}  // namespace

int main() {
  Run run;
  constexpr int kPairs = 21;

  // A round of an empty loop beside a row of no form, 10^6 of each a trial.
  const std::vector<std::string> loop = {"重复1000次", "结束重复"};
  // As long as «结束重复»: both fit a string without an allocation.
  const std::vector<std::string> noForm(1000, "注释一行");
  std::vector<double> loopMs, noFormMs;
  alternate(kPairs, [&] { loopMs.push_back(timeRun(run, loop, "1000")); },
            [&] { noFormMs.push_back(timeRun(run, noForm, "1000")); });

  // A condition beside a colour wait that looks once: 200 of each a trial, on a
  // pixel of the screen whose colour the wait finds at its one look.
  const std::optional<uint32_t> colour = run.input.screenColour(5, 5);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06X", static_cast<unsigned>(colour.value_or(0)));
  std::vector<std::string> conditions, waits;
  for (int i = 0; i < 200; ++i) {
    conditions.push_back(std::string("如果屏幕坐标(5,5)颜色为") + hex);
    conditions.push_back("结束如果");
    waits.push_back(std::string("等待屏幕坐标(5,5)颜色为") + hex + "最多0毫秒");
  }
  std::vector<double> conditionMs, waitMs;
  alternate(kPairs, [&] { conditionMs.push_back(timeRun(run, conditions, "1")); },
            [&] { waitMs.push_back(timeRun(run, waits, "1")); });

  // The structure of 20000 rows: a quarter of them block lines, nested three deep.
  std::vector<std::string> big;
  while (big.size() < 20000) {
    for (const char* row : {"重复3次", "按键盘A键一次", "如果屏幕坐标(1,2)颜色为FF0000", "延时10毫秒", "否则",
                            "鼠标移动到屏幕坐标(100,200)", "结束如果", "按住F1键1秒", "重复2次", "单机鼠标左键一次",
                            "跳出重复", "结束重复", "输入文字你好", "结束重复", "延时5毫秒", "按键盘B键一次"}) {
      big.push_back(row);
    }
  }
  run.script.replaceRows(big);
  std::vector<double> checkMs, readMs;
  for (int i = 0; i < kPairs; ++i) {
    double from = nowMs();
    const BlockStructure blocks = BlockStructure::read(run.script);
    checkMs.push_back(nowMs() - from);
    from = nowMs();
    size_t bytes = 0;
    for (int row = 0; row < run.script.rowCount(); ++row) bytes += run.script.rowText(row).size();
    readMs.push_back(nowMs() - from);
    if (!blocks.sound() || bytes == 0) std::printf("unexpected structure\n");
  }

  std::printf("| figure | pairs | ratio per pair, median [95 %% interval] | limit | met |\n|---|---:|---:|---|---|\n");
  printRatio("a round of an empty loop / a row of no form (10^6 each a trial)", loopMs, noFormMs, 1.2);
  printRatio("a colour condition / a colour wait's one look (200 each a trial)", conditionMs, waitMs, 1.2);
  std::printf("\n| way | median ms a trial |\n|---|---:|\n");
  std::printf("| 10^6 rounds of an empty loop | %.1f |\n", bench::median(loopMs));
  std::printf("| 10^6 rows of no form | %.1f |\n", bench::median(noFormMs));
  std::printf("| 200 conditions | %.1f |\n", bench::median(conditionMs));
  std::printf("| 200 colour waits of one look | %.1f |\n\n", bench::median(waitMs));
  std::vector<double> excess;
  for (size_t i = 0; i < checkMs.size(); ++i) excess.push_back(checkMs[i] - readMs[i]);
  const bench::Interval checkIn = bench::quantileInterval(checkMs, 0.5);
  std::printf("| 20000 rows, ms | median [95 %% interval] | worst | limit |\n|---|---:|---:|---|\n");
  std::printf("| structure check | %.2f [%.2f, %.2f] | %.2f | <= 10 ms: %s |\n", bench::median(checkMs), checkIn.low,
              checkIn.high, bench::worst(checkMs), checkIn.high <= 10 ? "met" : "not met");
  std::printf("| reading the rows' text alone (reference) | %.2f | %.2f | |\n", bench::median(readMs),
              bench::worst(readMs));
  std::printf("| excess per pair | %+.2f | | |\n\n", bench::median(excess));
  run.runner.shutDown();
  return 0;
}
