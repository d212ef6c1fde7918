// The program's figures under Wine, each beside a reference from the same run
// (start-up has its own bench, startup_bench):
//  - memory: peak working set after 1 and after 100000 passes of a one-line tap
//    script (run with the Run button);
//  - hotkey reaction: End injected down until the first key the run injects,
//    seen by a low-level hook here; median and p95 over 20 presses.
// Usage: app_bench <folder holding Qelvo.exe> [passes, default 100000]
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support_win.h"
#include "tests/support/clock_win.h"

namespace {

using qelvo::test::nowMs;
using qelvo::Control;
using namespace qelvo::bench;

double startUp(const std::wstring& exe, const wchar_t* cls, const std::wstring& args, PROCESS_INFORMATION* pi,
               HWND* window) {
  double t0 = nowMs();
  *pi = start(exe, args);
  if (!pi->hProcess) return -1;
  if (!waitUntil([&] { return answers(cls, window); }, 60000)) return -1;
  return nowMs() - t0;
}

double peakWorkingSetMb(HANDLE process) {
  PROCESS_MEMORY_COUNTERS c{};
  c.cb = sizeof c;
  if (!GetProcessMemoryInfo(process, &c, sizeof c)) return -1;
  return static_cast<double>(c.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

// Runs with the Run button; returns the run's duration in ms.
double runWithButton(HWND main, double timeoutMs) {
  double t0 = nowMs();
  PostMessageW(controlOf(main, Control::RunButton), BM_CLICK, 0, 0);
  waitUntil([&] { return !runButtonShows(main); }, 5000);
  if (!waitUntil([&] { return runButtonShows(main); }, timeoutMs)) return -1;
  return nowMs() - t0;
}

std::atomic<double> g_firstF1{0};

LRESULT CALLBACK keyboardHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    auto* k = reinterpret_cast<KBDLLHOOKSTRUCT*>(lParam);
    if (k->vkCode == VK_F1 && (wParam == WM_KEYDOWN) && g_firstF1.load() == 0) g_firstF1.store(nowMs());
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 2) {
    fprintf(stderr, "usage: app_bench <program folder> [passes]\n");
    return 2;
  }
  std::wstring qelvo = std::wstring(argv[1]) + L"\\Qelvo.exe";

  // A window of ours takes the injected keys while the runs go on.
  HWND own = keyTargetWindow(L"AppBenchWindow", L"app bench");

  PROCESS_INFORMATION app{};
  HWND main = nullptr;
  if (startUp(qelvo, L"QelvoMainWindow", L"", &app, &main) < 0 || !loadScript(main)) {
    fprintf(stderr, "app_bench: could not load the script\n");
    stop(app);
    return 1;
  }
  SetForegroundWindow(own);
  pumpFor(300);

  double before = peakWorkingSetMb(app.hProcess);
  setRepeat(main, L"1");
  double oneRun = runWithButton(main, 60000);
  double afterOne = peakWorkingSetMb(app.hProcess);
  // Hotkey reaction: End goes down (injected here), the poll sees it, the toggle
  // thread starts a one-pass run whose tap this process's hook sees.
  HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, keyboardHook, GetModuleHandleW(nullptr), 0);
  pumpFor(300);
  std::vector<double> reaction;
  int missed = 0;
  for (int i = 0; i < 20; ++i) {
    g_firstF1.store(0);
    double t0 = nowMs();
    sendEnd(false);
    pumpFor(150);
    sendEnd(true);
    if (waitUntil([&] { return g_firstF1.load() != 0; }, 3000)) reaction.push_back(g_firstF1.load() - t0);
    else ++missed;
    waitUntil([&] { return runButtonShows(main); }, 3000);
    pumpFor(200);
  }
  UnhookWindowsHookEx(hook);
  printf("| hotkey reaction (End down to first injected key) | ms |\n|---|---|\n");
  printf("| poll period (reference) | 10 |\n");
  printf("| median over %zu presses | %.1f |\n", reaction.size(), median(reaction));
  printf("| p95 | %.1f |\n", p95(reaction));
  if (missed) printf("| presses not seen | %d |\n", missed);
  printf("\n");
  fflush(stdout);
  SetForegroundWindow(own);
  pumpFor(300);
  std::wstring passes = argc > 2 ? argv[2] : L"100000";
  setRepeat(main, passes.c_str());
  double longRun = runWithButton(main, 20 * 60000);
  double afterMany = peakWorkingSetMb(app.hProcess);
  printf("| memory (peak working set of Qelvo) | MB |\n|---|---|\n");
  printf("| idle after start-up (reference) | %.1f |\n", before);
  printf("| after 1 pass of a one-line tap script (%.0f ms) | %.1f |\n", oneRun, afterOne);
  double count = _wtof(passes.c_str());
  printf("| after %.0f passes (%.1f s, %.0f passes/s) | %.1f |\n\n", count, longRun / 1000.0,
         longRun > 0 ? count / (longRun / 1000.0) : 0.0, afterMany);
  fflush(stdout);

  stop(app);
  DestroyWindow(own);
  return 0;
}
