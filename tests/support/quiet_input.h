#pragma once
// Input actions that reach no system: every call does nothing, the pointer stays
// where `cursor` says and no key is the program's. Fakes override what they watch.
#include "script/input_actions.h"

namespace qelvo::test {

class QuietInput : public InputActions {
 public:
  void keyDown(int32_t, bool) override {}
  void keyUp(int32_t, bool) override {}
  void tapKey(int32_t) override {}
  void clickMouse(MouseButton) override {}
  void moveCursor(int32_t, int32_t) override {}
  void waitPumping(int32_t) override {}
  ScreenPoint cursorPosition() override { return cursor; }
  bool holdsKey(int32_t) const override { return false; }
  int64_t microsecondsNow() override { return 0; }
  void pumpMessages() override {}

  ScreenPoint cursor;
};

}  // namespace qelvo::test
