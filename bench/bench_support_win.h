#pragma once
// What the benchmarks share: order statistics of their samples with 95 %
// intervals, starting and ending a program in its own folder, and driving the
// real program's main window from another process.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_controls.h"
#include "tests/support/clock_win.h"

namespace qelvo::bench {

// The upper middle sample; -1 for none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}


inline double worst(const std::vector<double>& v) {
  return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
}

// The sample at rank ceil(q n); NAN for none.
inline double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return NAN;
  const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size())));
  return v[std::clamp<size_t>(rank, 1, v.size()) - 1];
}

inline double p95(std::vector<double> v) { return v.empty() ? -1 : quantile(std::move(v), 0.95); }

// A 95 % interval; an end the samples cannot bound is infinite.
struct Interval {
  double low, high;
};

// Distribution-free interval of the q quantile: the order statistics x(l) and x(u)
// with P(l <= B < u) >= 95 % for B ~ Binomial(n, q), 2.5 % cut on each side.
inline Interval quantileInterval(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const int n = static_cast<int>(v.size());
  Interval out{-INFINITY, INFINITY};
  double below = 0;  // P(B <= k - 1)
  for (int k = 0; k <= n; ++k) {
    const double pmf = std::exp(std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) +
                                k * std::log(q) + (n - k) * std::log1p(-q));
    // x(k) (1-based) is a lower end while P(B <= k - 1) <= 2.5 %.
    if (k >= 1 && below <= 0.025) out.low = v[k - 1];
    below += pmf;  // now P(B <= k)
    // x(k + 1) is the upper end once P(B <= k) >= 97.5 %.
    if (below >= 0.975) {
      if (k < n) out.high = v[k];
      break;
    }
  }
  return out;
}

// Percentile bootstrap of a statistic of n paired samples, from resampled indices;
// seeded, so that a run's intervals can be repeated.
inline Interval bootstrapInterval(size_t n, const std::function<double(const std::vector<size_t>&)>& statistic,
                                  int resamples = 2000) {
  std::mt19937 random(12345);
  std::uniform_int_distribution<size_t> pick(0, n - 1);
  std::vector<double> values;
  std::vector<size_t> indices(n);
  for (int r = 0; r < resamples; ++r) {
    for (size_t& i : indices) i = pick(random);
    values.push_back(statistic(indices));
  }
  return {quantile(values, 0.025), quantile(values, 0.975)};
}

// Percentile bootstrap of a statistic's excess of sample a over sample b, two
// independent samples each resampled on its own; seeded like the one above.
inline Interval bootstrapExcess(const std::vector<double>& a, const std::vector<double>& b,
                                const std::function<double(const std::vector<double>&)>& statistic,
                                int resamples = 2000) {
  if (a.empty() || b.empty()) return {NAN, NAN};
  std::mt19937 random(12345);
  const auto resample = [&random](const std::vector<double>& v) {
    std::uniform_int_distribution<size_t> pick(0, v.size() - 1);
    std::vector<double> out(v.size());
    for (double& x : out) x = v[pick(random)];
    return out;
  };
  std::vector<double> values;
  for (int r = 0; r < resamples; ++r) values.push_back(statistic(resample(a)) - statistic(resample(b)));
  return {quantile(values, 0.025), quantile(values, 0.975)};
}

// Starts the program with its own folder as the working directory.
inline PROCESS_INFORMATION start(const std::wstring& exe, const std::wstring& args = L"") {
  std::wstring line = L"\"" + exe + L"\" " + args;
  std::wstring folder = exe.substr(0, exe.find_last_of(L"\\/"));
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &si, &pi);
  return pi;
}

// Ends a program started by start; nothing when none was.
inline void stop(PROCESS_INFORMATION& pi) {
  if (!pi.hProcess) return;
  TerminateProcess(pi.hProcess, 0);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  pi = {};
}

// A visible window of this thread, for the keys the benchmark injects to land in.
inline HWND keyTargetWindow(const wchar_t* className, const wchar_t* title) {
  WNDCLASSW cls{};
  cls.lpfnWndProc = DefWindowProcW;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.lpszClassName = className;
  RegisterClassW(&cls);
  return CreateWindowExW(0, className, title, WS_POPUP | WS_VISIBLE, 700, 500, 200, 100, nullptr, nullptr,
                         cls.hInstance, nullptr);
}

// True once a top-level window of the class answers a message.
inline bool answers(const wchar_t* cls, HWND* out = nullptr) {
  HWND h = FindWindowW(cls, nullptr);
  DWORD_PTR r = 0;
  if (!h || !SendMessageTimeoutW(h, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 1000, &r)) return false;
  if (out) *out = h;
  return true;
}

// ---- driving the real program's main window ----

inline HWND controlOf(HWND main, Control c) { return GetDlgItem(main, static_cast<int>(c)); }

inline void pump() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Handles this thread's messages (a hook's calls among them) for the time given.
inline void pumpFor(double ms) {
  const double end = test::nowMs() + ms;
  for (;;) {
    pump();
    const double left = end - test::nowMs();
    if (left <= 0) return;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min(left, 2.0)) + 1, QS_ALLINPUT);
  }
}

template <typename F>
bool waitUntil(F done, double timeoutMs) {
  const double end = test::nowMs() + timeoutMs;
  while (!done()) {
    if (test::nowMs() > end) return false;
    pumpFor(2);
  }
  return true;
}

inline void sendEnd(bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = VK_END;
  in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(VK_END, 0));
  in.ki.dwFlags = KEYEVENTF_EXTENDEDKEY | (up ? KEYEVENTF_KEYUP : 0);
  SendInput(1, &in, sizeof in);
}

inline bool runButtonShows(HWND main) {
  return (GetWindowLongPtrW(controlOf(main, Control::RunButton), GWL_STYLE) & WS_VISIBLE) != 0;
}

inline void setRepeat(HWND main, const wchar_t* count) {
  SendMessageW(controlOf(main, Control::RepeatBox), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(count));
}

// Loads a script of the program's script folder through its load window: the
// file of this name, or the first one when none is given.
inline bool loadScript(HWND main, const wchar_t* file = nullptr) {
  PostMessageW(controlOf(main, Control::LoadButton), BM_CLICK, 0, 0);
  HWND load = nullptr;
  if (!waitUntil([&] { return (load = FindWindowW(nullptr, L"读入脚本")) != nullptr; }, 10000)) return false;
  pumpFor(200);
  HWND list = FindWindowExW(load, nullptr, L"ListBox", nullptr);
  HWND button = FindWindowExW(load, nullptr, L"Button", nullptr);
  const auto index =
      file ? SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(file)) : 0;
  SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  PostMessageW(button, BM_CLICK, 0, 0);
  return waitUntil([&] { return FindWindowW(nullptr, L"读入脚本") == nullptr; }, 10000);
}

}  // namespace qelvo::bench
