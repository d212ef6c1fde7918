#pragma once
// The runner's view of a window that shows nothing and repeats once.
#include <string>

#include "script/runner.h"

namespace qelvo::test {

class NoWindow final : public RunnerView {
 public:
  std::string repeatText() override { return "1"; }
  void runStateChanged() override {}
};

}  // namespace qelvo::test
