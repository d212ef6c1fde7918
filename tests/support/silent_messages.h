#pragma once
#include <string_view>

#include "script/messages.h"

namespace qelvo::test {

// Messages nobody reads: for tests where a message would only block.
class SilentMessages final : public MessageSink {
 public:
  void show(std::string_view) override {}
};

}  // namespace qelvo::test
