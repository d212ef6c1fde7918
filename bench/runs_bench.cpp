// The runs of the real Qelvo.exe under Wine, each beside a bare program
// doing the same calls in the same run; this process is the target whose
// low-level keyboard hook sees every injected key:
//  - delay line: the time between two taps of «延时100毫秒» + «按键盘A键一次», as
//    error against 100 ms, for a run started by End, one started by the Run
//    button, and two bare loops (high-resolution timer, then keybd_event): one
//    alone, one on a worker while its main thread polls End and the modifiers
//    every 10 ms, as a macro tool must during a run;
//  - hotkey reaction: End injected down until the first injected key, beside a
//    bare program that polls End every 10 ms and taps at once (F3, where Qelvo
//    taps F1): both answer the same presses;
//  - End during a loop without waits: End injected down until the row after
//    the loop taps, beside the bare poller answering the same press;
//  - a run without waits (999999 passes): keys per second beside a bare
//    SendInput loop, and the time from Stop or End to the last injected key.
// Usage: runs_bench <folder holding Qelvo.exe and its 脚本 folder> [delay [rounds]]
//          (delay: the delay line only)
//        runs_bench bare-delay <taps> | bare-delay-polled <taps> | bare-poller | bare-taps <taps>
//          (the references)
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <mutex>
#include <utility>
#include <string>
#include <vector>

#include "bench/bench_support_win.h"
#include "tests/support/clock_win.h"

namespace {

using qelvo::test::nowMs;
namespace bench = qelvo::bench;
using qelvo::Control;
using namespace qelvo::bench;

constexpr double kDelayMs = 100;

// The button's command, as its click sends it, without the click: a click would
// bring Qelvo's window in front, and the run's keys would then go to Qelvo's own
// window instead of this one, on that way only.
void pressButton(HWND main, Control button) {
  PostMessageW(main, WM_COMMAND, MAKEWPARAM(static_cast<int>(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(controlOf(main, button)));
}

// ---- the bare references, run as child processes like Qelvo itself ----

void tap(BYTE vk) {
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
}

int bareDelay(int taps) {
  HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, 0x2 /* high resolution */, TIMER_ALL_ACCESS);
  if (!timer) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
  for (int i = 0; i < taps; ++i) {
    LARGE_INTEGER due;
    due.QuadPart = static_cast<LONGLONG>(-kDelayMs * 10000);
    SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE);
    WaitForSingleObject(timer, INFINITE);
    tap('A');
  }
  CloseHandle(timer);
  return 0;
}

DWORD WINAPI bareDelayThread(LPVOID parameter) {
  const auto* job = static_cast<std::pair<int, DWORD>*>(parameter);
  bareDelay(job->first);
  PostThreadMessageW(job->second, WM_QUIT, 0, 0);
  return 0;
}

VOID CALLBACK pollKeys(HWND, UINT, UINT_PTR, DWORD) {
  for (int vk : {VK_END, VK_SHIFT, VK_CONTROL, VK_MENU, VK_LWIN}) GetAsyncKeyState(vk);
}

// The bare loop on a worker, the main thread reading End and the four modifiers every 10 ms.
int bareDelayPolled(int taps) {
  SetTimer(nullptr, 0, 10, pollKeys);
  std::pair<int, DWORD> job{taps, GetCurrentThreadId()};
  MSG msg;
  PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before the worker posts
  HANDLE worker = CreateThread(nullptr, 0, bareDelayThread, &job, 0, nullptr);
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  WaitForSingleObject(worker, INFINITE);
  CloseHandle(worker);
  return 0;
}

bool g_endLatch = false;
VOID CALLBACK pollEnd(HWND, UINT, UINT_PTR, DWORD) {
  const bool down = GetAsyncKeyState(VK_END) < 0;
  if (down && !g_endLatch) tap(VK_F3);
  g_endLatch = down;
}

int barePoller() {
  SetTimer(nullptr, 0, 10, pollEnd);
  std::printf("ready\n");
  std::fflush(stdout);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}

int bareTaps(int taps) {
  INPUT records[2] = {};
  for (INPUT& r : records) {
    r.type = INPUT_KEYBOARD;
    r.ki.wVk = VK_F2;
  }
  records[1].ki.dwFlags = KEYEVENTF_KEYUP;
  for (int i = 0; i < taps; ++i) {
    SendInput(1, &records[0], sizeof(INPUT));
    SendInput(1, &records[1], sizeof(INPUT));
  }
  return 0;
}

// ---- the target ----

struct KeyDown {
  DWORD vk;
  double at;
};
std::mutex g_mutex;
std::vector<KeyDown> g_downs;

LRESULT CALLBACK keyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == WM_KEYDOWN) {
    const auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
    if (k->flags & LLKHF_INJECTED) {
      std::lock_guard lock(g_mutex);
      g_downs.push_back({k->vkCode, nowMs()});
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<double> downsOf(DWORD vk, double from = 0) {
  std::lock_guard lock(g_mutex);
  std::vector<double> out;
  for (const KeyDown& d : g_downs)
    if (d.vk == vk && d.at >= from) out.push_back(d.at);
  return out;
}

bool finished(const PROCESS_INFORMATION& pi) { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }

// End held long enough for any poll to see it.
void pressEnd() {
  sendEnd(false);
  pumpFor(120);
  sendEnd(true);
}

// Errors (ms) of the intervals between consecutive A presses from `from` on.
std::vector<double> delayErrors(double from) {
  const std::vector<double> a = downsOf('A', from);
  std::vector<double> errors;
  for (size_t i = 1; i < a.size(); ++i) errors.push_back(a[i] - a[i - 1] - kDelayMs);
  return errors;
}

struct DelayWay {
  const char* name;
  const std::vector<double>* errors;
};

// The error quantiles of every way, then each way's excess over the reference
// with 95 % bootstrap intervals, judged by the interval's bad (upper) end.
void printDelayLine(const std::vector<DelayWay>& ways, const std::vector<double>& reference, int rounds) {
  struct Statistic {
    const char* name;
    std::function<double(const std::vector<double>&)> of;
    double limit;
  };
  const std::vector<Statistic> statistics = {
      {"median", [](const std::vector<double>& v) { return bench::quantile(v, 0.5); }, 0.5},
      {"p90", [](const std::vector<double>& v) { return bench::quantile(v, 0.9); }, 0.5},
      {"p95", [](const std::vector<double>& v) { return bench::quantile(v, 0.95); }, NAN},
      {"worst", [](const std::vector<double>& v) { return worst(v); }, 2.0}};
  std::printf("Delay line: a script of a 100 ms delay and a tap of A; error of the time between two taps as this\n");
  std::printf("process's low-level hook sees them, ms (positive: late); 100 gaps a run, %d rounds, the ways in turn.\n\n",
              rounds);
  std::printf("| way | gaps | median | p90 | p95 | worst |\n|---|---:|---:|---:|---:|---:|\n");
  for (const DelayWay& r : ways) {
    std::printf("| %s | %zu |", r.name, r.errors->size());
    for (const Statistic& s : statistics) std::printf(" %+.2f |", s.of(*r.errors));
    std::printf("\n");
  }
  std::printf("\nExcess over the bare loop with the poll [95 %% bootstrap interval, 2000 resamples each side]; met\n");
  std::printf("when the interval's upper end is within the limit (a worst's interval is the resamples' spread).\n\n");
  std::printf("| way | median (limit +0.5) | p90 (+0.5) | worst (+2) |\n|---|---:|---:|---:|\n");
  for (const DelayWay& r : ways) {
    if (r.errors == &reference) continue;
    std::printf("| %s |", r.name);
    for (const Statistic& s : statistics) {
      if (std::isnan(s.limit)) continue;
      const bench::Interval i = bench::bootstrapExcess(*r.errors, reference, s.of);
      std::printf(" %+.2f [%+.2f, %+.2f] %s |", s.of(*r.errors) - s.of(reference), i.low, i.high,
                  i.high <= s.limit ? "met" : "not met");
    }
    std::printf("\n");
  }
  std::printf("\n");
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc >= 2 && std::wstring(argv[1]) == L"bare-delay") return bareDelay(_wtoi(argv[2]));
  if (argc >= 2 && std::wstring(argv[1]) == L"bare-delay-polled") return bareDelayPolled(_wtoi(argv[2]));
  if (argc >= 2 && std::wstring(argv[1]) == L"bare-poller") return barePoller();
  if (argc >= 2 && std::wstring(argv[1]) == L"bare-taps") return bareTaps(_wtoi(argv[2]));
  if (argc < 2) {
    std::fprintf(stderr, "usage: runs_bench <program folder>\n");
    return 2;
  }
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring qelvo = std::wstring(argv[1]) + L"\\Qelvo.exe";
  const bool delayOnly = argc >= 3 && std::wstring(argv[2]) == L"delay";
  const int delayRounds = argc >= 4 ? std::max(1, _wtoi(argv[3])) : 3;

  // This window has the focus, so the injected keys come here and the hook sees them.
  HWND own = keyTargetWindow(L"RunsBenchTarget", L"runs bench");
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, GetModuleHandleW(nullptr), 0);
  auto focusOwn = [&] {
    SetForegroundWindow(own);
    SetFocus(own);
    pumpFor(300);
  };

  PROCESS_INFORMATION app = start(qelvo, L"");
  HWND main = nullptr;
  if (!waitUntil([&] { return (main = FindWindowW(L"QelvoMainWindow", nullptr)) != nullptr; }, 60000)) {
    std::fprintf(stderr, "runs_bench: Qelvo did not start\n");
    return 1;
  }
  pumpFor(2000);  // past the start-up sequence

  // Hotkey reaction: Qelvo and the bare poller answer the same presses, so each
  // press gives one paired difference with the same key-state delay of Wine.
  struct Reactions {
    std::vector<double> qelvo, bare;
    int unanswered = 0;
  };
  PROCESS_INFORMATION poller{};
  const auto measureReactions = [&](const wchar_t* script, int presses, const std::function<void(int)>& beforePress,
                                    Reactions& out) {
    if (delayOnly) return;
    loadScript(main, script);
    setRepeat(main, L"1");
    poller = start(self, L"bare-poller");
    focusOwn();
    pumpFor(700);
    for (int i = 0; i < presses; ++i) {
      beforePress(i);
      const double t0 = nowMs();
      pressEnd();
      auto first = [&](DWORD vk) { return downsOf(vk, t0); };
      waitUntil([&] { return !first(VK_F1).empty() && !first(VK_F3).empty(); }, 3000);
      if (!first(VK_F1).empty() && !first(VK_F3).empty()) {
        out.qelvo.push_back(first(VK_F1)[0] - t0);
        out.bare.push_back(first(VK_F3)[0] - t0);
      } else {
        ++out.unanswered;
      }
      waitUntil([&] { return runButtonShows(main); }, 3000);
      pumpFor(100);
    }
    stop(poller);
  };
  constexpr int kPresses = 400;
  Reactions starts;
  // Presses at varied distances.
  measureReactions(L"tap.ini", kPresses, [](int i) { pumpFor(20 * (i % 10)); }, starts);
  const std::vector<double>& reaction = starts.qelvo;
  const std::vector<double>& bareReaction = starts.bare;
  const int unanswered = starts.unanswered;

  // End while a loop without waits spins on the run thread: the stop reaches the
  // loop at its next round, and the row after it taps F1. The loops nest, so a
  // pass never ends by itself.
  constexpr int kLoopPresses = 100;
  Reactions loopStops;
  measureReactions(L"loop.ini", kLoopPresses, [&](int i) {
    pressButton(main, Control::RunButton);
    waitUntil([&] { return !runButtonShows(main); }, 3000);
    pumpFor(200 + 20 * (i % 10));
  }, loopStops);
  const std::vector<double>& loopReaction = loopStops.qelvo;
  const std::vector<double>& loopBareReaction = loopStops.bare;
  const int loopUnanswered = loopStops.unanswered;

  // Delay line, four ways in turn, 100 gaps each a round.
  constexpr int kTaps = 101;
  std::vector<double> byEnd, byButton, bare, barePolled;
  loadScript(main, L"delay.ini");
  setRepeat(main, std::to_wstring(kTaps).c_str());
  const auto runBare = [&](const wchar_t* mode, std::vector<double>& errors) {
    focusOwn();
    const double from = nowMs();
    PROCESS_INFORMATION loop = start(self, mode + (L" " + std::to_wstring(kTaps)));
    waitUntil([&] { return finished(loop); }, 30000);
    pumpFor(100);
    stop(loop);
    for (double e : delayErrors(from)) errors.push_back(e);
  };
  for (int round = 0; round < delayRounds; ++round) {
    focusOwn();
    double from = nowMs();
    pressEnd();
    waitUntil([&] { return runButtonShows(main) && downsOf('A', from).size() >= kTaps; }, 30000);
    for (double e : delayErrors(from)) byEnd.push_back(e);

    focusOwn();
    from = nowMs();
    pressButton(main, Control::RunButton);
    waitUntil([&] { return !runButtonShows(main); }, 3000);
    focusOwn();
    waitUntil([&] { return runButtonShows(main) && downsOf('A', from).size() >= kTaps; }, 30000);
    for (double e : delayErrors(from)) byButton.push_back(e);

    runBare(L"bare-delay", bare);
    runBare(L"bare-delay-polled", barePolled);
  }

  // A run without waits: throughput, and stop latency by Stop and by End.
  loadScript(main, L"fast.ini");
  setRepeat(main, L"999999");
  struct Stop {
    const char* way;
    std::vector<double> toLastKey, toIdle, rate;
  } stops[] = {{"Run button, stopped with Stop", {}, {}, {}}, {"End, stopped with End", {}, {}, {}}};
  std::vector<double> bareRate;
  constexpr int kBareTaps = 20000;
  for (int round = 0; round < (delayOnly ? 0 : 3); ++round) {
    for (Stop& s : stops) {
      const bool byEndKey = &s == &stops[1];
      focusOwn();
      const double from = nowMs();
      if (byEndKey) {
        pressEnd();
      } else {
        pressButton(main, Control::RunButton);
        waitUntil([&] { return !runButtonShows(main); }, 3000);
        focusOwn();
      }
      pumpFor(1000);
      const double t0 = nowMs();
      const std::vector<double> running = downsOf(VK_F2, from);
      if (running.size() > 1) s.rate.push_back(static_cast<double>(running.size() - 1) * 1000.0 / (running.back() - running.front()));
      if (byEndKey) {
        pressEnd();
      } else {
        pressButton(main, Control::StopButton);
      }
      waitUntil([&] { return runButtonShows(main); }, 5000);
      s.toIdle.push_back(nowMs() - t0);
      pumpFor(500);
      const std::vector<double> after = downsOf(VK_F2, t0);
      s.toLastKey.push_back(after.empty() ? 0 : after.back() - t0);
    }
    focusOwn();
    const double from = nowMs();
    PROCESS_INFORMATION loop = start(self, L"bare-taps " + std::to_wstring(kBareTaps));
    waitUntil([&] { return finished(loop) && downsOf(VK_F2, from).size() >= kBareTaps; }, 30000);
    stop(loop);
    const std::vector<double> taps = downsOf(VK_F2, from);
    if (taps.size() > 1) bareRate.push_back(static_cast<double>(taps.size() - 1) * 1000.0 / (taps.back() - taps.front()));
  }
  stop(app);
  UnhookWindowsHookEx(hook);

  printDelayLine({{"bare loop: high-resolution timer, keybd_event", &bare},
                  {"bare loop on a worker, main thread polling every 10 ms (reference)", &barePolled},
                  {"Qelvo, started with End", &byEnd},
                  {"Qelvo, started with the Run button", &byButton}},
                 barePolled, delayRounds);
  if (delayOnly) {
    DestroyWindow(own);
    return 0;
  }

  std::vector<double> excess;
  for (size_t i = 0; i < reaction.size(); ++i) excess.push_back(reaction[i] - bareReaction[i]);
  const auto p95Excess = [&](const std::vector<size_t>& presses) {
    std::vector<double> q, b;
    for (size_t i : presses) q.push_back(reaction[i]), b.push_back(bareReaction[i]);
    return bench::quantile(q, 0.95) - bench::quantile(b, 0.95);
  };
  std::vector<size_t> all(reaction.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = i;
  const bench::Interval excessP95 = bench::bootstrapInterval(all.size(), p95Excess);
  const bench::Interval medianI = bench::quantileInterval(excess, 0.5), p95I = bench::quantileInterval(excess, 0.95);
  std::printf("Hotkey reaction: End injected down to the first injected key, ms; both programs answer the same\n");
  std::printf("%zu presses (%d of %d not answered by both); 95 %% intervals: bootstrap over the presses (2000\n",
              reaction.size(), unanswered, kPresses);
  std::printf("resamples) for the excess of the p95s, order statistics for the per-press differences.\n\n");
  std::printf("| program | median | p95 |\n|---|---:|---:|\n");
  std::printf("| bare program polling End every 10 ms, tapping at once (reference) | %.1f | %.1f |\n",
              bench::quantile(bareReaction, 0.5), bench::quantile(bareReaction, 0.95));
  std::printf("| Qelvo | %.1f | %.1f |\n\n", bench::quantile(reaction, 0.5), bench::quantile(reaction, 0.95));
  std::printf("| figure | value [95 %% interval] | limit | met |\n|---|---:|---:|---|\n");
  std::printf("| p95 of Qelvo - p95 of bare | %+.1f [%+.1f, %+.1f] | +5 | %s |\n", p95Excess(all), excessP95.low,
              excessP95.high, excessP95.high <= 5 ? "yes" : "no");
  std::printf("| per press, Qelvo - bare: median | %+.1f [%+.1f, %+.1f] | | |\n", bench::quantile(excess, 0.5),
              medianI.low, medianI.high);
  std::printf("| per press, Qelvo - bare: p95 | %+.1f [%+.1f, %+.1f] | | |\n\n", bench::quantile(excess, 0.95),
              p95I.low, p95I.high);

  const auto p95ExcessOf = [](const std::vector<double>& q, const std::vector<double>& b) {
    std::vector<size_t> every(q.size());
    for (size_t i = 0; i < every.size(); ++i) every[i] = i;
    const auto statistic = [&](const std::vector<size_t>& presses) {
      std::vector<double> qs, bs;
      for (size_t i : presses) qs.push_back(q[i]), bs.push_back(b[i]);
      return bench::quantile(qs, 0.95) - bench::quantile(bs, 0.95);
    };
    const bench::Interval in = bench::bootstrapInterval(every.size(), statistic);
    std::printf("%+.1f [%+.1f, %+.1f]", statistic(every), in.low, in.high);
  };
  std::printf("End during a loop without waits (nested loops of 999999 rounds, then an F1 tap line), started\n");
  std::printf("with the Run button: End injected down to the first F1, beside the bare poller's F3 on the same\n");
  std::printf("press; %zu presses (%d of %d not answered by both), ms:\n\n", loopReaction.size(), loopUnanswered,
              kLoopPresses);
  std::printf("| program | median | p95 |\n|---|---:|---:|\n");
  std::printf("| bare poller (reference) | %.1f | %.1f |\n", bench::quantile(loopBareReaction, 0.5),
              bench::quantile(loopBareReaction, 0.95));
  std::printf("| Qelvo, stopping the loop | %.1f | %.1f |\n\n", bench::quantile(loopReaction, 0.5),
              bench::quantile(loopReaction, 0.95));
  std::printf("| p95 of Qelvo - p95 of bare | value [95 %% interval] |\n|---|---:|\n| End stopping a loop | ");
  p95ExcessOf(loopReaction, loopBareReaction);
  std::printf(" |\n| End starting a run from idle (above) | ");
  p95ExcessOf(reaction, bareReaction);
  std::printf(" |\n\n");

  std::printf("A run without waits (one F2 tap line, 999999 passes), 3 rounds: keys/s as the hook sees\n");
  std::printf("them, and from Stop (its command posted) or End (injected) to the last injected key and to the\n");
  std::printf("Run button showing again, ms (median / worst).\n\n");
  std::printf("| way | keys/s median | of bare | to last key | to idle shown |\n|---|---:|---:|---:|---:|\n");
  std::printf("| bare SendInput loop, %d taps (reference) | %.0f | 100 %% | | |\n", kBareTaps, median(bareRate));
  for (const Stop& s : stops) {
    std::printf("| %s | %.0f | %.0f %% | %.1f / %.1f | %.1f / %.1f |\n", s.way, median(s.rate),
                100.0 * median(s.rate) / median(bareRate), median(s.toLastKey), worst(s.toLastKey),
                median(s.toIdle), worst(s.toIdle));
  }
  std::printf("\n");
  DestroyWindow(own);
  return 0;
}
