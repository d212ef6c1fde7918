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

#include "base/gbk_text_win.h"
#include "bench/bench_support_win.h"
#include "bench/sink_window.h"
#include "platform/input_actions_win.h"
#include "platform/timed_wait_win.h"
#include "script/runner.h"
#include "script/script_model.h"
#include "tests/support/clock_win.h"
#include "tests/support/no_messages.h"
#include "tests/support/no_window.h"
#include "tests/support/quiet_input.h"

namespace {

using namespace qelvo;

using qelvo::test::NoMessages;
using qelvo::test::NoWindow;
using qelvo::test::nowMs;

// Takes its own copy, so that sorting leaves the caller's trials in order. An even count gives the
// mean of the middle two: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives 2.5. There must be at least one
// value, since an empty vector has no middle to index.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Errors {
  double median;
  double worst;  // the error farthest from 0, with its sign
};

// Times each call of the wait by itself and keeps the elapsed time less the request: a 10 ms wait
// that takes 10.4 ms adds +0.4, and one that returns early adds a negative error.
template <typename Wait>
Errors measure(Wait wait, int ms, int samples) {
  std::vector<double> errors;
  for (int i = 0; i < samples; ++i) {
    const double start = nowMs();
    wait(ms);
    errors.push_back(nowMs() - start - ms);
  }
  // Compared by distance from 0 but kept with its sign: of +0.3 and -0.5 the result is -0.5.
  double worst = 0;
  for (double e : errors)
    if (std::fabs(e) > std::fabs(worst)) worst = e;
  return {median(errors), worst};
}

void waitAccuracy() {
  // Made only to learn which word the heading prints; it is closed at once and none of the waits
  // below is handed it.
  HANDLE probe = CreateWaitableTimerExW(nullptr, nullptr, 0x00000002, TIMER_ALL_ACCESS);
  std::printf("Wait accuracy: error of the time waited, in ms (positive: late). Waitable timer: %s.\n\n",
              probe ? "high-resolution" : "plain (no high-resolution timer here)");
  if (probe) CloseHandle(probe);
  std::printf("| request | samples | waitPumping median | waitPumping worst | Sleep median | Sleep worst "
              "| clock fallback median | clock fallback worst |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  // The counts fall as the requests grow, to bound the running time: 200 + 1000 + 2000 + 2000 +
  // 6000 ms asked, so about 11 s for each of the three ways.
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

// The runner's own work per line: the real clock, taps that do nothing.
struct NoTaps final : test::QuietInput {
  WindowsInputActions real;
  void waitPumping(int32_t milliseconds) override { real.waitPumping(milliseconds); }
  int64_t microsecondsNow() override { return real.microsecondsNow(); }
};

// Lets the queued key messages reach the sink; returns how many did.
int drain(bench::SinkWindow& sink, int expected) {
  // Gives up after 5 s, so that lost messages show as a low count in the table instead of hanging
  // the bench.
  const double until = nowMs() + 5000;
  while (sink.keyMessages() < expected && nowMs() < until) waitPumping(10);
  // Messages beyond the expected number get a little time to arrive before the count is taken, so
  // that they do not fall into the next trial.
  waitPumping(20);
  return sink.takeKeyMessages();
}

void bareKeybdEvent(int taps) {
  for (int i = 0; i < taps; ++i) {
    keybd_event('A', 0, 0, 0);
    keybd_event('A', 0, KEYEVENTF_KEYUP, 0);
  }
}

// The records are filled once, outside the loop, so the loop costs little more than the calls.
// Each event goes in a call of its own, two calls a tap, as in the keybd_event loop; one call with
// both records would be a different load.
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
  constexpr int kLines = 500;
  constexpr int kBlocks = 60;
  const std::string line = "按键盘A键一次";

  bench::SinkWindow sink;
  // Gives the new window time to come up, then drops the key messages counted so far, so that the
  // first trial starts from its own taps.
  waitPumping(300);
  sink.takeKeyMessages();

  ScriptModel script;
  script.replaceRows(std::vector<std::string>(kLines, line));
  NoWindow view;
  WindowsInputActions input;
  NoMessages messages;
  ScriptRunner runner(script, view, input, messages);

  // These values index both ways and best, so the entries of ways must stay in this order.
  enum { kRunner, kSendInput, kKeybdEvent };
  struct Way {
    const char* name;
    std::vector<double> rates;
    // Starts at the full 1000 messages, a down and an up for each of 500 lines, and each trial can
    // only lower it: one trial that delivers 998 leaves 998 in the table.
    int delivered = kLines * 2;
  } ways[] = {{"runner, script in memory, on its run thread", {}},
              {"bare SendInput loop, same events", {}},
              {"bare keybd_event loop, the runner's calls", {}}};
  // The clock is read before the drain, so the rate covers sending the input and not its arrival:
  // 500 lines in 50 ms are 10000 lines/s. The drain must still come before the next trial, which
  // would otherwise start with this one's messages in the queue.
  auto trial = [&](int w) {
    const double start = nowMs();
    if (w == kRunner) {
      runner.startRun();
      // The run goes on after startRun returns, so without this wait only the start would be
      // timed.
      runner.waitUntilIdle();
    }
    if (w == kSendInput) bareSendInput(kLines);
    if (w == kKeybdEvent) bareKeybdEvent(kLines);
    const double rate = kLines * 1000.0 / (nowMs() - start);
    ways[w].rates.push_back(rate);
    ways[w].delivered = std::min(ways[w].delivered, drain(sink, kLines * 2));
    return rate;
  };
  // Each block runs R S K K S R twice, so that a drift of the machine across the
  // block weighs on every way alike, and gives one pair: the best trial of each
  // way. The other programs of the machine can only slow a trial down.
  std::vector<double> ofSendInput, ofKeybdEvent, bareOfBare;
  for (int b = 0; b < kBlocks; ++b) {
    double best[3] = {};
    for (int half = 0; half < 2; ++half) {
      for (int w : {kRunner, kSendInput, kKeybdEvent, kKeybdEvent, kSendInput, kRunner}) {
        // Each way comes up four times in a block, so 60 blocks give it 240 trials, of which the
        // best of each four goes into the ratios.
        best[w] = std::max(best[w], trial(w));
      }
    }
    ofSendInput.push_back(best[kRunner] / best[kSendInput]);
    ofKeybdEvent.push_back(best[kRunner] / best[kKeybdEvent]);
    bareOfBare.push_back(best[kKeybdEvent] / best[kSendInput]);
  }
  std::printf("Run throughput: a %d-line tap script into a window of another thread (focus: %s), %d blocks\n",
              kLines, sink.hasFocus() ? "yes" : "no", kBlocks);
  std::printf("of trials in the order R S K K S R R S K K S R; lines/s of each way:\n\n");
  std::printf("| way | trials | lines/s median | lines/s worst | key messages delivered (of %d, fewest) |\n", kLines * 2);
  std::printf("|---|---:|---:|---:|---:|\n");
  for (const Way& w : ways) {
    std::printf("| %s | %zu | %.0f | %.0f | %d |\n", w.name, w.rates.size(), median(w.rates),
                *std::min_element(w.rates.begin(), w.rates.end()), w.delivered);
  }
  NoTaps noTaps;
  // Shares the script and the view with the first runner, which is idle by now because each of its
  // trials waited for the run to end.
  ScriptRunner idleRunner(script, view, noTaps, messages);
  std::vector<double> ownWork;
  for (int t = 0; t < 9; ++t) {
    const double start = nowMs();
    idleRunner.startRun();
    idleRunner.waitUntilIdle();
    // Milliseconds of the whole run to microseconds a line: a 5 ms run of 500 lines gives 10.
    ownWork.push_back((nowMs() - start) * 1000.0 / kLines);
  }
  // Turns a rate back into a time: 20000 lines/s is 0.05 ms, or 50 us, a line.
  std::printf("\nA line's time, us (medians): the runner %.1f; the same two keybd_event calls in a bare loop %.1f;\n",
              1000.0 / median(ways[kRunner].rates) * 1000.0, 1000.0 / median(ways[kKeybdEvent].rates) * 1000.0);
  std::printf("the runner's own work (row read under the lock, recognition; taps that do nothing) %.2f.\n",
              median(ownWork));
  std::printf("\nThe runner's rate over the bare loop's, the best of each way's four trials in a block, %%\n");
  std::printf("(one pair a block; 95 %% order-statistic intervals). Under Wine keybd_event is SendInput of one\n");
  std::printf("record, so the last row shows what the method gives for two ways that are the same:\n\n");
  std::printf("| ratio | pairs | median [95 %% interval] | p5 [95 %% interval] | limit | met |\n|---|---:|---:|---:|---:|---|\n");
  const struct {
    const char* name;
    const std::vector<double>& ratios;
    bool limited;
  } rows[] = {{"runner / bare SendInput loop", ofSendInput, true},
              {"runner / bare keybd_event loop", ofKeybdEvent, false},
              {"bare keybd_event loop / bare SendInput loop", bareOfBare, false}};
  for (const auto& r : rows) {
    // The limit is held against the lower end of the median's interval and not the median itself:
    // 93 % with an interval from 89 to 95 % prints "no".
    const bench::Interval m = bench::quantileInterval(r.ratios, 0.5), p5 = bench::quantileInterval(r.ratios, 0.05);
    std::printf("| %s | %zu | %.0f [%.0f, %.0f] | %.0f [%.0f, %.0f] | %s | %s |\n", r.name, r.ratios.size(),
                100 * bench::quantile(r.ratios, 0.5), 100 * m.low, 100 * m.high, 100 * bench::quantile(r.ratios, 0.05),
                100 * p5.low, 100 * p5.high, r.limited ? ">= 90 (median)" : "",
                r.limited ? (m.low >= 0.9 ? "yes" : "no") : "");
  }
  std::printf("\n");
}

}  // namespace

int main() {
  waitAccuracy();
  runThroughput();
  return 0;
}
