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
  void pressKey(int32_t, bool) override {}
  void releaseKey(int32_t, bool) override {}
  void pressButton(MouseButton) override {}
  void releaseButton(MouseButton) override {}
  void turnWheel(int32_t) override {}
  void typeText(std::string_view) override {}
  std::optional<uint32_t> screenColour(int32_t, int32_t) override { return std::nullopt; }
  PictureLook findPicture(std::string_view, int32_t) override { return {}; }
  void forgetPictures() override {}
  void waitPumping(int32_t) override {}
  ScreenPoint cursorPosition() override { return cursor; }
  bool holdsKey(int32_t) const override { return false; }
  int64_t microsecondsNow() override { return 0; }
  void readyThread() override {}
  void abortWaits() override {}

  ScreenPoint cursor;
};

}  // namespace qelvo::test
