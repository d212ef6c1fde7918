#pragma once
// What the benchmarks that drive whole programs share: order statistics of
// their samples, and starting and ending a program in its own folder.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qelvo::bench {

// The upper middle sample; -1 for none.
inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[v.size() / 2];
}

inline double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : v[std::min(v.size() - 1, (v.size() * 95 + 99) / 100 - 1)];
}

inline double worst(const std::vector<double>& v) {
  return v.empty() ? -1 : *std::max_element(v.begin(), v.end());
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

}  // namespace qelvo::bench
