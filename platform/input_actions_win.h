#pragma once
// Input actions through the system's input functions, and the timed wait that
// keeps the calling thread's messages flowing.
#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/unique_handle_win.h"
#include "platform/picture_files_win.h"
#include "script/input_actions.h"
#include "script/picture_search.h"

namespace qelvo {

// Waits the given milliseconds while translating and dispatching the calling
// thread's messages; a quit message stays in the queue. 0 or less returns at once.
void waitPumping(int32_t milliseconds);

class WindowsInputActions final : public InputActions {
 public:
  WindowsInputActions();
  ~WindowsInputActions();
  WindowsInputActions(const WindowsInputActions&) = delete;
  WindowsInputActions& operator=(const WindowsInputActions&) = delete;

  void keyDown(int32_t virtualKey, bool extended = false) override;
  void keyUp(int32_t virtualKey, bool extended = false) override;
  void tapKey(int32_t virtualKey) override;
  void clickMouse(MouseButton button) override;
  void moveCursor(int32_t x, int32_t y) override;
  void pressKey(int32_t virtualKey, bool extended) override;
  void releaseKey(int32_t virtualKey, bool extended) override;
  void pressButton(MouseButton button) override;
  void releaseButton(MouseButton button) override;
  void turnWheel(int32_t notches) override;
  void typeText(std::string_view gbkText) override;
  std::optional<uint32_t> screenColour(int32_t x, int32_t y) override;
  PictureLook findPicture(std::string_view gbkName, int32_t tolerance) override;
  void forgetPictures() override;
  void waitPumping(int32_t milliseconds) override;
  ScreenPoint cursorPosition() override;
  bool holdsKey(int32_t virtualKey) const override;
  int64_t microsecondsNow() override;
  void readyThread() override;
  void abortWaits() override;

 private:
  void markReleased(int32_t virtualKey);

  UniqueKernelHandle abort_;  // set on the way out: every wait ends

  // A picture read once for a run: its search, or why there is none.
  struct KnownPicture {
    std::string name;
    int32_t tolerance = 0;
    std::optional<PictureState> problem;
    std::unique_ptr<PictureSearch> search;
  };
  std::mutex pictureLock_;  // the two below
  std::vector<KnownPicture> pictures_;
  ScreenCapture screen_;

  // Per virtual key, changed by whichever thread runs: down from keyDown until
  // keyUp, and the tick of the last release that these actions sent (0: none).
  std::array<std::atomic<bool>, 256> held_{};
  std::array<std::atomic<uint32_t>, 256> releasedAt_{};
};

}  // namespace qelvo
