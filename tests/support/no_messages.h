#pragma once
// A message sink that shows nothing.
#include "script/messages.h"

namespace qelvo::test {

class NoMessages final : public MessageSink {
 public:
  void show(std::string_view) override {}
};

}  // namespace qelvo::test
