#pragma once
// Modal windows: the owner (the main window) is disabled while one is open.
#include <windows.h>

namespace qelvo {

// Keeps an owner disabled from construction until enable(). An owner that was
// disabled already (another modal window over it) stays disabled after.
class DisabledOwner {
 public:
  explicit DisabledOwner(HWND owner);
  ~DisabledOwner() { enable(); }
  DisabledOwner(const DisabledOwner&) = delete;
  DisabledOwner& operator=(const DisabledOwner&) = delete;

  HWND owner() const { return owner_; }
  // The owner comes back before the modal window goes, so that activation
  // returns to it and not to another program. Only the first call counts.
  void enable();

 private:
  HWND owner_;
  bool wasEnabled_;
};

// Shows the window (focus on `focus` when given) and runs this thread's
// messages until it is destroyed; then the owner is enabled again. A WM_QUIT
// ends the loop early and is posted again for the outer loop, and the window
// is destroyed.
void runModal(HWND window, DisabledOwner& owner, HWND focus = nullptr);

}  // namespace qelvo
