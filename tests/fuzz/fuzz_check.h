#pragma once
// A property of a fuzz target: when it fails, libFuzzer keeps the input that broke it.
#include <cstdio>
#include <cstdlib>

namespace qelvo::fuzz {

inline void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("property failed: %s\n", what);
    std::fflush(stdout);
    std::abort();
  }
}

}  // namespace qelvo::fuzz
