// Start-up of the real Qelvo.exe under Wine: process start until the main window
// answers a message, beside the same for a bare window program. Each start of
// Qelvo is paired with a start of the bare program next to it (in the order
// bare, Qelvo, Qelvo, bare, ...), so both see the same machine, and the figure is
// the median of the pairs' differences with its 95 % interval. Each Qelvo start
// is ended with a close (the program's own way out) and timed too. Prints one
// table row.
// Usage: startup_bench <folder holding Qelvo.exe> <bare window program> <row label> [pairs, default 16]
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_support_win.h"
#include "tests/support/clock_win.h"

namespace {

using namespace qelvo::bench;
using qelvo::test::nowMs;

struct Started {
  PROCESS_INFORMATION process{};
  HWND window = nullptr;
  double ms = -1;  // process start until the window answered
};

// Starts the program from its own folder and waits until a top-level window
// of the class answers WM_NULL.
Started startAndWait(const std::wstring& exe, const std::wstring& args, const wchar_t* windowClass) {
  Started s;
  const double t0 = nowMs();
  s.process = start(exe, args);
  if (!s.process.hProcess) return s;
  while (nowMs() - t0 < 60000) {
    if (answers(windowClass, &s.window)) {
      s.ms = nowMs() - t0;
      break;
    }
    Sleep(1);
  }
  return s;
}

// Closes the window and waits for the process; ms from the close to its end.
double closeAndWait(Started& s) {
  const double t0 = nowMs();
  if (s.window) PostMessageW(s.window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(s.process.hProcess, 5000) != WAIT_OBJECT_0) stop(s.process);
  const double ms = nowMs() - t0;
  if (s.process.hProcess) {
    CloseHandle(s.process.hProcess);
    CloseHandle(s.process.hThread);
  }
  return ms;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 4) {
    fprintf(stderr, "usage: startup_bench <program folder> <bare window program> <label> [pairs]\n");
    return 2;
  }
  const std::wstring qelvo = std::wstring(argv[1]) + L"\\Qelvo.exe";
  const std::wstring bare = argv[2];
  const int pairs = argc > 4 ? _wtoi(argv[4]) : 16;

  // A first start writes the skin library beside the program; later ones find it.
  Started warm = startAndWait(qelvo, L"", L"QelvoMainWindow");
  closeAndWait(warm);

  std::vector<double> bareMs, qelvoMs, excess, exitMs;
  for (int i = 0; i < pairs; ++i) {
    auto startBare = [&] {
      Started b = startAndWait(bare, L"NUL 10 10 50 50", L"QelvoInputTarget");
      closeAndWait(b);
      return b.ms;
    };
    auto startQelvo = [&] {
      Started q = startAndWait(qelvo, L"", L"QelvoMainWindow");
      exitMs.push_back(closeAndWait(q));
      return q.ms;
    };
    // Bare first in even pairs, Qelvo first in odd ones: neither always comes
    // second to a warm cache.
    double b = 0, q = 0;
    if (i % 2 == 0) {
      b = startBare();
      q = startQelvo();
    } else {
      q = startQelvo();
      b = startBare();
    }
    if (b < 0 || q < 0) {
      fprintf(stderr, "startup_bench: a window did not answer\n");
      return 1;
    }
    bareMs.push_back(b);
    qelvoMs.push_back(q);
    excess.push_back(q - b);
  }
  const Interval middle = quantileInterval(excess, 0.5);
  printf("| %ls | %.0f | %.0f | %+.0f | %+.0f to %+.0f | %+.0f | %.0f |\n", argv[3], median(bareMs),
         median(qelvoMs), median(excess), middle.low, middle.high, worst(excess), worst(exitMs));
  return 0;
}
