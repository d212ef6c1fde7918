// Start-up of the real Qelvo.exe under Wine: process start until the main window
// answers a message, beside the same for a bare window program, the two started
// in turn so that both see the same machine. Each Qelvo start is ended with a
// close (the program's own way out) and timed too. Prints one table row.
// Usage: startup_bench <folder holding Qelvo.exe> <bare window program> <row label> [starts, default 9]
#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/clock_win.h"

namespace {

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
  std::wstring line = L"\"" + exe + L"\" " + args;
  const std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  const double t0 = nowMs();
  if (!CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si,
                      &s.process))
    return s;
  while (nowMs() - t0 < 60000) {
    HWND h = FindWindowW(windowClass, nullptr);
    DWORD_PTR r = 0;
    if (h && SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &r)) {
      s.window = h;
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
  if (WaitForSingleObject(s.process.hProcess, 5000) != WAIT_OBJECT_0) {
    TerminateProcess(s.process.hProcess, 1);
    WaitForSingleObject(s.process.hProcess, 5000);
  }
  const double ms = nowMs() - t0;
  CloseHandle(s.process.hProcess);
  CloseHandle(s.process.hThread);
  return ms;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argc < 4) {
    fprintf(stderr, "usage: startup_bench <program folder> <bare window program> <label> [starts]\n");
    return 2;
  }
  const std::wstring qelvo = std::wstring(argv[1]) + L"\\Qelvo.exe";
  const std::wstring bare = argv[2];
  const int starts = argc > 4 ? _wtoi(argv[4]) : 9;

  // A first start writes the skin library beside the program; later ones find it.
  Started warm = startAndWait(qelvo, L"", L"QelvoMainWindow");
  closeAndWait(warm);

  std::vector<double> bareMs, qelvoMs, excess, exitMs;
  for (int i = 0; i < starts; ++i) {
    Started b = startAndWait(bare, L"NUL 10 10 50 50", L"QelvoInputTarget");
    closeAndWait(b);
    Started q = startAndWait(qelvo, L"", L"QelvoMainWindow");
    exitMs.push_back(closeAndWait(q));
    if (b.ms < 0 || q.ms < 0) {
      fprintf(stderr, "startup_bench: a window did not answer\n");
      return 1;
    }
    bareMs.push_back(b.ms);
    qelvoMs.push_back(q.ms);
    excess.push_back(q.ms - b.ms);
  }
  printf("| %ls | %.0f | %.0f | %+.0f | %+.0f | %.0f |\n", argv[3], median(bareMs), median(qelvoMs), median(excess),
         *std::max_element(excess.begin(), excess.end()), *std::max_element(exitMs.begin(), exitMs.end()));
  return 0;
}
