// The engine's figures under Wine: how exactly the pumping wait keeps time, beside
// Sleep; and how fast the runner turns tap lines into injected input, beside a bare
// SendInput loop of the same events. Prints markdown tables.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/sink_window.h"
#include "tests/support/clock_win.h"
#include "platform/gbk_text_win.h"
#include "platform/input_actions_win.h"
#include "platform/timed_wait_win.h"
#include "script/runner.h"
#include "script/script_model.h"

namespace {

using namespace qelvo;

using qelvo::test::nowMs;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Errors {
  double median;
  double worst;  // the error farthest from 0, with its sign
};

template <typename Wait>
Errors measure(Wait wait, int ms, int samples) {
  std::vector<double> errors;
  for (int i = 0; i < samples; ++i) {
    const double start = nowMs();
    wait(ms);
    errors.push_back(nowMs() - start - ms);
  }
  double worst = 0;
  for (double e : errors)
    if (std::fabs(e) > std::fabs(worst)) worst = e;
  return {median(errors), worst};
}

void waitAccuracy() {
  HANDLE probe = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS);
  std::printf("Wait accuracy: error of the time waited, in ms (positive: late). Waitable timer: %s.\n\n",
              probe ? "high-resolution" : "plain (no high-resolution timer here)");
  if (probe) CloseHandle(probe);
  std::printf("| request | samples | waitPumping median | waitPumping worst | Sleep median | Sleep worst "
              "| clock fallback median | clock fallback worst |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  const struct {
    int ms;
    int samples;
  } requests[] = {{1, 200}, {10, 100}, {50, 40}, {100, 20}, {1000, 6}};
  for (const auto& r : requests) {
    const Errors pumped = measure([](int ms) { waitPumping(ms); }, r.ms, r.samples);
    const Errors slept = measure([](int ms) { Sleep(static_cast<DWORD>(ms)); }, r.ms, r.samples);
    const Errors clock = measure([](int ms) { waitPumpingByClock(ms); }, r.ms, r.samples);
    std::printf("| %d ms | %d | %+.2f | %+.2f | %+.2f | %+.2f | %+.2f | %+.2f |\n", r.ms, r.samples,
                pumped.median, pumped.worst, slept.median, slept.worst, clock.median, clock.worst);
  }
  std::printf("\n");
}

struct NoWindow final : RunnerView {
  std::string repeatText() override { return "1"; }
  void runStateChanged() override {}
};

struct NoMessages final : MessageSink {
  void show(std::string_view) override {}
};

// Lets the queued key messages reach the sink; returns how many did.
int drain(bench::SinkWindow& sink, int expected) {
  const double until = nowMs() + 5000;
  while (sink.keyMessages() < expected && nowMs() < until) waitPumping(10);
  waitPumping(20);
  return sink.takeKeyMessages();
}

void bareKeybdEvent(int taps) {
  for (int i = 0; i < taps; ++i) {
    keybd_event('A', 0, 0, 0);
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
  }
}

void bareSendInput(int taps) {
  INPUT records[2] = {};
  for (INPUT& r : records) {
    r.type = INPUT_KEYBOARD;
    r.ki.wVk = 'A';
  }
  records[1].ki.dwFlags = KEYEVENTF_KEYUP;
  for (int i = 0; i < taps; ++i) {
    SendInput(1, &records[0], sizeof(INPUT));
    SendInput(1, &records[1], sizeof(INPUT));
  }
}

void runThroughput() {
  constexpr int kLines = 5000;
  constexpr int kTrials = 9;
  const std::string line = "按键盘A键一次";

  bench::SinkWindow sink;
  waitPumping(300);
  sink.takeKeyMessages();

  ScriptModel script;
  script.replaceRows(std::vector<std::string>(kLines, line));
  NoWindow view;
  WindowsInputActions input;
  NoMessages messages;
  ScriptRunner runner(script, view, input, messages);

  struct Way {
    const char* name;
    std::vector<double> rates;
    int delivered = kLines * 2;
  } ways[] = {{"runner, script in memory, yielding every 10 ms", {}},
              {"bare keybd_event loop, the runner's calls", {}},
              {"bare SendInput loop, same events", {}}};
  // Runner / bare within each trial: what the noise of the machine spares.
  std::vector<double> ratios[2];
  for (int t = 0; t < kTrials; ++t) {
    for (int w = 0; w < 3; ++w) {
      const double start = nowMs();
      if (w == 0) runner.startRun();
      if (w == 1) bareKeybdEvent(kLines);
      if (w == 2) bareSendInput(kLines);
      const double took = nowMs() - start;
      ways[w].rates.push_back(kLines * 1000.0 / took);
      ways[w].delivered = std::min(ways[w].delivered, drain(sink, kLines * 2));
    }
    for (int b = 0; b < 2; ++b) ratios[b].push_back(ways[0].rates.back() / ways[b + 1].rates.back());
  }
  std::printf("Run throughput: a %d-line tap script, %d trials; focus on the sink: %s.\n\n", kLines, kTrials,
              sink.hasFocus() ? "yes" : "no");
  std::printf("| way | lines/s median | lines/s worst | key messages delivered (of %d, fewest) |\n", kLines * 2);
  std::printf("|---|---:|---:|---:|\n");
  for (const Way& w : ways) {
    std::printf("| %s | %.0f | %.0f | %d |\n", w.name, median(w.rates), *std::min_element(w.rates.begin(), w.rates.end()),
                w.delivered);
  }
  std::printf("| runner / bare keybd_event loop, median of the trials' ratios | %.0f %% | | |\n", 100.0 * median(ratios[0]));
  std::printf("| runner / bare SendInput loop, median of the trials' ratios | %.0f %% | | |\n\n", 100.0 * median(ratios[1]));
}

}  // namespace

int main() {
  waitAccuracy();
  runThroughput();
  return 0;
}
