#pragma once
// What the benchmarks share: order statistics of their samples with 95 %
// intervals, and starting and ending a program in its own folder.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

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
