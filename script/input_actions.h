#pragma once
// The runner's only road to the operating system: injected input, the pointer,
// and a wait that keeps the waiting thread's window messages flowing. Every call
// works the same from whichever thread makes it.
#include <cstdint>
#include <optional>
#include <string_view>

namespace qelvo {

enum class MouseButton { Left = 1, Right = 2, Middle = 3 };

// A position in screen pixels.
struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// What a look for a picture found: the picture on the screen, not there, or a
// picture that cannot be looked for (the reason).
enum class PictureState { Found, Absent, Missing, NotAPicture, TooLarge, LargerThanScreen };

struct PictureLook {
  PictureState state = PictureState::Absent;
  ScreenPoint centre;  // Found: the centre of the topmost, then leftmost, place
};

class InputActions {
 public:
  // Each sends one event, then waits 50 ms (pumping messages).
  virtual void keyDown(int32_t virtualKey, bool extended = false) = 0;
  virtual void keyUp(int32_t virtualKey, bool extended = false) = 0;
  // Press and release at once, no wait.
  virtual void tapKey(int32_t virtualKey) = 0;
  // One click where the pointer is, no wait.
  virtual void clickMouse(MouseButton button) = 0;
  virtual void moveCursor(int32_t x, int32_t y) = 0;
  // One key event with the key's own extended flag, no wait.
  virtual void pressKey(int32_t virtualKey, bool extended) = 0;
  virtual void releaseKey(int32_t virtualKey, bool extended) = 0;
  // One button event where the pointer is, no wait.
  virtual void pressButton(MouseButton button) = 0;
  virtual void releaseButton(MouseButton button) = 0;
  // Notches of 120 each, above 0 away from the user; no wait.
  virtual void turnWheel(int32_t notches) = 0;
  // The GBK text typed as Unicode characters into the focused window, whatever
  // the keyboard layout; no wait.
  virtual void typeText(std::string_view gbkText) = 0;
  // The screen pixel at (x, y) as 0xRRGGBB; none where it cannot be read.
  virtual std::optional<uint32_t> screenColour(int32_t x, int32_t y) = 0;
  // One look at the whole screen for a picture of the pictures' folder, named
  // by its file name (GBK), each colour channel within the tolerance. A picture
  // is read at its first look and kept until forgetPictures().
  virtual PictureLook findPicture(std::string_view gbkName, int32_t tolerance) = 0;
  // The run has ended: the pictures read for it are let go.
  virtual void forgetPictures() = 0;
  virtual void waitPumping(int32_t milliseconds) = 0;
  // x and y read together: a pointer on the move never gives a position it never had.
  virtual ScreenPoint cursorPosition() = 0;
  // Whether a key is down because these actions pressed it (and have not yet
  // released it, or only just): the key state then shows the program's key, not
  // the user's. Any thread.
  virtual bool holdsKey(int32_t virtualKey) const = 0;
  // A steady clock.
  virtual int64_t microsecondsNow() = 0;
  // Readies the calling thread to send, ahead of its first event (a thread's
  // first call that needs the display is slow under Wine).
  virtual void readyThread() = 0;
  // The way out: every wait, in progress or to come, returns at once.
  virtual void abortWaits() = 0;

 protected:
  ~InputActions() = default;
};

}  // namespace qelvo
